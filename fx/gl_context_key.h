// Which GL context is current on the calling thread, told apart without
// linking any window-system library: GL objects made in one context may be
// shared by everything drawn in it, and must never be deleted from another.
#pragma once

#include <cstdint>

namespace fx {

// The window-system interface a context came from, so that handles from two
// of them never compare equal.
enum class GlContextApi : uint8_t { none, egl, glx, wgl, cgl };

struct GlContextKey {
    GlContextApi api = GlContextApi::none;
    const void* handle = nullptr;

    // False when no interface this platform knows reports a current context
    // (a host drawing through one we do not know, or none current).
    bool known() const { return api != GlContextApi::none && handle != nullptr; }
    bool operator==(const GlContextKey& o) const { return api == o.api && handle == o.handle; }
    bool operator!=(const GlContextKey& o) const { return !(*this == o); }
};

// Asks the window-system libraries that the process has already loaded; it
// loads none itself. Not for a steady frame: it may look libraries up.
GlContextKey currentGlContext();

}  // namespace fx
