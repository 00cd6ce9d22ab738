/*
 * Draws the text laid over the picture as small ImGui windows, built again on every call from the
 * values passed in. drawHud shows the parts that HudInfo asks for, while drawHelp and drawLog are
 * called separately. All are placed relative to `area` and must run inside an ImGui frame. Only
 * the message window takes the mouse; the others share flags that let it through.
 */
#include "lumivex_live/hud_view.h"

#include <imgui.h>

#include <algorithm>

#include "lumivex_live/beat_clock.h"
#include "lumivex_live/key_map.h"

namespace live {
namespace {

// NoInputs lets clicks and the wheel reach what lies under an overlay, and the focus and
// navigation flags keep it from taking the keyboard. AlwaysAutoResize fits the window to its
// content, so its callers set a position but no size.
const ImGuiWindowFlags kOverlay = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                  ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                  ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
constexpr float kPad = 8.0f;

void drawFigures(const Rect& area, const HudInfo& info) {
    // The pivot (0, 1) puts the window's bottom left corner at this point, so added lines make it
    // grow upwards.
    ImGui::SetNextWindowPos(ImVec2(float(area.x) + kPad, float(area.y + area.height) - kPad), ImGuiCond_Always,
                            ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("figures", nullptr, kOverlay);
    // A negative time means none has been measured yet, so the figure is left out.
    if (info.gpuMilliseconds >= 0.0)
        ImGui::Text("%.1f fps   effect %.1f ms GPU   %dx%d", info.fps, info.gpuMilliseconds, info.effectWidth,
                    info.effectHeight);
    else
        ImGui::Text("%.1f fps   %dx%d", info.fps, info.effectWidth, info.effectHeight);
    ImGui::Text("%.1f BPM", info.bpm);
    // One box per beat of the bar; the current one lit.
    ImGui::SameLine();
    const float box = ImGui::GetTextLineHeight() * 0.8f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Phase 0.6 gives int(2.4) = 2, the third box; the remainder puts a phase of exactly 1 back on
    // the first.
    const int beat = int(info.barPhase * kBeatsPerBar) % kBeatsPerBar;
    for (int b = 0; b < kBeatsPerBar; ++b) {
        const ImVec2 a(at.x + float(b) * (box + 4.0f), at.y + 2.0f);
        const ImVec2 z(a.x + box, a.y + box);
        if (b == beat)
            draw->AddRectFilled(a, z, IM_COL32(255, 200, 60, 255));
        else
            draw->AddRect(a, z, IM_COL32(200, 200, 200, 160));
    }
    // Draw-list shapes take no room in the layout; without this item the window would not size
    // itself around the boxes.
    ImGui::Dummy(ImVec2(float(kBeatsPerBar) * (box + 4.0f), box));
    if (info.showingInput) ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.3f, 1.0f), "A/B: showing the input");
    ImGui::End();
}

// Shown whatever else is hidden (the panel, the figures): a recording
// running unseen would fill a disk, or a stopped one would be missed.
void drawRecording(const Rect& area, double seconds) {
    ImGui::SetNextWindowPos(ImVec2(float(area.x + area.width) - kPad, float(area.y) + kPad), ImGuiCond_Always,
                            ImVec2(1.0f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("recording", nullptr, kOverlay);
    // Whole seconds: 125.7 shows as 02:05, and past an hour the minutes run on, so 3725 shows as
    // 62:05.
    const int s = int(seconds);
    ImGui::TextColored(ImVec4(1.0f, 0.3f, 0.3f, 1.0f), "REC %02d:%02d", s / 60, s % 60);
    ImGui::End();
}

// Wrapped at a fixed width, `room` at most: a window that sizes itself to
// its text cannot also wrap at its own width.
void wrappedText(const std::string& text, float room) {
    // A very narrow picture still gets eight font sizes, so text may reach past it rather than
    // break into slivers.
    room = std::max(ImGui::GetFontSize() * 8.0f, room);
    // The wrap position is counted from the window's left edge, hence the cursor offset. Taking
    // the text's own width when that is smaller keeps the window of a short message narrow.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::min(room, ImGui::CalcTextSize(text.c_str()).x));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopTextWrapPos();
}

void drawCentreText(const Rect& area, const std::string& text) {
    ImGui::SetNextWindowPos(ImVec2(float(area.x) + float(area.width) * 0.5f, float(area.y) + float(area.height) * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("centre", nullptr, kOverlay);
    wrappedText(text, float(area.width) - 4.0f * kPad);
    ImGui::End();
}

// A red band across the picture's top: the audience sees the last frame
// held, the VJ sees that it is held.
void drawFrozen(const Rect& area, const std::string& text) {
    ImGui::SetNextWindowPos(ImVec2(float(area.x) + kPad, float(area.y) + kPad), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.75f);
    // Pushed before Begin, which draws the background; the alpha set above replaces this colour's
    // own 1.0.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.45f, 0.05f, 0.05f, 1.0f));
    ImGui::Begin("frozen", nullptr, kOverlay);
    wrappedText(text, float(area.width) - 6.0f * kPad);
    ImGui::End();
    ImGui::PopStyleColor();
}

}  // namespace

void drawHelp(const Rect& area) {
    ImGui::SetNextWindowPos(ImVec2(float(area.x) + float(area.width) * 0.5f, float(area.y) + float(area.height) * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("Keys", nullptr, kOverlay);
    ImGui::TextColored(ImVec4(0.55f, 0.78f, 1.0f, 1.0f), "Keys (when no field has the keyboard)");
    ImGui::Separator();
    // EndTable belongs only to a BeginTable that returned true, unlike End, which must follow
    // every Begin.
    if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_SizingFixedFit)) {
        for (const KeyHelpLine& line : keyHelp()) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(line.keys);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(line.what);
        }
        ImGui::EndTable();
    }
    ImGui::TextDisabled("F1, ? or Esc closes this");
    ImGui::End();
}

bool drawLog(const Rect& area, const StatusLog& log) {
    // With an 800-wide area and a 13-pixel font this is min(784, 520) = 520; the floor of 100
    // below keeps a tiny area from giving a negative width.
    const float w = std::min(float(area.width) - 2.0f * kPad, ImGui::GetFontSize() * 40.0f);
    const float h = std::max(float(area.height) * 0.4f, ImGui::GetFontSize() * 6.0f);
    ImGui::SetNextWindowPos(ImVec2(float(area.x) + kPad, float(area.y) + kPad), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(std::max(w, 100.0f), h), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.85f);
    // ImGui clears this when the close button is clicked, and the caller learns of it from the
    // result.
    bool open = true;
    ImGui::Begin("Messages (L)", &open,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    if (log.entries().empty()) ImGui::TextDisabled("nothing yet");
    for (const StatusEntry& e : log.entries()) {
        ImGui::TextDisabled("%s", e.clockText.c_str());
        ImGui::SameLine();
        std::string text = e.text;
        if (e.repeats > 1) text += "  (x" + std::to_string(e.repeats) + ")";
        // The pop below tests the same flag, so the colour stack stays balanced.
        if (e.error) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.36f, 0.36f, 1.0f));
        ImGui::TextWrapped("%s", text.c_str());
        if (e.error) ImGui::PopStyleColor();
    }
    // Kept at the newest unless scrolled up.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f) ImGui::SetScrollHereY(1.0f);
    ImGui::End();
    return open;
}

void drawHud(const Rect& area, const HudInfo& info) {
    if (info.figures) drawFigures(area, info);
    if (info.recording) drawRecording(area, info.recordSeconds);
    if (!info.centreText.empty()) drawCentreText(area, info.centreText);
    if (!info.frozenText.empty()) drawFrozen(area, info.frozenText);
}

}  // namespace live
