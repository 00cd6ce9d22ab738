// Seams for GL tests: which GL calls the code under test makes, a few faults
// the driver would not produce on demand, and heap allocations.
//
// GL 1.1 entry points are exported by libGL itself and reach the tests through
// the linker's --wrap (see tests/CMakeLists.txt); later entry points are GLEW
// function pointers, which a GlCallCounter swaps for counting wrappers while
// it lives. Either way a call is only recorded while a counter exists.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <vector>

#include "fx/gl.h"

namespace fxtest {

class GlCallCounter {
public:
    // Installs the hooks; at most one counter may be alive at a time.
    GlCallCounter();
    ~GlCallCounter();
    GlCallCounter(const GlCallCounter&) = delete;
    GlCallCounter& operator=(const GlCallCounter&) = delete;

    // Calls recorded so far, by GL function name ("glTexImage2D").
    int count(const char* function) const;
    size_t total() const { return recorded.size(); }
    // Every recorded call in order, as the GL function names.
    const std::vector<const char*>& calls() const { return recorded; }
    void reset() { recorded.clear(); }

    // Faults on demand. glCheckFramebufferStatus answers `status` instead of
    // the driver while it is not 0; glGetError hands out the queued codes
    // before it asks the driver.
    void forceFramebufferStatus(GLenum status) { forcedFramebufferStatus = status; }
    void queueGlErrors(std::initializer_list<GLenum> codes) { pendingErrors.insert(pendingErrors.end(), codes); }
    size_t queuedGlErrors() const { return pendingErrors.size(); }

    // Used by the hooks themselves.
    static GlCallCounter* active();
    void record(const char* function) { recorded.push_back(function); }
    GLenum forcedFramebufferStatus = 0;
    std::deque<GLenum> pendingErrors;

private:
    std::vector<const char*> recorded;
};

// Counts heap allocations (global operator new) made on this thread while it
// lives. Steady-state paths must leave it at 0.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long count() const;

private:
    long startCount;
};

}  // namespace fxtest
