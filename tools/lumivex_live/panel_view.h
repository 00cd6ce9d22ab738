// The panel down the window's left side, drawn with Dear ImGui: the module
// and input, the A/B, screenshot and record buttons, the beat, presets, a
// status area of fixed height (one error, one note), then the module's
// parameters as panel_model lays them out, in an area that scrolls by
// itself. Nothing above the controls changes height, so a message never
// moves a control under the mouse. It changes nothing itself: what the
// user did comes back as PanelActions.
//
// A value typed into a field (a text, the BPM, a slider's Ctrl+click
// field) stays in the field until Enter or until the field is left, so
// the show never passes through the keystrokes on the way (typing 140
// BPM is never 1 or 14 BPM); Esc gives the typed text up and the old
// value stays. Dragging, clicking and the wheel act at once.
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
    bool inputProblem = false;  // the input is lost or failed: said in the error colour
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
    bool enter = false;  // Return or keypad Enter came this frame: the same
};

// PanelActions::typing: no field is typed into, or the BPM field is.
constexpr int kTypingNothing = -1;
constexpr int kTypingBpm = -2;

struct PanelActions {
    std::vector<hosting::ParamSetting> changes;  // values to send, in order
    bool toggleView = false;
    bool screenshot = false;
    bool toggleRecording = false;
    bool tap = false;
    bool bpmChanged = false;
    double bpm = 0.0;
    std::string savePreset, loadPreset;  // a name, or ""
    bool savePresetAsked = false;        // Save pressed, with `savePreset` as typed (maybe empty)
    bool resetAll = false;
    bool dismissErrors = false;
    bool toggleLog = false;
    bool toggleOutput = false;
    // The parameter whose field is typed into (its first channel), or
    // kTypingBpm, or kTypingNothing: what arrives for it meanwhile waits.
    int typing = kTypingNothing;
    // A field or slider of the panel has the mouse or the keyboard, or a
    // list is open: keys typed now are its own, not commands.
    bool busy = false;
};

class PanelView {
public:
    // The panel at (0, 0), `width` x `height` in window units. `effect` may be null.
    void draw(float width, float height, const LiveEffect* effect, const PanelInfo& info, PanelActions& actions);
    // After a save: the field is empty for the next name.
    void clearPresetName() { presetName.clear(); }

private:
    void drawControl(const LiveEffect& effect, const PanelControl& control, PanelActions& actions);
    void drawBpm(double bpm, PanelActions& actions);
    // After a field's widget: what it changed goes out now (dragged,
    // clicked) or waits until the typing ends (Enter, the field left), or
    // is given up (Esc). `field`: the parameter, or kTypingBpm.
    void typedOrNow(bool textField, int field, bool changed, const std::vector<hosting::ParamSetting>& changes,
                    double bpm, PanelActions& actions);

    void drawStatus(const PanelInfo& info, PanelActions& actions);
    // A combo list's Esc: closes the list (and nothing else).
    void closeOnEscape();
    // The mouse wheel over the last control, as `notches` steps; remembers
    // that a control had the wheel, so the list does not scroll meanwhile.
    float wheelOnItem();

    std::string presetName;
    struct Typed {
        unsigned id = 0;  // the field's ImGuiID; 0: none is typed into
        int field = kTypingNothing;
        bool edited = false;
        std::vector<hosting::ParamSetting> changes;
        double bpm = 0.0;
    } typed;
    bool escapeThisFrame = false, enterThisFrame = false;
    std::map<unsigned, bool> eventsHeld;  // event buttons held down last frame
    bool escapePressed = false;  // this frame
    bool wheelWasOnControl = false, wheelOnControl = false;
};

}  // namespace live
