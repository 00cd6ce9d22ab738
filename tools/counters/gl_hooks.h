// What the counting forwarders (glew_hooks.cpp, gl11_functions.cpp) share
// with the counting API: inside the counters library only.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "counters/gl_call_counts.h"

namespace counters::detail {

extern bool countingGlCalls;
// Each counted call in order, by GL function name, while a GlCallCounter lives.
extern std::vector<const char*>* callLog;

inline void noteGlCall(const char* name, uint64_t& calls) {
    ++calls;
    if (callLog) callLog->push_back(name);
}

// Faults on demand, set through GlCallCounter: glCheckFramebufferStatus
// answers this instead of the driver while it is not 0, and glGetError
// hands out the queued codes before it asks the driver.
extern GLenum forcedFramebufferStatus;
extern std::deque<GLenum> queuedGlErrors;

void resetGlewCounts();
void appendGlewCounts(std::vector<GlCallCount>& out);
bool isGlewPointer(const std::string& symbol);
void resetGl11Counts();
void appendGl11Counts(std::vector<GlCallCount>& out);
bool isGl11Function(const std::string& symbol);

}  // namespace counters::detail
