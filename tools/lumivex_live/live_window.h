// The desktop window: GLFW 3 with an OpenGL 4.1 core context, GLEW's entry
// points for it, and Dear ImGui on top through its GLFW and OpenGL 3
// backends. Keys and dropped files come out as a plain list per frame.
#pragma once

#include <string>
#include <vector>

#include "common/no_copies.h"
#include "media/image.h"

struct GLFWwindow;

namespace live {

struct WindowEvent {
    enum class Kind { Key, Drop } kind = Kind::Key;
    int key = 0;       // GLFW_KEY_*
    int mods = 0;      // GLFW_MOD_*
    std::string path;  // a dropped file
};

class LiveWindow : NoCopies {
public:
    LiveWindow() = default;
    ~LiveWindow();

    // Opens the window with its context current. False with the reason
    // (no display, no 4.1 core context).
    bool open(int width, int height, const std::string& title, std::string& error);
    void close();

    bool closeRequested() const;
    void requestClose();
    void setTitle(const std::string& title);

    // Handles the window system's events; the keys and drops since the last call.
    std::vector<WindowEvent> poll();
    // Waits a little for events (while there is nothing to draw).
    void idle();

    int framebufferWidth() const;
    int framebufferHeight() const;
    // Framebuffer pixels per window unit (2 on a doubled display).
    float pixelScale() const;
    double seconds() const;

    void beginUi();
    void endUi();
    // The whole window as drawn so far this frame, top row first, opaque.
    media::Image readPixels() const;
    void present();
    // For a second window sharing this one's GL objects.
    GLFWwindow* handle() const { return window; }

private:
    GLFWwindow* window = nullptr;
    bool uiReady = false;
};

}  // namespace live
