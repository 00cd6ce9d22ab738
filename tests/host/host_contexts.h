// What a host does with its GL contexts that a plugin must live through:
// makes several, lets them share objects, leaves none current, destroys one
// and gets a new one under the destroyed one's handle. EGL, as our host.
#pragma once

#include <string>

#include "common/no_copies.h"

namespace hosttest {

// The context current on this thread as the module names it (EGL's handle);
// null when none is.
const void* currentContextHandle();

// Leaves no context current on this thread.
void releaseCurrentContext();

// A 4.1 core context on the host library's display, alone or in the share
// group of the one current when it is made: textures,
// buffers and programs are then common to both, framebuffers and vertex
// arrays each its own. The host's GL entry points are loaded already.
class HostContext : NoCopies {
public:
    enum class Objects { own, sharedWithCurrent };

    ~HostContext() { destroy(); }
    // Made and made current.
    bool create(Objects objects, std::string& error);
    bool makeCurrent();
    void destroy();
    const void* handle() const { return context; }

private:
    void* display = nullptr;
    void* context = nullptr;
};

// Makes `made` again and again until it comes back under `handle` (a
// destroyed context's), at most `tries` times, each miss destroyed before
// the next as a host that retries does; the last one made stays, current.
// Answers the tries it took, or 0 when the handle never came back (`made` is
// then a new context under another handle); -1 when no context could be
// made, with the reason in `error`.
int remakeUnderHandle(HostContext& made, const void* handle, int tries, std::string& error);

}  // namespace hosttest
