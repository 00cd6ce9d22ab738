// The panel down the window's left side, drawn with Dear ImGui: the module
// and input, the A/B, screenshot and record buttons, the beat, presets,
// messages, then the module's parameters as panel_model lays them out. It
// changes nothing itself: what the user did comes back as PanelActions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lumivex_live/live_effect.h"

namespace renderer::live {

struct PanelMessage {
    std::string text;
    bool error = false;
};

struct PanelInfo {
    std::string moduleName;  // "" when no module is loaded
    std::string inputText;   // the input's name and size
    bool showingInput = false;
    bool recording = false;
    double bpm = 120.0;
    std::vector<std::string> presetNames;
    std::vector<PanelMessage> messages;  // newest last
};

struct PanelActions {
    std::vector<ParamSetting> changes;  // values to send, in order
    bool toggleView = false;
    bool screenshot = false;
    bool toggleRecording = false;
    bool tap = false;
    bool bpmChanged = false;
    double bpm = 0.0;
    std::string savePreset, loadPreset;  // a name, or ""
    // A field or slider of the panel has the mouse or the keyboard: keys
    // typed now are its own, not commands.
    bool busy = false;
};

class PanelView {
public:
    // The panel at (0, 0), `width` x `height` in window units. `effect` may be null.
    void draw(float width, float height, const LiveEffect* effect, const PanelInfo& info, PanelActions& actions);

private:
    void drawControl(const LiveEffect& effect, const PanelControl& control, PanelActions& actions);

    std::string presetName;
    std::map<unsigned, bool> eventsHeld;  // event buttons held down last frame
};

}  // namespace renderer::live
