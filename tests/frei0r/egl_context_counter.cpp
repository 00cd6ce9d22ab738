// Counts the EGL contexts a process makes: eglCreateContext taken over on
// its way to the system's EGL. Built into the in-process test (which
// exports it, so a module it loads calls this one) and as a library to
// preload into a real host (melt, ffmpeg), which writes the count into the
// file EGL_CONTEXT_COUNT_FILE names when the process ends.
#include <EGL/egl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> made{0};

struct WriteAtExit {
    ~WriteAtExit() {
        const char* path = std::getenv("EGL_CONTEXT_COUNT_FILE");
        if (!path || !*path) return;
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%d\n", made.load());
            std::fclose(f);
        }
    }
} writeAtExit;

}  // namespace

extern "C" __attribute__((visibility("default"))) EGLContext eglCreateContext(EGLDisplay display, EGLConfig config,
                                                                             EGLContext share, const EGLint* attribs) {
    using Create = EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "eglCreateContext"));
    ++made;
    return real ? real(display, config, share, attribs) : EGL_NO_CONTEXT;
}

extern "C" __attribute__((visibility("default"))) int eglContextsMade() { return made.load(); }
