// What the calling thread has current, put back exactly after a frei0r
// call. The host process may have GL contexts of its own current on the
// thread that calls us (an editor's monitor, MLT's GPU filters), through
// EGL or GLX. Our offscreen context is made current only inside a call;
// before that the thread's EGL context, display, surfaces and bound API
// are read, and a GLX context is let go (one thread holds a context of
// one window-system interface at a time); afterwards both are made
// current again as they were, or, when none was, ours is let go.
//
// GLX is reached only when the host already loaded it (RTLD_NOLOAD):
// a headless host never pulls an X library in through us.
#pragma once

namespace hosting {
namespace frei0r {

class CurrentContext {
public:
    // Reads the thread's current contexts and lets a GLX one go.
    CurrentContext();
    // Puts them back (ours must be let go first: ContextUse).
    ~CurrentContext();
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    unsigned api = 0;
    void* eglDisplay = nullptr;
    void* eglContext = nullptr;
    void* eglDraw = nullptr;
    void* eglRead = nullptr;
    void* glxDisplay = nullptr;
    void* glxContext = nullptr;
    unsigned long glxDraw = 0, glxRead = 0;
};

}  // namespace frei0r
}  // namespace hosting
