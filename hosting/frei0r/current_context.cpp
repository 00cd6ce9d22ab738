/*
 * Remembers the EGL and GLX contexts current on the calling thread and restores them when the
 * object is destroyed. The constructor saves both and releases the GLX one; the destructor puts
 * back the EGL API binding, then the EGL context, then the GLX one. Being current belongs to a
 * thread, so construction and destruction must happen on the same one.
 */
#include "hosting/frei0r/current_context.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <initializer_list>

namespace hosting {
namespace frei0r {
namespace {

// The four GLX calls we need, looked up in the GLX library the host has
// loaded (none: the host draws no GLX, and there is nothing to keep).
struct Glx {
    using GetContext = void* (*)();
    using GetDisplay = void* (*)();
    using GetDrawable = unsigned long (*)();
    using MakeContextCurrent = int (*)(void*, unsigned long, unsigned long, void*);
    GetContext getContext = nullptr;
    GetDisplay getDisplay = nullptr;
    GetDrawable getDrawable = nullptr, getReadDrawable = nullptr;
    MakeContextCurrent makeContextCurrent = nullptr;
    bool ready() const { return getContext && getDisplay && getDrawable && getReadDrawable && makeContextCurrent; }
};

Glx loadedGlx() {
    Glx glx;
    for (const char* name : {"libGLX.so.0", "libGL.so.1"}) {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so a host
        // without GLX is not made to load it.
        void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        if (!library) continue;
        glx.getContext = reinterpret_cast<Glx::GetContext>(dlsym(library, "glXGetCurrentContext"));
        glx.getDisplay = reinterpret_cast<Glx::GetDisplay>(dlsym(library, "glXGetCurrentDisplay"));
        glx.getDrawable = reinterpret_cast<Glx::GetDrawable>(dlsym(library, "glXGetCurrentDrawable"));
        glx.getReadDrawable = reinterpret_cast<Glx::GetDrawable>(dlsym(library, "glXGetCurrentReadDrawable"));
        glx.makeContextCurrent = reinterpret_cast<Glx::MakeContextCurrent>(dlsym(library, "glXMakeContextCurrent"));
        dlclose(library);  // the host's own reference keeps it loaded
        // All five pointers must come from one library; a partial set is dropped and the next name
        // tried.
        if (glx.ready()) return glx;
    }
    return Glx();
}

}  // namespace

CurrentContext::CurrentContext() {
    api = eglQueryAPI();
    eglContext = eglGetCurrentContext();
    if (eglContext != EGL_NO_CONTEXT) {
        eglDisplay = eglGetCurrentDisplay();
        eglDraw = eglGetCurrentSurface(EGL_DRAW);
        eglRead = eglGetCurrentSurface(EGL_READ);
    }
    const Glx glx = loadedGlx();
    if (glx.ready() && (glxContext = glx.getContext()) != nullptr) {
        // Read before the release below: once no context is current, these queries have nothing to
        // return and the destructor could not restore the host's drawables.
        glxDisplay = glx.getDisplay();
        glxDraw = glx.getDrawable();
        glxRead = glx.getReadDrawable();
        glx.makeContextCurrent(glxDisplay, 0, 0, nullptr);
    }
}

CurrentContext::~CurrentContext() {
    eglBindAPI(api);
    if (eglContext != EGL_NO_CONTEXT) eglMakeCurrent(eglDisplay, eglDraw, eglRead, eglContext);
    if (glxContext) {
        const Glx glx = loadedGlx();
        if (glx.ready()) glx.makeContextCurrent(glxDisplay, glxDraw, glxRead, glxContext);
    }
}

}  // namespace frei0r
}  // namespace hosting
