// The panel down the window's left side, drawn with Dear ImGui: the module
// and input, the A/B, screenshot and record buttons, the beat, presets, a
// status area of fixed height (one error, one note), then the module's
// parameters as panel_model lays them out, in an area that scrolls by
// itself. Nothing above the controls changes height, so a message never
// moves a control under the mouse. It changes nothing itself: what the
// user did comes back as PanelActions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lumivex_live/live_effect.h"
#include "lumivex_live/status_log.h"

namespace live {

struct PanelInfo {
    std::string moduleName;  // "" when no module is loaded
    std::string inputText;   // the input's name and size
    bool showingInput = false;
    bool recording = false;
    double bpm = 120.0;
    std::vector<std::string> presetNames;
    const StatusLog* status = nullptr;
    double now = 0.0;  // on the status log's clock
    bool logShown = false;
    bool outputOpen = false;
    // Esc came this frame (from the window's own key events: Dear ImGui
    // 1.86 misses a key pressed and let go between two frames).
    bool escape = false;
};

struct PanelActions {
    std::vector<session::ParamSetting> changes;  // values to send, in order
    bool toggleView = false;
    bool screenshot = false;
    bool toggleRecording = false;
    bool tap = false;
    bool bpmChanged = false;
    double bpm = 0.0;
    std::string savePreset, loadPreset;  // a name, or ""
    bool resetAll = false;
    bool dismissErrors = false;
    bool toggleLog = false;
    bool toggleOutput = false;
    // A field or slider of the panel has the mouse or the keyboard, or a
    // list is open: keys typed now are its own, not commands.
    bool busy = false;
};

class PanelView {
public:
    // The panel at (0, 0), `width` x `height` in window units. `effect` may be null.
    void draw(float width, float height, const LiveEffect* effect, const PanelInfo& info, PanelActions& actions);

private:
    void drawControl(const LiveEffect& effect, const PanelControl& control, PanelActions& actions);

    void drawStatus(const PanelInfo& info, PanelActions& actions);
    // A combo list's Esc: closes the list (and nothing else).
    void closeOnEscape();
    // The mouse wheel over the last control, as `notches` steps; remembers
    // that a control had the wheel, so the list does not scroll meanwhile.
    float wheelOnItem();

    std::string presetName;
    std::map<unsigned, bool> eventsHeld;  // event buttons held down last frame
    bool escapePressed = false;  // this frame
    bool wheelWasOnControl = false, wheelOnControl = false;
};

}  // namespace live
