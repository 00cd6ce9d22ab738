// The show's picture alone: a second, borderless window (or full screen on
// a chosen monitor) that shares the control window's GL objects and shows
// the output picture at its aspect ratio, black around it. The control
// window, its panel and its figures never appear in it. Keys typed while it
// has the focus are the control window's keys. A window (not full screen)
// opens wholly on a monitor and moves by a drag anywhere in it, or by
// Alt+arrows (with Shift, in large steps).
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
    // stays current), width x height, on the monitor under it or on
    // monitor `monitor` (from 1); full screen there when asked. False with
    // the reason.
    bool open(LiveWindow& control, int width, int height, int monitor, bool fullScreen, std::string& error);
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
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void onButton(GLFWwindow* window, int button, int action, int mods);
    static void onCursor(GLFWwindow* window, double x, double y);

    GLFWwindow* window = nullptr;
    bool dragging = false;
    double grabX = 0.0, grabY = 0.0;  // where the drag took the window, in it
    GLFWwindow* control = nullptr;
    unsigned readFramebuffer = 0;  // of the output window's own context
    std::vector<WindowEvent> keys;
};

}  // namespace live
