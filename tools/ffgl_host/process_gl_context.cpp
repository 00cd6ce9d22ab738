/*
 * Tries once, on the first call, to create a GlContext; later calls get that same context, or null
 * with the stored failure text.
 */
#include "ffgl_host/gl_context.h"

namespace ffglhost {

GlContext* processGlContext(std::string* error) {
    static std::string failure;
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

}  // namespace ffglhost
