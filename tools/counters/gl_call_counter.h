// Which GL calls the code under a test makes, in order, and a few faults the
// driver would not produce on demand: the GL tests' view of the counters in
// gl_call_counts.h. A call is only recorded while a GlCallCounter exists.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "common/no_copies.h"

namespace counters {

class GlCallCounter : NoCopies {
public:
    // Installs the hooks and starts counting; at most one counter may be
    // alive at a time.
    GlCallCounter();
    ~GlCallCounter();

    // Calls recorded so far, by GL function name ("glTexImage2D").
    int count(const char* function) const;
    // The counts of the functions `expected` names, to hold against it in
    // one check that shows them all: EXPECT_EQ(gl.counts(want), want).
    using Counts = std::map<std::string, int>;
    Counts counts(const Counts& expected) const;
    size_t total() const { return recorded.size(); }
    // Every recorded call in order, as the GL function names.
    const std::vector<const char*>& calls() const { return recorded; }
    void reset() { recorded.clear(); }

    // Faults on demand. glCheckFramebufferStatus answers `status` instead of
    // the driver while it is not 0; glGetError hands out the queued codes
    // before it asks the driver.
    void forceFramebufferStatus(GLenum status);
    void queueGlErrors(std::initializer_list<GLenum> codes);
    size_t queuedGlErrors() const;

private:
    std::vector<const char*> recorded;
};

}  // namespace counters
