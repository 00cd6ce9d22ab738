// A real OpenGL 4.1 core context for a host without a window: EGL's
// surfaceless platform on whatever driver the machine has (llvmpipe here).
// Drawing goes into framebuffer objects.
#pragma once

#include <string>

#include "common/no_copies.h"

namespace ffglhost {

class GlContext : NoCopies {
public:
    GlContext() = default;
    ~GlContext();

    // Creates the context, makes it current and loads the host's own GL entry
    // points. On failure returns false and says why in `error`.
    bool create(std::string& error);
    // Same with another core-profile version (tests of older contexts).
    bool create(std::string& error, int glMajor, int glMinor);
    bool makeCurrent();
    void destroy();
    bool valid() const { return context != nullptr; }

    // The GL_RENDERER / GL_VERSION strings of the current context.
    static std::string renderer();
    static std::string version();

private:
    // The last step of create() on every platform: keeps the context just
    // made, makes it current and loads the host's GL entry points; destroys
    // it again on failure.
    bool adopt(void* newDisplay, void* newContext, std::string& error);
    // The platform's code for its last failed call ("EGL error 12297"), and
    // `what` failed followed by that code in brackets.
    static std::string lastPlatformError();
    static std::string failed(const std::string& what);

    void* display = nullptr;
    void* context = nullptr;
};

// The process's one context, made on first use and kept until exit (drivers
// are slow to create contexts, and GL entry points are process-wide anyway).
// Null, with the reason in `error`, when none can be made.
GlContext* processGlContext(std::string* error = nullptr);

}  // namespace ffglhost
