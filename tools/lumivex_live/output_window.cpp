/*
 * Runs a second, undecorated window that shows the effect's texture alone, in a context sharing
 * objects with the control window's. open() chooses the monitor and the place, show() draws one
 * frame and can read it back, and close() releases it all. Each of them that switches to this
 * window's context makes the control window's current again before it returns, as the other
 * drawing relies on that. The GLFW callbacks find their object through the window's user pointer;
 * they move the window themselves and queue other key presses for takeKeys().
 */
#include "lumivex_live/output_window.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "lumivex_live/view_layout.h"

namespace live {
namespace {

constexpr int kNudge = 10, kBigNudge = 100;  // Alt+arrow, Alt+Shift+arrow, in screen units

}  // namespace

void OutputWindow::onKey(GLFWwindow* window, int key, int, int action, int mods) {
    if (action != GLFW_PRESS && action != GLFW_REPEAT) return;
    auto* self = static_cast<OutputWindow*>(glfwGetWindowUserPointer(window));
    if (!self) return;
    const bool arrow = key == GLFW_KEY_LEFT || key == GLFW_KEY_RIGHT || key == GLFW_KEY_UP || key == GLFW_KEY_DOWN;
    // A full-screen window has no place to move, so there Alt+arrow falls through and is queued
    // like any other key.
    if (arrow && (mods & GLFW_MOD_ALT) && !glfwGetWindowMonitor(window)) {
        const int step = (mods & GLFW_MOD_SHIFT) ? kBigNudge : kNudge;
        int x = 0, y = 0;
        glfwGetWindowPos(window, &x, &y);
        x += key == GLFW_KEY_LEFT ? -step : key == GLFW_KEY_RIGHT ? step : 0;
        y += key == GLFW_KEY_UP ? -step : key == GLFW_KEY_DOWN ? step : 0;
        glfwSetWindowPos(window, x, y);
        return;
    }
    // Held keys repeat only for moving; a queued key counts once per press.
    if (action == GLFW_PRESS) self->keys.push_back({WindowEvent::Kind::Key, key, mods, {}});
}

void OutputWindow::onButton(GLFWwindow* window, int button, int action, int) {
    auto* self = static_cast<OutputWindow*>(glfwGetWindowUserPointer(window));
    if (!self || button != GLFW_MOUSE_BUTTON_LEFT || glfwGetWindowMonitor(window)) return;
    self->dragging = action == GLFW_PRESS;
    // The grab point is relative to the window, as are the positions onCursor() gets.
    if (self->dragging) glfwGetCursorPos(window, &self->grabX, &self->grabY);
}

void OutputWindow::onCursor(GLFWwindow* window, double x, double y) {
    auto* self = static_cast<OutputWindow*>(glfwGetWindowUserPointer(window));
    if (!self || !self->dragging) return;
    // The window follows the pointer: the point grabbed stays under it.
    int wx = 0, wy = 0;
    glfwGetWindowPos(window, &wx, &wy);
    // Grabbed at x = 40 with the pointer now at 55, the window moves 15 to the right. That puts
    // the pointer back at 40 within it, so the grab point needs no update.
    glfwSetWindowPos(window, wx + int(x - self->grabX), wy + int(y - self->grabY));
}

OutputWindow::~OutputWindow() { close(); }

// Closes a window already open, so it can be called again to change monitor or mode. The control
// window must outlive this one, because show() and close() switch back to its context.
bool OutputWindow::open(LiveWindow& controlWindow, int width, int height, int monitor, bool fullScreen,
                        std::string& error) {
    close();
    control = controlWindow.handle();
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (monitor > count) {
        error = "output window: there is no monitor " + std::to_string(monitor) + " (" + std::to_string(count) +
                (count == 1 ? " monitor" : " monitors") + " connected)";
        return false;
    }
    Rect controlRect;
    glfwGetWindowPos(control, &controlRect.x, &controlRect.y);
    glfwGetWindowSize(control, &controlRect.width, &controlRect.height);
    std::vector<Rect> areas;
    for (int i = 0; i < count; ++i) {
        Rect a;
        glfwGetMonitorWorkarea(monitors[i], &a.x, &a.y, &a.width, &a.height);
        areas.push_back(a);
    }
    // Monitors count from 1 in the argument; 0 or less leaves the choice to monitorUnder(), from
    // where the control window is.
    const int chosen = monitor > 0 ? monitor - 1 : monitorUnder(areas, controlRect);
    GLFWmonitor* screen = fullScreen && count > 0 ? monitors[chosen] : nullptr;
    if (screen) {
        // Taking the monitor's current mode keeps GLFW from switching it to another resolution.
        if (const GLFWvidmode* mode = glfwGetVideoMode(screen)) {
            width = mode->width;
            height = mode->height;
        }
    }
    Rect placed{0, 0, width, height};
    // Without a monitor, or with an empty work area, the window keeps the size asked for and goes
    // to 0, 0.
    if (!screen && count > 0 && areas[size_t(chosen)].width > 0 && areas[size_t(chosen)].height > 0)
        placed = placeOutputWindow(areas[size_t(chosen)], controlRect, width, height);
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);  // the keyboard stays with the controls
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);        // shown once in its place
    // Sharing with control lets show() use the module's texture here. Framebuffers are not shared
    // between contexts, hence readFramebuffer.
    window = glfwCreateWindow(placed.width, placed.height, "lumivex-live output", screen, control);
    // Hints stay set until changed, so they are reset for whatever window is made next.
    glfwDefaultWindowHints();
    if (!window) {
        error = "cannot open the output window";
        glfwMakeContextCurrent(control);
        return false;
    }
    if (!screen) glfwSetWindowPos(window, placed.x, placed.y);
    glfwShowWindow(window);
    glfwSetWindowUserPointer(window, this);
    glfwSetKeyCallback(window, onKey);
    glfwSetMouseButtonCallback(window, onButton);
    glfwSetCursorPosCallback(window, onCursor);
    glfwMakeContextCurrent(window);
    // The control window waits for the display; this one must not wait too.
    glfwSwapInterval(0);
    glfwMakeContextCurrent(control);
    return true;
}

void OutputWindow::close() {
    if (!window) return;
    if (readFramebuffer) {
        // The framebuffer is this context's own.
        glfwMakeContextCurrent(window);
        glDeleteFramebuffers(1, &readFramebuffer);
        readFramebuffer = 0;
    }
    // Switching first means the context being destroyed is not the current one, which would leave
    // the thread without any.
    glfwMakeContextCurrent(control);
    glfwDestroyWindow(window);
    window = nullptr;
    dragging = false;
    keys.clear();
}

// GLFW only sets a flag when the user asks to close; the window stays until close() is called.
bool OutputWindow::closeRequested() const { return window && glfwWindowShouldClose(window); }

std::vector<WindowEvent> OutputWindow::takeKeys() {
    std::vector<WindowEvent> out;
    out.swap(keys);
    return out;
}

// A shot is filled only when the window is open and its framebuffer has a size; otherwise the
// image is left as it was. With no texture, both window and shot are black.
void OutputWindow::show(unsigned texture, int width, int height, media::Image* shot) {
    if (!window) return;
    glFlush();  // the module's drawing, seen from the other context
    glfwMakeContextCurrent(window);
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window, &fw, &fh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fw, fh);
    // A scissor would limit the clear as well as the blit, and the black border around the picture
    // comes from the clear.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (texture && width > 0 && height > 0 && fw > 0 && fh > 0) {
        if (!readFramebuffer) glGenFramebuffers(1, &readFramebuffer);
        const Rect area = effectArea(fw, fh, 0, width, height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The area is measured from the top, OpenGL counts from the bottom: with fh = 1000, area.y
        // = 100 and a height of 700, bottom is 200.
        const int bottom = fh - area.y - area.height;
        // At equal size the pixels are copied exactly; linear filtering is only for scaling.
        glBlitFramebuffer(0, 0, width, height, area.x, bottom, area.x + area.width, bottom + area.height,
                          GL_COLOR_BUFFER_BIT, width == area.width && height == area.height ? GL_NEAREST : GL_LINEAR);
        // While attached here, a texture deleted in the other context would keep its memory.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (shot && fw > 0 && fh > 0) {
        *shot = media::Image(fw, fh);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Read before the swap, since the back buffer's content is undefined afterwards.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, shot->rgba.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // glReadPixels() delivers the bottom row first.
        media::flipRows(shot->rgba, fw, fh);
        // Alpha sits at bytes 3, 7, 11 and so on; it is made opaque whatever the blit wrote there.
        for (size_t i = 3; i < shot->rgba.size(); i += 4) shot->rgba[i] = 255;
    }
    glfwSwapBuffers(window);
    glfwMakeContextCurrent(control);
}

}  // namespace live
