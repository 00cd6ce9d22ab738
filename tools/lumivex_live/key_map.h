// The window's keys as one table: what each key asks for, and the lines of
// the help overlay and of --help, made from the same table so they never
// disagree. Keys are GLFW key codes; a key typed into a field of the panel
// never gets here.
#pragma once

#include <string>
#include <vector>

namespace live {

enum class Command {
    None,
    Quit,
    Cancel,  // Esc: closes the help or the log; never quits
    ToggleView,
    TogglePanel,
    HideOverlays,
    Screenshot,
    WindowScreenshot,
    ToggleRecording,
    Tap,
    NextLook,
    PreviousLook,
    Look,  // KeyCommand::look is the look's position, from 0
    ResetAll,
    ToggleLog,
    DismissErrors,
    ToggleOutput,
    Help,
    ReopenInput,
};

struct KeyCommand {
    Command command = Command::None;
    int look = -1;
};

// `mods` are GLFW's modifier bits. Keys with Ctrl or Alt held are left to
// the window system; Shift matters for S (the whole window) and ? only.
KeyCommand commandForKey(int key, int mods);

struct KeyHelpLine {
    const char* keys;  // "Right, Down, Page Down"
    const char* what;
};
const std::vector<KeyHelpLine>& keyHelp();
// The help lines as text in two columns, for --help.
std::string keyHelpText();

// Q quits at once, except while recording: then a second press within
// kSeconds is needed (the first says so), so one stray key never ends a
// set. The recording is finished either way.
class QuitGuard {
public:
    static constexpr double kSeconds = 3.0;
    // True when this press quits.
    bool press(double now, bool recording);

private:
    double armedAt = -1.0;
};

}  // namespace live
