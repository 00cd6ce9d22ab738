/*
 * Owns a GLFW window, its OpenGL 4.1 core context and the ImGui state drawn in it. open() must
 * succeed before the calls that poll, measure, draw or read pixels, since those use the window
 * without a test. GLFW's callbacks put keys and dropped files into a queue hung on the window, and
 * poll() hands them over. A frame is drawn between beginUi() and endUi(), read back if wanted,
 * then shown by present().
 */
#include "lumivex_live/live_window.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <mutex>

#include "hosting/core/gl_entry_points.h"
#include "lumivex_live/view_layout.h"

namespace live {
namespace {

// GLFW reports errors through one process-wide callback.
std::mutex errorMutex;
std::string lastGlfwError;

void onGlfwError(int code, const char* text) {
    std::lock_guard<std::mutex> lock(errorMutex);
    // A later error replaces an earlier one, so the message is about the most recent failure.
    lastGlfwError = std::string(text ? text : "unknown") + " (GLFW error " + std::to_string(code) + ")";
}

std::string takeGlfwError() {
    std::lock_guard<std::mutex> lock(errorMutex);
    std::string e = lastGlfwError.empty() ? "no reason given" : lastGlfwError;
    // Cleared once taken, so a later failure does not show an old reason.
    lastGlfwError.clear();
    return e;
}

// The queue between the callbacks and poll(). It is allocated in open(), reached through the
// window's user pointer and deleted in close().
struct PendingEvents {
    std::vector<WindowEvent> events;
};

void onKey(GLFWwindow* window, int key, int, int action, int mods) {
    // Repeats and releases are dropped, so holding a key down acts once.
    if (action != GLFW_PRESS) return;
    auto* pending = static_cast<PendingEvents*>(glfwGetWindowUserPointer(window));
    if (pending) pending->events.push_back({WindowEvent::Kind::Key, key, mods, {}});
}

void onDrop(GLFWwindow* window, int count, const char** paths) {
    auto* pending = static_cast<PendingEvents*>(glfwGetWindowUserPointer(window));
    // Each path becomes an event of its own, in the order GLFW lists them.
    for (int i = 0; pending && i < count; ++i)
        if (paths[i]) pending->events.push_back({WindowEvent::Kind::Drop, 0, 0, paths[i]});
}

PendingEvents& pendingOf(GLFWwindow* window) { return *static_cast<PendingEvents*>(glfwGetWindowUserPointer(window)); }

}  // namespace

LiveWindow::~LiveWindow() { close(); }

bool LiveWindow::open(int width, int height, const std::string& title, std::string& error) {
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
        error = "cannot open a window: " + takeGlfwError();
        return false;
    }
    // The context FFGL 2.x hosts give their modules.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // macOS gives a core context of this version only when forward compatibility is asked for.
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window) {
        error = "cannot open a window with an OpenGL 4.1 core context: " + takeGlfwError();
        return false;
    }
    // Smaller, the panel's buttons and the picture no longer both fit.
    glfwSetWindowSizeLimits(window, kMinWindowWidth, kMinWindowHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    glfwMakeContextCurrent(window);
    // Acts on the current context, so it follows glfwMakeContextCurrent. With an interval of 1,
    // buffer swaps keep to the display's refresh.
    glfwSwapInterval(1);
    if (!hosting::loadGlEntryPoints(error)) {
        close();
        return false;
    }

    // In place before the callbacks are set, so they find a queue from their first call.
    glfwSetWindowUserPointer(window, new PendingEvents);
    // Set before ImGui's backend installs its own, which then passes them on.
    glfwSetKeyCallback(window, onKey);
    glfwSetDropCallback(window, onDrop);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the layout is the program's, not a file's
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.FrameRounding = 2.0f;
    style.GrabMinSize = 5.0f;  // a thin grab leaves the slider's value readable
    style.Colors[ImGuiCol_WindowBg].w = 1.0f;
    // On a display with two pixels to the unit, a window 1280 wide has a framebuffer of 2560 and
    // the scale is 2. Sizes and font grow together so that text still fits its controls.
    const float scale = pixelScale();
    if (scale > 1.0f) {
        style.ScaleAllSizes(scale);
        io.FontGlobalScale = scale;
    }
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 410 core");
    // Tells close() that there are backends and an ImGui context to take down; it stays false when
    // open() fails earlier.
    uiReady = true;
    return true;
}

void LiveWindow::close() {
    // ImGui goes first: its backends still need the window and its GL context to release what they
    // hold. Both parts reset their marker, so the destructor may follow an explicit close().
    if (uiReady) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        uiReady = false;
    }
    if (window) {
        delete &pendingOf(window);
        glfwDestroyWindow(window);
        window = nullptr;
        // No glfwTerminate: it unloads the X libraries GLFW opened, which
        // free little of what they hold, and what they leave behind then has
        // no library to its name for a leak checker. The window is closed;
        // the process's exit frees the rest.
    }
}

// No window counts as a request to close, so a loop that asks this ends instead of running without
// one.
bool LiveWindow::closeRequested() const { return !window || glfwWindowShouldClose(window); }

void LiveWindow::requestClose() {
    if (window) glfwSetWindowShouldClose(window, GLFW_TRUE);
}

void LiveWindow::setTitle(const std::string& title) {
    if (window) glfwSetWindowTitle(window, title.c_str());
}

std::vector<WindowEvent> LiveWindow::poll() {
    glfwPollEvents();
    std::vector<WindowEvent> events;
    // The swap leaves the queue empty, so each event is delivered once. Events that arrive during
    // idle() stay queued until the next poll().
    events.swap(pendingOf(window).events);
    return events;
}

// Returns as soon as an event comes, or after a tenth of a second without one.
void LiveWindow::idle() { glfwWaitEventsTimeout(0.1); }

int LiveWindow::framebufferWidth() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    return w;
}

int LiveWindow::framebufferHeight() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    return h;
}

float LiveWindow::pixelScale() const {
    int w = 0, h = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window, &w, &h);
    glfwGetFramebufferSize(window, &fw, &fh);
    // A minimised window can report a size of 0; 1 is returned then, which avoids the division and
    // a scale of 0.
    return w > 0 && fw > 0 ? float(fw) / float(w) : 1.0f;
}

double LiveWindow::seconds() const { return glfwGetTime(); }

void LiveWindow::beginUi() {
    // The backends come before ImGui::NewFrame, which uses the display size, time and input they
    // supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
}

void LiveWindow::endUi() {
    ImGui::Render();
    // Drawing into textures may have left another framebuffer and viewport set, so both are put
    // back to the window's. Nothing is cleared: the panel goes over what is already drawn there.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, framebufferWidth(), framebufferHeight());
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Reads the back buffer, whose contents are undefined after a swap, so it belongs after endUi()
// and before present().
media::Image LiveWindow::readPixels() const {
    const int w = framebufferWidth(), h = framebufferHeight();
    media::Image image(w, h);
    // The pack alignment is global to the context, so it is saved here and restored after the read
    // for other code that relies on it.
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // OpenGL returns the bottom row first, while the image is kept top row first.
    media::flipRows(image.rgba, w, h);
    // Every fourth byte, from 3, is alpha. Blending leaves arbitrary values there, which would
    // make parts of a saved picture see-through.
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

void LiveWindow::present() { glfwSwapBuffers(window); }

}  // namespace live
