/*
 * Keeps one GL context per thread and lends it out for a scope through ContextUse, which locks it
 * and makes it current.
 */
#include "hosting/frei0r/offscreen_context.h"

#include <EGL/egl.h>

namespace hosting {
namespace frei0r {

std::shared_ptr<OffscreenContext> OffscreenContext::forThisThread(std::string& error) {
    // Weak, so the context goes when its last user lets go, and the next call on this thread makes
    // a new one.
    thread_local std::weak_ptr<OffscreenContext> mine;
    if (std::shared_ptr<OffscreenContext> context = mine.lock()) return context;
    auto context = std::make_shared<OffscreenContext>();
    if (!context->gl.create(error)) return nullptr;
    context->eglDisplay = eglGetCurrentDisplay();
    mine = context;
    return context;
}

ContextUse::ContextUse(OffscreenContext& c) : context(c), hold(c.use) { isCurrent = context.gl.makeCurrent(); }

ContextUse::~ContextUse() {
    eglMakeCurrent(static_cast<EGLDisplay>(context.eglDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace frei0r
}  // namespace hosting
