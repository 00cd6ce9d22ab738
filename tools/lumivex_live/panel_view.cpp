#include "lumivex_live/panel_view.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cmath>

#include "host/ffgl_types.h"

namespace renderer::live {
namespace {

const ImVec4 kAccent(0.55f, 0.78f, 1.0f, 1.0f);
const ImVec4 kError(1.0f, 0.36f, 0.36f, 1.0f);

std::string widgetId(const std::string& label, unsigned index) { return label + "##p" + std::to_string(index); }

ParamSetting numberSetting(unsigned index, float value) {
    ParamSetting s;
    s.index = index;
    s.value = value;
    return s;
}

}  // namespace

void PanelView::draw(float width, float height, const LiveEffect* effect, const PanelInfo& info,
                     PanelActions& actions) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::Begin("panel", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PushItemWidth(-ImGui::GetFontSize() * 8.0f);  // room for the labels on the right

    ImGui::TextColored(kAccent, "%s", info.moduleName.empty() ? "(no module)" : info.moduleName.c_str());
    ImGui::TextDisabled("%s", info.inputText.c_str());

    if (ImGui::Button(info.showingInput ? "A/B: input" : "A/B: effect")) actions.toggleView = true;
    ImGui::SameLine();
    if (ImGui::Button("Screenshot")) actions.screenshot = true;
    ImGui::SameLine();
    if (info.recording) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.7f, 0.15f, 0.15f, 1.0f));
    if (ImGui::Button(info.recording ? "Stop recording" : "Record")) actions.toggleRecording = true;
    if (info.recording) ImGui::PopStyleColor();

    if (ImGui::Button("Tap")) actions.tap = true;
    ImGui::SameLine();
    double bpm = info.bpm;
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 9.0f);
    if (ImGui::InputDouble("BPM", &bpm, 1.0, 10.0, "%.1f")) {
        actions.bpmChanged = true;
        actions.bpm = bpm;
    }

    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10.0f);
    ImGui::InputTextWithHint("##presetname", "preset name", &presetName);
    ImGui::SameLine();
    ImGui::BeginDisabled(presetName.empty() || !effect);
    if (ImGui::Button("Save")) actions.savePreset = presetName;
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::BeginCombo("##load", "Load preset")) {
        if (info.presetNames.empty()) ImGui::TextDisabled("no presets saved yet");
        for (const std::string& name : info.presetNames)
            if (ImGui::Selectable(name.c_str())) {
                actions.loadPreset = name;
                presetName = name;
            }
        ImGui::EndCombo();
    }

    for (const PanelMessage& m : info.messages) {
        ImGui::PushStyleColor(ImGuiCol_Text, m.error ? kError : ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextWrapped("%s", m.text.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::Separator();

    if (effect) {
        for (const PanelSection& section : effect->panel()) {
            if (!section.title.empty() &&
                !ImGui::CollapsingHeader(section.title.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
                continue;
            for (const PanelControl& control : section.controls) drawControl(*effect, control, actions);
        }
    }

    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("Keys: B A/B, Tab panel, S screenshot, R record, T tap, Esc quit. "
                       "Drop a picture, clip or module onto the window.");
    ImGui::PopStyleColor();
    ImGui::PopItemWidth();
    actions.busy = ImGui::IsAnyItemActive();
    ImGui::End();
}

void PanelView::drawControl(const LiveEffect& effect, const PanelControl& c, PanelActions& actions) {
    const ParamInfo& p = effect.catalog()[c.index];
    const ParamValues& values = effect.values();
    const std::string id = widgetId(c.label, c.index);
    const float lo = std::fmin(p.min, p.max), hi = std::fmax(p.min, p.max);
    switch (c.kind) {
        case ControlKind::Slider: {
            float v = values.numbers[c.index];
            const std::string shown = effect.displayText(c.index);
            const std::string format = shown.empty() ? "%.3f" : literalFormat(shown);
            if (ImGui::SliderFloat(id.c_str(), &v, lo, hi, format.c_str(), ImGuiSliderFlags_AlwaysClamp))
                actions.changes.push_back(numberSetting(c.index, v));
            break;
        }
        case ControlKind::IntegerSlider: {
            int v = int(std::lround(values.numbers[c.index]));
            if (ImGui::SliderInt(id.c_str(), &v, int(std::ceil(lo)), int(std::floor(hi)), "%d",
                                 ImGuiSliderFlags_AlwaysClamp))
                actions.changes.push_back(numberSetting(c.index, float(v)));
            break;
        }
        case ControlKind::Toggle: {
            bool on = values.numbers[c.index] >= 0.5f;
            if (ImGui::Checkbox(id.c_str(), &on)) actions.changes.push_back(numberSetting(c.index, on ? 1.0f : 0.0f));
            break;
        }
        case ControlKind::Option: {
            const int selected = optionIndex(p, values.numbers[c.index]);
            const char* preview = selected >= 0 ? p.elements[size_t(selected)].name.c_str() : "";
            if (ImGui::BeginCombo(id.c_str(), preview)) {
                for (size_t e = 0; e < p.elements.size(); ++e) {
                    const bool isSelected = int(e) == selected;
                    if (ImGui::Selectable((p.elements[e].name + "##e" + std::to_string(e)).c_str(), isSelected))
                        actions.changes.push_back(numberSetting(c.index, p.elements[e].value));
                    if (isSelected) ImGui::SetItemDefaultFocus();
                }
                ImGui::EndCombo();
            }
            break;
        }
        case ControlKind::Color: {
            const ParamCatalog& catalog = effect.catalog();
            float unit[3];
            for (unsigned k = 0; k < 3; ++k) unit[k] = toUnit(catalog[c.index + k], values.numbers[c.index + k]);
            ImGuiColorEditFlags flags = ImGuiColorEditFlags_Float;
            if (c.hsv) flags |= ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV;
            if (ImGui::ColorEdit3(id.c_str(), unit, flags))
                for (unsigned k = 0; k < 3; ++k)
                    actions.changes.push_back(numberSetting(c.index + k, fromUnit(catalog[c.index + k], unit[k])));
            break;
        }
        case ControlKind::Event: {
            ImGui::Button(id.c_str());
            // As a host sends a trigger: 1 while the button is held, 0 when let go.
            const bool held = ImGui::IsItemActive();
            bool& wasHeld = eventsHeld[c.index];
            if (held != wasHeld) actions.changes.push_back(numberSetting(c.index, held ? 1.0f : 0.0f));
            wasHeld = held;
            break;
        }
        case ControlKind::Text:
        case ControlKind::File: {
            std::string text = values.texts[c.index];
            const char* hint = c.kind == ControlKind::File ? "a file's path" : "";
            if (ImGui::InputTextWithHint(id.c_str(), hint, &text)) {
                ParamSetting s;
                s.index = c.index;
                s.isText = true;
                s.text = text;
                actions.changes.push_back(s);
            }
            break;
        }
        case ControlKind::Unsupported:
            ImGui::TextDisabled("%s (%s: not editable here)", c.label.c_str(), typeName(p.type).c_str());
            break;
    }
}

}  // namespace renderer::live
