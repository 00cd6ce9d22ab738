// The GL contexts our frei0r modules draw in: headless (EGL surfaceless,
// no X), 4.1 core as FFGL modules ask, never the host's. One per thread
// that draws: the first frame an instance draws on a thread uses that
// thread's context, made then. So a host's render threads (melt's workers)
// each draw in parallel in their own context, and the instances that draw
// on one thread share one context, and with it the programs their FFGL
// module keeps per context.
//
// An instance stays with the context it started in (its GL objects live
// there). A host that later calls it from another thread has that context
// made current there: a context is current only inside a call, under its
// lock, so it is never current on two threads at once.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ffgl_host/gl_context.h"

namespace hosting {
namespace frei0r {

class OffscreenContext {
public:
    // This thread's context, made (and left current) when the thread has
    // none alive; null with the reason when EGL cannot give one. Call with
    // a CurrentContext in scope: making a context changes what is current.
    static std::shared_ptr<OffscreenContext> forThisThread(std::string& error);

private:
    friend class ContextUse;
    ffglhost::GlContext gl;
    void* eglDisplay = nullptr;
    std::mutex use;  // held while the context is current on some thread
};

// The context current on the calling thread for a scope, under its lock;
// let go again before the lock is, so no other thread finds it current.
// Inside a CurrentContext's scope, which puts the thread's own back.
class ContextUse {
public:
    explicit ContextUse(OffscreenContext& context);
    ~ContextUse();
    ContextUse(const ContextUse&) = delete;
    ContextUse& operator=(const ContextUse&) = delete;
    bool current() const { return isCurrent; }

private:
    OffscreenContext& context;
    std::lock_guard<std::mutex> hold;
    bool isCurrent = false;
};

}  // namespace frei0r
}  // namespace hosting
