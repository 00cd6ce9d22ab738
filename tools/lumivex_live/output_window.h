// The show's picture alone: a second, borderless window (or full screen on
// a chosen monitor) that shares the control window's GL objects and shows
// the output picture at its aspect ratio, black around it. The control
// window, its panel and its figures never appear in it. Keys typed while it
// has the focus are the control window's keys.
#pragma once

#include <string>
#include <vector>

#include "common/no_copies.h"
#include "lumivex_live/live_window.h"
#include "media/image.h"

struct GLFWwindow;

namespace live {

class OutputWindow : NoCopies {
public:
    OutputWindow() = default;
    ~OutputWindow();

    // Beside the control window `control` (whose context is current and
    // stays current), width x height; or full screen on monitor `monitor`
    // (from 1; 0 for a window). False with the reason.
    bool open(LiveWindow& control, int width, int height, int monitor, std::string& error);
    void close();
    bool isOpen() const { return window != nullptr; }
    // Closed by the window system (a window manager's close).
    bool closeRequested() const;
    // The keys typed into it since the last call.
    std::vector<WindowEvent> takeKeys();

    // Shows the texture (the control context's, width x height, bottom row
    // first) fitted into the window. `shot`: the window as drawn, when asked.
    void show(unsigned texture, int width, int height, media::Image* shot);

private:
    GLFWwindow* window = nullptr;
    GLFWwindow* control = nullptr;
    unsigned readFramebuffer = 0;  // of the output window's own context
    std::vector<WindowEvent> keys;
};

}  // namespace live
