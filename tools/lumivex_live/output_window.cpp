#include "lumivex_live/output_window.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "lumivex_live/view_layout.h"

namespace live {
namespace {

void onOutputKey(GLFWwindow* window, int key, int, int action, int mods) {
    if (action != GLFW_PRESS) return;
    auto* keys = static_cast<std::vector<WindowEvent>*>(glfwGetWindowUserPointer(window));
    if (keys) keys->push_back({WindowEvent::Kind::Key, key, mods, {}});
}

}  // namespace

OutputWindow::~OutputWindow() { close(); }

bool OutputWindow::open(LiveWindow& controlWindow, int width, int height, int monitor, std::string& error) {
    close();
    control = controlWindow.handle();
    GLFWmonitor* fullScreen = nullptr;
    if (monitor > 0) {
        int count = 0;
        GLFWmonitor** monitors = glfwGetMonitors(&count);
        if (monitor > count) {
            error = "output window: there is no monitor " + std::to_string(monitor) + " (" + std::to_string(count) +
                    (count == 1 ? " monitor" : " monitors") + " connected)";
            return false;
        }
        fullScreen = monitors[monitor - 1];
        if (const GLFWvidmode* mode = glfwGetVideoMode(fullScreen)) {
            width = mode->width;
            height = mode->height;
        }
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);  // the keyboard stays with the controls
    window = glfwCreateWindow(width, height, "lumivex-live output", fullScreen, control);
    glfwDefaultWindowHints();
    if (!window) {
        error = "cannot open the output window";
        glfwMakeContextCurrent(control);
        return false;
    }
    if (!fullScreen) {
        int x = 0, y = 0, w = 0, h = 0;
        glfwGetWindowPos(control, &x, &y);
        glfwGetWindowSize(control, &w, &h);
        glfwSetWindowPos(window, x + w, y);
    }
    glfwSetWindowUserPointer(window, &keys);
    glfwSetKeyCallback(window, onOutputKey);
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
    glfwMakeContextCurrent(control);
    glfwDestroyWindow(window);
    window = nullptr;
    keys.clear();
}

bool OutputWindow::closeRequested() const { return window && glfwWindowShouldClose(window); }

std::vector<WindowEvent> OutputWindow::takeKeys() {
    std::vector<WindowEvent> out;
    out.swap(keys);
    return out;
}

void OutputWindow::show(unsigned texture, int width, int height, media::Image* shot) {
    if (!window) return;
    glFlush();  // the module's drawing, seen from the other context
    glfwMakeContextCurrent(window);
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window, &fw, &fh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fw, fh);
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
        const int bottom = fh - area.y - area.height;
        glBlitFramebuffer(0, 0, width, height, area.x, bottom, area.x + area.width, bottom + area.height,
                          GL_COLOR_BUFFER_BIT, width == area.width && height == area.height ? GL_NEAREST : GL_LINEAR);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (shot && fw > 0 && fh > 0) {
        *shot = media::Image(fw, fh);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, shot->rgba.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        media::flipRows(shot->rgba, fw, fh);
        for (size_t i = 3; i < shot->rgba.size(); i += 4) shot->rgba[i] = 255;
    }
    glfwSwapBuffers(window);
    glfwMakeContextCurrent(control);
}

}  // namespace live
