/*
 * Maps GLFW key codes to commands, lists the keys for the help, and holds back a stray Q while
 * recording. The switch in commandForKey() and the lines in keyHelp() are separate lists, so a key
 * added or changed goes into both.
 */
#include "lumivex_live/key_map.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace live {

// Keys without a meaning give the default command, None, which callers can run without harm. Looks
// count from 0: key 1 is position 0, key 9 position 8.
KeyCommand commandForKey(int key, int mods) {
    if (mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER)) return {};
    // GLFW numbers the digit keys consecutively, on the main row and on the keypad, so the
    // distance from 1 is the position.
    if (key >= GLFW_KEY_1 && key <= GLFW_KEY_9) return {Command::Look, key - GLFW_KEY_1};
    if (key >= GLFW_KEY_KP_1 && key <= GLFW_KEY_KP_9) return {Command::Look, key - GLFW_KEY_KP_1};
    switch (key) {
        // 0 stands after 9 on the keyboard, so it is the tenth look, position 9.
        case GLFW_KEY_0:
        case GLFW_KEY_KP_0: return {Command::Look, 9};
        case GLFW_KEY_Q: return {Command::Quit};
        case GLFW_KEY_ESCAPE: return {Command::Cancel};
        case GLFW_KEY_B: return {Command::ToggleView};
        case GLFW_KEY_TAB: return {Command::TogglePanel};
        case GLFW_KEY_H: return {Command::HideOverlays};
        case GLFW_KEY_S: return {mods & GLFW_MOD_SHIFT ? Command::WindowScreenshot : Command::Screenshot};
        case GLFW_KEY_F12: return {Command::Screenshot};
        case GLFW_KEY_R: return {Command::ToggleRecording};
        case GLFW_KEY_T: return {Command::Tap};
        case GLFW_KEY_RIGHT:
        case GLFW_KEY_DOWN:
        case GLFW_KEY_PAGE_DOWN: return {Command::NextLook};
        case GLFW_KEY_LEFT:
        case GLFW_KEY_UP:
        case GLFW_KEY_PAGE_UP: return {Command::PreviousLook};
        case GLFW_KEY_HOME: return {Command::ResetAll};
        case GLFW_KEY_L: return {Command::ToggleLog};
        case GLFW_KEY_X: return {Command::DismissErrors};
        case GLFW_KEY_O: return {Command::ToggleOutput};
        case GLFW_KEY_I: return {Command::ReopenInput};
        case GLFW_KEY_F1: return {Command::Help};
        // "?" is Shift and the slash key on most layouts; the slash alone too.
        case GLFW_KEY_SLASH: return {Command::Help};
        default: return {};
    }
}

// Built at the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<KeyHelpLine>& keyHelp() {
    static const std::vector<KeyHelpLine> lines = {
        {"Right, Down, Page Down", "next look"},
        {"Left, Up, Page Up", "previous look"},
        {"1 .. 9, 0", "looks 1 to 10"},
        {"Home", "every control to its default"},
        {"T", "tap tempo"},
        {"B", "A/B: the effect or its input"},
        {"S, F12", "screenshot of the output picture"},
        {"Shift+S", "screenshot of the whole window"},
        {"R", "start or stop recording"},
        {"O", "open or close the output window"},
        {"I", "reopen the input now (a camera or stream)"},
        {"Tab", "show or hide the panel"},
        {"H", "hide or show the figures and overlays"},
        {"L", "show or hide the message log"},
        {"X", "dismiss the errors"},
        {"F1, ?", "this help"},
        {"Esc", "close a list, a field, the help or the log"},
        {"Q", "quit (twice while recording)"},
        {"mouse wheel", "step a slider or list under the mouse"},
        {"right click", "a control's menu: back to its default"},
    };
    return lines;
}

std::string keyHelpText() {
    std::string text;
    for (const KeyHelpLine& line : keyHelp()) {
        std::string keys = std::string("  ") + line.keys;
        // Pads the keys to a column of 26, the two leading spaces included. The longest entry,
        // "Right, Down, Page Down", takes 24; one of more than 26 would be cut off.
        keys.resize(26, ' ');
        text += keys + line.what + "\n";
    }
    return text;
}

// A negative `armedAt` means no press is pending. While recording, a press at 10.0 arms the guard
// and one at 12.5 quits; one at 14.0 comes too late and arms it again. `now` has to come from the
// same clock each time.
bool QuitGuard::press(double now, bool recording) {
    if (!recording) return true;
    if (armedAt >= 0.0 && now - armedAt <= kSeconds) return true;
    armedAt = now;
    return false;
}

}  // namespace live
