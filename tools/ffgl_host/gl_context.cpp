// The platform-independent part of GlContext; creating and making a context
// current live in gl_context_egl.cpp and gl_context_wgl.cpp.
#include "ffgl_host/gl_context.h"

#include <GL/glew.h>

#include "hosting/core/gl_entry_points.h"

namespace ffglhost {

GlContext* processGlContext(std::string* error) {
    static std::string failure;
    // The initialiser runs once per process, so a failed attempt is not repeated: later calls
    // return the same null and the same stored reason.
    static GlContext* context = [] {
        auto* c = new GlContext;
        if (!c->create(failure)) {
            delete c;
            return static_cast<GlContext*>(nullptr);
        }
        return c;
    }();
    if (error) *error = failure;
    return context;
}

// Both handles are stored first because makeCurrent() and destroy() work on the members. The
// failure text is built before destroy(), whose own platform calls could replace the error code.
// Entry points load last, as they need a current context.
bool GlContext::adopt(void* newDisplay, void* newContext, std::string& error) {
    display = newDisplay;
    context = newContext;
    if (!makeCurrent()) {
        error = failed("cannot make the context current");
        destroy();
        return false;
    }
    if (!hosting::loadGlEntryPoints(error)) {
        destroy();
        return false;
    }
    return true;
}

std::string GlContext::failed(const std::string& what) { return what + " (" + lastPlatformError() + ")"; }

namespace {
std::string glText(GLenum name) {
    const GLubyte* s = glGetString(name);
    // glGetString gives null on failure, and a std::string must not be built from null.
    return s ? reinterpret_cast<const char*>(s) : "";
}
}  // namespace

std::string GlContext::renderer() { return glText(GL_RENDERER); }
std::string GlContext::version() { return glText(GL_VERSION); }

}  // namespace ffglhost
