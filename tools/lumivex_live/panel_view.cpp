/*
 * Draws the whole panel anew each frame from PanelInfo and the effect's current values, and notes
 * what the user did in PanelActions. The buttons, tempo, presets and status area come first, then
 * a scrolling child window in which drawControl handles one control at a time. Sliders, text
 * fields and the tempo field go through typedOrNow right after their widget, which holds typed
 * edits back in `typed`. An Esc that closes a list or a field here clears escapePressed, and draw
 * compares it with the incoming flag at the end to tell whether the key was used.
 */
#include "lumivex_live/panel_view.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cmath>

#include "host/ffgl_types.h"
#include "lumivex_live/control_steps.h"

namespace live {
namespace {

const ImVec4 kAccent(0.55f, 0.78f, 1.0f, 1.0f);
const ImVec4 kError(1.0f, 0.36f, 0.36f, 1.0f);

// Dear ImGui shows only what stands before "##" but uses the whole string as the identity, so two
// parameters with the same label stay separate controls. Label "Gain" with index 3 gives
// "Gain##p3".
std::string widgetId(const std::string& label, unsigned index) { return label + "##p" + std::to_string(index); }

hosting::ParamSetting numberSetting(unsigned index, float value) {
    hosting::ParamSetting s;
    s.index = index;
    s.value = value;
    return s;
}

// The value's text beside the slider's grab, on the side with room for it,
// so the grab never covers it.
// `frameWidth`: the slider's own width (the item's rectangle holds its label too).
void valueBesideGrab(const std::string& text, float fraction, float grabWidth, float frameWidth) {
    const ImVec2 lo = ImGui::GetItemRectMin();
    const ImVec2 hi(lo.x + frameWidth, ImGui::GetItemRectMax().y);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float pad = 2.0f;  // the slider's own inset of its grab
    // The way the grab's centre can travel. A slider 200 wide with a grab of 12 leaves 200 - 4 -
    // 12 = 184, so a fraction of 0.5 puts the centre at 2 + 6 + 92 = 100 from the left edge.
    const float usable = (hi.x - lo.x) - 2.0f * pad - grabWidth;
    const float centre = lo.x + pad + grabWidth * 0.5f + std::fmin(std::fmax(fraction, 0.0f), 1.0f) * usable;
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    const float gap = style.ItemInnerSpacing.x;
    float x = centre + grabWidth * 0.5f + gap;
    // Text that would pass the right end goes to the left of the grab instead. If it is too long
    // for that side as well, the fmax below stops it at the slider's left edge.
    if (x + size.x > hi.x - gap) x = centre - grabWidth * 0.5f - gap - size.x;
    const float y = lo.y + (hi.y - lo.y - size.y) * 0.5f;
    ImGui::GetWindowDrawList()->AddText(ImVec2(std::fmax(x, lo.x + gap), y), ImGui::GetColorU32(ImGuiCol_Text),
                                        text.c_str());
}

// A whole message, however long, wrapped to a readable width.
void wrappedTooltip(const std::string& text) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    // Unformatted, so a percent sign in a message is shown as it is and not read as a format.
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

}  // namespace

// Must follow its widget directly, before another item is drawn: the ID and the active state asked
// for here are those of the last item. A field goes through three stages: active (the edit is
// held), just left (the edit is sent or dropped), and otherwise changes go straight out.
void PanelView::typedOrNow(bool textField, int field, bool changed, const std::vector<hosting::ParamSetting>& changes,
                           double bpm, PanelActions& actions) {
    const ImGuiID id = ImGui::GetItemID();
    auto send = [&](const std::vector<hosting::ParamSetting>& settings, double tempo) {
        if (field == kTypingBpm) {
            actions.bpmChanged = true;
            actions.bpm = tempo;
        } else {
            actions.changes.insert(actions.changes.end(), settings.begin(), settings.end());
        }
    };
    // A text field is being typed into whenever it is active. A slider is active during a drag
    // too, so for it only the temporary input box that Ctrl+click opens counts as typing.
    const bool typing = ImGui::IsItemActive() && (textField || ImGui::TempInputIsActive(id));
    if (typing) {
        // There is one record for the whole panel, as only one item can be active at a time. A new
        // ID starts it afresh, so no edit held for another field can be sent for this one.
        if (typed.id != id) typed = Typed{id, field, false, {}, 0.0};
        if (escapeThisFrame) {
            // Dear ImGui may not have seen an Esc pressed and let go between
            // two frames: the field is closed here, its old value kept.
            typed = Typed();
            ImGui::ClearActiveID();
            // Marks the Esc as used, so a list drawn later in the frame does not close on it too
            // and draw reports the panel as busy.
            escapePressed = false;
            return;
        }
        // Each edit replaces the one held before, so only the last state of the text is ever sent.
        if (changed) {
            typed.edited = true;
            typed.changes = changes;
            typed.bpm = bpm;
        }
        if (enterThisFrame) {  // missed by Dear ImGui as Esc may be
            // Copied before the record is cleared, because the held changes are still needed for
            // sending.
            const Typed done = typed;
            typed = Typed();
            ImGui::ClearActiveID();
            if (done.edited) send(done.changes, done.bpm);
            return;
        }
        actions.typing = field;
        return;
    }
    // The field is no longer active but the record still names it, so this runs once, in the first
    // frame after the typing ended.
    if (typed.id == id) {  // left this frame: Enter, a click elsewhere, Tab, or Esc
        const Typed done = typed;
        typed = Typed();
        // Returns before `changed` is looked at: a field that puts its old text back on Esc may
        // report that as a change, and it must not be sent.
        if (escapeThisFrame) return;
        // Dear ImGui hands the last text over as the field closes, or did so before.
        if (changed)
            send(changes, bpm);
        else if (done.edited)
            send(done.changes, done.bpm);
        return;
    }
    // No typing was involved: a slider being dragged sends its value in each frame in which it
    // changes.
    if (changed) send(changes, bpm);
}

void PanelView::drawBpm(double bpm, PanelActions& actions) {
    double typedBpm = bpm;
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 4.5f);
    // Steps of 0 leave out the field's own step buttons; the two drawn below take their place. The
    // field edits a copy, so the tempo itself changes only through the actions.
    const bool changed = ImGui::InputDouble("##bpm", &typedBpm, 0.0, 0.0, "%.1f");
    typedOrNow(true, kTypingBpm, changed, {}, typedBpm, actions);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    // While repeat is on, a button held down keeps firing. Both buttons count from the tempo
    // passed in for this frame, so a held "+" climbs only as the caller applies each change.
    ImGui::PushButtonRepeat(true);
    if (ImGui::Button("-")) {
        actions.bpmChanged = true;
        actions.bpm = bpm - 1.0;
    }
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    if (ImGui::Button("+")) {
        actions.bpmChanged = true;
        actions.bpm = bpm + 1.0;
    }
    ImGui::PopButtonRepeat();
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::TextUnformatted("BPM");
}

void PanelView::closeOnEscape() {
    // To be called between a popup's begin and end, since it closes the popup being drawn.
    // Clearing the flag lets one Esc close one thing only.
    if (!escapePressed) return;
    ImGui::CloseCurrentPopup();
    escapePressed = false;
}

float PanelView::wheelOnItem() {
    if (!ImGui::IsItemHovered()) return 0.0f;
    // Set on hovering alone, even with the wheel at rest, so that scrolling is already off when
    // the first notch comes.
    wheelOnControl = true;
    return ImGui::GetIO().MouseWheel;
}

void PanelView::draw(float width, float height, const LiveEffect* effect, const PanelInfo& info,
                     PanelActions& actions) {
    // Two copies of the same key: escapePressed is cleared by whatever uses the Esc, while
    // escapeThisFrame stays as it is for the whole frame, so typedOrNow can still tell why a field
    // closed.
    escapePressed = info.escape;
    escapeThisFrame = info.escape;
    enterThisFrame = info.enter;
    // A field being typed in takes Esc as "cancel" itself.
    const bool typing = ImGui::IsAnyItemActive();
    // The scrolling area needs its flags before its controls are drawn, when this frame's hovering
    // is not yet known. So last frame's answer is kept for it and the new one is gathered from
    // false.
    wheelWasOnControl = wheelOnControl;
    wheelOnControl = false;
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::Begin("panel", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollbar |
                     ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PushItemWidth(-ImGui::GetFontSize() * 8.0f);  // room for the labels on the right

    ImGui::TextColored(kAccent, "%s", info.moduleName.empty() ? "(no module)" : info.moduleName.c_str());
    if (info.inputProblem)
        ImGui::TextColored(ImVec4(1.0f, 0.36f, 0.36f, 1.0f), "%s", info.inputText.c_str());
    else
        ImGui::TextDisabled("%s", info.inputText.c_str());

    if (ImGui::Button(info.showingInput ? "A/B: input" : "A/B: effect")) actions.toggleView = true;
    ImGui::SameLine();
    if (ImGui::Button("Screenshot")) actions.screenshot = true;
    ImGui::SameLine();
    // The push here and the pop below both test info.recording, which does not change in between,
    // so the style stack stays balanced even in the frame where the button is pressed.
    if (info.recording) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.7f, 0.15f, 0.15f, 1.0f));
    if (ImGui::Button(info.recording ? "Stop recording" : "Record")) actions.toggleRecording = true;
    if (info.recording) ImGui::PopStyleColor();

    if (ImGui::Button("Tap")) actions.tap = true;
    ImGui::SameLine();
    drawBpm(info.bpm, actions);

    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10.0f);
    ImGui::InputTextWithHint("##presetname", "preset name", &presetName);
    ImGui::SameLine();
    // An empty name is said to be one, rather than the button doing nothing.
    ImGui::BeginDisabled(!effect);
    if (ImGui::Button("Save")) {
        actions.savePreset = presetName;
        actions.savePresetAsked = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::BeginCombo("##load", "Load preset", ImGuiComboFlags_HeightLargest)) {
        closeOnEscape();
        if (info.presetNames.empty()) ImGui::TextDisabled("no presets saved yet");
        for (const std::string& name : info.presetNames)
            if (ImGui::Selectable(name.c_str())) {
                actions.loadPreset = name;
                // The loaded name also goes into the name field, so a Save that follows uses the
                // same name unless it is edited.
                presetName = name;
            }
        ImGui::EndCombo();
    }

    ImGui::BeginDisabled(!effect);
    if (ImGui::Button("Reset all")) actions.resetAll = true;
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(info.outputOpen ? "Close output" : "Output window")) actions.toggleOutput = true;
    ImGui::SameLine();
    if (ImGui::Button(info.logShown ? "Hide log" : "Log")) actions.toggleLog = true;

    drawStatus(info, actions);

    // The controls scroll in their own area; the footer stays below it.
    const float footer = ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    // A negative height means all the room left except that much, which keeps the footer in view
    // whatever the number of controls.
    ImGui::BeginChild("controls", ImVec2(0.0f, -footer), false,
                      wheelWasOnControl ? ImGuiWindowFlags_NoScrollWithMouse : ImGuiWindowFlags_None);
    // A child window starts with an item width of its own, so the one set for the panel has to be
    // set again here.
    ImGui::PushItemWidth(-ImGui::GetFontSize() * 8.0f);
    // Without an effect the area is still begun and ended, only empty, so the footer keeps its
    // place.
    if (effect) {
        for (const PanelSection& section : effect->panel()) {
            // The section without a title has no header and so cannot be folded. A folded
            // section's controls are not drawn at all.
            if (!section.title.empty() &&
                !ImGui::CollapsingHeader(section.title.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
                continue;
            for (const PanelControl& control : section.controls) drawControl(*effect, control, actions);
        }
    }
    ImGui::PopItemWidth();
    ImGui::EndChild();

    ImGui::Separator();
    ImGui::TextDisabled("F1 or ?: keys    right click: default");
    ImGui::PopItemWidth();
    // The key came in but something cleared the flag. The list or field it closed may be gone by
    // now, so without this the same Esc could also act as a command.
    const bool escapeTaken = info.escape && !escapePressed;
    // Activity is sampled both before and after the widgets: `typing` covers a field that closed
    // during this frame, the later test one that was only just clicked.
    actions.busy = typing || escapeTaken || ImGui::IsAnyItemActive() ||
                   ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    ImGui::End();
}

void PanelView::drawStatus(const PanelInfo& info, PanelActions& actions) {
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room for two rows and the padding, whether or not there are messages: with rows of 17 and a
    // padding of 8 that is 34 + 16 = 50.
    ImGui::BeginChild("status", ImVec2(0.0f, 2.0f * line + 2.0f * style.WindowPadding.y), true,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const StatusEntry* error = info.status ? info.status->error() : nullptr;
    const StatusEntry* note = info.status ? info.status->note(info.now) : nullptr;
    if (error) {
        const long pending = info.status->pendingErrors();
        // The count is shown only from two errors on: one gives "x", three give "x 3". The width
        // is measured from this text, so the message is cut where the button begins.
        const std::string button = pending > 1 ? "x " + std::to_string(pending) : std::string("x");
        const float buttonWidth = ImGui::CalcTextSize(button.c_str()).x + 2.0f * style.FramePadding.x;
        ImGui::PushStyleColor(ImGuiCol_Text, kError);
        const std::string text = firstLine(error->text);
        // Cuts a long message off before the button instead of letting it run underneath; the
        // tooltip has the whole text.
        ImGui::PushClipRect(ImGui::GetCursorScreenPos(),
                            ImVec2(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - buttonWidth -
                                       style.ItemSpacing.x,
                                   ImGui::GetCursorScreenPos().y + line),
                            true);
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopClipRect();
        ImGui::PopStyleColor();
        // Has to stand before the button is drawn, as it asks about the last item, which is still
        // the message.
        if (ImGui::IsItemHovered()) wrappedTooltip(error->text);
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - buttonWidth);
        if (ImGui::SmallButton(button.c_str())) actions.dismissErrors = true;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("dismiss the errors (X); the log keeps them (L)");
    } else {
        // Fills the error's row, so a note is on the second row in either case.
        ImGui::TextDisabled("no errors");
    }
    if (note) {
        const std::string text = firstLine(note->text);
        ImGui::TextDisabled("%s", text.c_str());
        if (ImGui::IsItemHovered()) wrappedTooltip(note->text);
    }
    ImGui::EndChild();
}

// Draws one control and adds its changes to the actions. The control's index is used directly as a
// position in the catalogue and in the effect's numbers and texts, so it must be valid in each one
// used. Kinds that leave the switch by `break` get the right-click menu at the end; those that
// return do not.
void PanelView::drawControl(const LiveEffect& effect, const PanelControl& c, PanelActions& actions) {
    const hosting::ParamCatalog& catalog = effect.catalog();
    const hosting::ParamInfo& p = catalog[c.index];
    const ParamValues& values = effect.values();
    const std::string id = widgetId(c.label, c.index);
    // The limits are put in order first, so a parameter whose min is above its max still works.
    // For the range -1 to 1, a value of 0.5 gives 1.5 / 2 = 0.75; an empty range gives 0 instead
    // of a division by zero.
    const float lo = std::fmin(p.min, p.max), hi = std::fmax(p.min, p.max);
    const float fraction = hi > lo ? (values.numbers[c.index] - lo) / (hi - lo) : 0.0f;
    switch (c.kind) {
        case ControlKind::Slider: {
            // The widget changes a copy. The text and the grab position further down are taken
            // from the effect's value, so they follow a change once the effect has it.
            float v = values.numbers[c.index];
            const float frameWidth = ImGui::CalcItemWidth();
            // No text inside the slider: it goes beside the grab.
            const bool changed = ImGui::SliderFloat(id.c_str(), &v, lo, hi, "", ImGuiSliderFlags_AlwaysClamp);
            typedOrNow(false, int(c.index), changed, {numberSetting(c.index, v)}, 0.0, actions);
            std::string shown = effect.displayText(c.index);
            // Without a display text from the effect the plain number is shown, with three
            // decimals.
            if (shown.empty()) {
                char text[32];
                std::snprintf(text, sizeof(text), "%.3f", double(values.numbers[c.index]));
                shown = text;
            }
            valueBesideGrab(withUnit(p, shown), fraction, ImGui::GetStyle().GrabMinSize, frameWidth);
            if (const float wheel = wheelOnItem())
                actions.changes.push_back(numberSetting(c.index, steppedSlider(p, values.numbers[c.index], wheel)));
            break;
        }
        case ControlKind::IntegerSlider: {
            int v = int(std::lround(values.numbers[c.index]));
            // Rounded inwards, so that each whole number offered lies within the range: 0.5 to 3.7
            // gives 1 to 3.
            const int first = int(std::ceil(lo)), last = int(std::floor(hi));
            const float frameWidth = ImGui::CalcItemWidth();
            const bool changed = ImGui::SliderInt(id.c_str(), &v, first, last, "", ImGuiSliderFlags_AlwaysClamp);
            typedOrNow(false, int(c.index), changed, {numberSetting(c.index, float(v))}, 0.0, actions);
            const float frame = frameWidth - 4.0f;
            // The grab is as wide as one value's share of the slider: for 0 to 3 and a frame of
            // 196 that is 196 / 4 = 49. A range without a whole number, such as 0.2 to 0.8, gives
            // first 1 and last 0; the max with 0 then keeps the divisor at 1 instead of 0.
            const float grab = std::fmax(ImGui::GetStyle().GrabMinSize, frame / float(std::max(last - first, 0) + 1));
            const float at = last > first ? float(v - first) / float(last - first) : 0.0f;
            valueBesideGrab(withUnit(p, std::to_string(v)), at, grab, frameWidth);
            if (const float wheel = wheelOnItem())
                actions.changes.push_back(numberSetting(c.index, steppedSlider(p, values.numbers[c.index], wheel)));
            break;
        }
        case ControlKind::Toggle: {
            bool on = values.numbers[c.index] >= 0.5f;
            if (ImGui::Checkbox(id.c_str(), &on)) actions.changes.push_back(numberSetting(c.index, on ? 1.0f : 0.0f));
            break;
        }
        case ControlKind::Option: {
            const int selected = optionIndex(p, values.numbers[c.index]);
            // A negative index means that no element is selected; the closed list then shows an
            // empty text.
            const char* preview = selected >= 0 ? p.elements[size_t(selected)].name.c_str() : "";
            if (ImGui::BeginCombo(id.c_str(), preview, ImGuiComboFlags_HeightLargest)) {
                closeOnEscape();
                for (size_t e = 0; e < p.elements.size(); ++e) {
                    const bool isSelected = int(e) == selected;
                    // The element's number in the identity keeps two elements of the same name
                    // apart.
                    if (ImGui::Selectable((p.elements[e].name + "##e" + std::to_string(e)).c_str(), isSelected))
                        actions.changes.push_back(numberSetting(c.index, p.elements[e].value));
                    if (isSelected) ImGui::SetItemDefaultFocus();
                }
                ImGui::EndCombo();
            } else if (const float wheel = wheelOnItem()) {
                // Down the list with the wheel turned towards the user.
                const int steps = wheel < 0.0f ? 1 : -1;
                // Only the wheel's direction counts: -0.5 and -3 both move one element on. The
                // wheel is read only while the list is closed, so an open list can scroll with it.
                actions.changes.push_back(
                    numberSetting(c.index, steppedOption(p, values.numbers[c.index], steps)));
            }
            break;
        }
        case ControlKind::Color: {
            float unit[3];
            // The colour widget works from 0 to 1, so each channel is converted by its own
            // catalogue entry and converted back before it is sent.
            for (unsigned k = 0; k < 3; ++k) unit[k] = toUnit(catalog[c.index + k], values.numbers[c.index + k]);
            // Its own right-click menu would hide the one with the default.
            ImGuiColorEditFlags flags = ImGuiColorEditFlags_Float | ImGuiColorEditFlags_NoOptions;
            if (c.hsv) flags |= ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV;
            // A change to one channel sends all three, in the order of their parameters.
            if (ImGui::ColorEdit3(id.c_str(), unit, flags))
                for (unsigned k = 0; k < 3; ++k)
                    actions.changes.push_back(numberSetting(c.index + k, fromUnit(catalog[c.index + k], unit[k])));
            break;
        }
        case ControlKind::Event: {
            // The button's return value is not used, as it reports a click and not how long the
            // button is down.
            ImGui::Button(id.c_str());
            // As a host sends a trigger: 1 while the button is held, 0 when let go.
            const bool held = ImGui::IsItemActive();
            bool& wasHeld = eventsHeld[c.index];
            // Only a change of state is sent: a button held for ten frames gives one 1 and, once
            // let go, one 0. A button seen for the first time counts as not held, since a new map
            // entry starts as false.
            if (held != wasHeld) actions.changes.push_back(numberSetting(c.index, held ? 1.0f : 0.0f));
            wasHeld = held;
            return;  // nothing to reset
        }
        case ControlKind::Text:
        case ControlKind::File: {
            std::string text = values.texts[c.index];
            const char* hint = c.kind == ControlKind::File ? "a file's path" : "";
            const bool changed = ImGui::InputTextWithHint(id.c_str(), hint, &text);
            // Built in every frame, but typedOrNow passes it on only when the text was changed and
            // the typing is over.
            hosting::ParamSetting s;
            s.index = c.index;
            s.isText = true;
            s.text = text;
            typedOrNow(true, int(c.index), changed, {s}, 0.0, actions);
            break;
        }
        case ControlKind::Unsupported:
            ImGui::TextDisabled("%s (%s: not editable here)", c.label.c_str(), hosting::typeName(p.type).c_str());
            return;
    }
    // Opens on a right click on the item drawn last. The value beside a slider is painted straight
    // into the window and is no item, so the slider itself still takes the click.
    if (ImGui::BeginPopupContextItem(("menu" + id).c_str())) {
        closeOnEscape();
        if (ImGui::MenuItem("Back to its default")) {
            // A colour control stands for three parameters from its index on, so all three are
            // reset together.
            const auto reset = defaultSettings(catalog, c.index, c.kind == ControlKind::Color ? 3 : 1);
            actions.changes.insert(actions.changes.end(), reset.begin(), reset.end());
        }
        if (ImGui::MenuItem("Every control to its default")) actions.resetAll = true;
        ImGui::EndPopup();
    }
}

}  // namespace live
