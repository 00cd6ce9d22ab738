/*
 * Wraps EGL contexts that draw without a window surface, so a test can swap, share and recycle
 * them. Creation takes a display, drops whatever context the object held, then makes the new one
 * and binds it to the calling thread. The remake loop relies on that drop: each round frees the
 * last miss before asking EGL again.
 */
#include "host_contexts.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace hosttest {

const void* currentContextHandle() {
    const EGLContext context = eglGetCurrentContext();
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

namespace {

// The host library's display: EGL's surfaceless one on the default device,
// the same display each time it is asked for, initialised already.
EGLDisplay hostDisplay() {
    const EGLDisplay current = eglGetCurrentDisplay();
    // A current context's display wins, so new contexts land beside it and can share with it; the
    // platform lookup serves only a thread with nothing current.
    if (current != EGL_NO_DISPLAY) return current;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    return getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                              : EGL_NO_DISPLAY;
}

}  // namespace

void releaseCurrentContext() {
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool HostContext::create(Objects objects, std::string& error) {
    const EGLDisplay dpy = hostDisplay();
    const EGLContext current = eglGetCurrentContext();
    if (dpy == EGL_NO_DISPLAY || (objects == Objects::sharedWithCurrent && current == EGL_NO_CONTEXT)) {
        error = dpy == EGL_NO_DISPLAY ? "no EGL display" : "no context current to share with";
        return false;
    }
    // Comes after the checks above, so a refusal there leaves the old context intact, while a
    // later failure leaves the object empty.
    destroy();
    // The API is chosen per thread: a new thread starts with OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL cannot bind the desktop OpenGL API";
        return false;
    }
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLContext group = objects == Objects::sharedWithCurrent ? current : EGL_NO_CONTEXT;
    // No config is needed because the context is only ever bound without surfaces.
    const EGLContext made = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, group, attribs);
    if (made == EGL_NO_CONTEXT) {
        error = "cannot create a context (EGL error " + std::to_string(eglGetError()) + ")";
        return false;
    }
    display = dpy;
    context = made;
    return makeCurrent();
}

bool HostContext::makeCurrent() {
    return context && eglMakeCurrent(static_cast<EGLDisplay>(display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                                     static_cast<EGLContext>(context)) == EGL_TRUE;
}

void HostContext::destroy() {
    if (!context) return;
    // EGL only marks a context for deletion while it is current, so it is released first.
    if (eglGetCurrentContext() == context) releaseCurrentContext();
    eglDestroyContext(static_cast<EGLDisplay>(display), static_cast<EGLContext>(context));
    context = nullptr;
    display = nullptr;
}

int remakeUnderHandle(HostContext& made, const void* handle, int tries, std::string& error) {
    for (int i = 1; i <= tries; ++i) {
        if (!made.create(HostContext::Objects::own, error)) return -1;
        // Counting starts at 1: a match on the second context returns 2, leaving 0 free to mean no
        // match.
        if (made.handle() == handle) return i;
    }
    return 0;
}

}  // namespace hosttest
