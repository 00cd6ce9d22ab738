#include "fx/gl_context_key.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <OpenGL/OpenGL.h>
#else
#include <dlfcn.h>
#endif

namespace fx {

#if defined(_WIN32)

GlContextKey currentGlContext() {
    // opengl32 is linked anyway; its current context is the host's.
    const HGLRC context = wglGetCurrentContext();
    return context ? GlContextKey{GlContextApi::wgl, context} : GlContextKey{};
}

#elif defined(__APPLE__)

GlContextKey currentGlContext() {
    const CGLContextObj context = CGLGetCurrentContext();
    return context ? GlContextKey{GlContextApi::cgl, context} : GlContextKey{};
}

#else

namespace {

using CurrentContextFn = void* (*)();

// The current context as `function` of an already loaded `library` reports
// it; null when that library is not loaded. RTLD_NOLOAD never loads it: the
// module must not pull EGL or GLX into a host that draws through the other,
// and a host that loaded either privately (RTLD_LOCAL) is still found by its
// name.
const void* askLoadedLibrary(const char* library, const char* function) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return nullptr;
    const void* context = nullptr;
    if (auto current = reinterpret_cast<CurrentContextFn>(dlsym(handle, function))) context = current();
    dlclose(handle);
    return context;
}

struct Source {
    GlContextApi api;
    const char* library;
    const char* function;
};

// EGL first: a process may carry both, and our own tools draw through EGL.
// libGLX is the vendor-neutral GLX of GLVND; libGL.so.1 also answers for
// it there and is the whole of GLX where GLVND is absent.
const Source kSources[] = {
    {GlContextApi::egl, "libEGL.so.1", "eglGetCurrentContext"},
    {GlContextApi::glx, "libGLX.so.0", "glXGetCurrentContext"},
    {GlContextApi::glx, "libGL.so.1", "glXGetCurrentContext"},
};

}  // namespace

GlContextKey currentGlContext() {
    for (const Source& s : kSources)
        if (const void* context = askLoadedLibrary(s.library, s.function)) return {s.api, context};
    return {};
}

#endif

}  // namespace fx
