/*
 * Ties a call log and its faults to one object's lifetime. The constructor hooks GLEW, zeroes the
 * tallies and hands `recorded` to the forwarders, which append to it for the queries to read. The
 * destructor undoes this and drops leftover faults, so the next counter starts without them.
 */
#include "counters/gl_call_counter.h"

#include <cstdlib>
#include <cstring>

#include "counters/gl_hooks.h"

namespace counters {

GlCallCounter::GlCallCounter() {
    if (detail::callLog) std::abort();  // two counters would share one count and one set of faults
    recorded.reserve(256);
    installGlewHooks();
    resetGlCallCounts();
    detail::callLog = &recorded;
    startCountingGlCalls();
}

GlCallCounter::~GlCallCounter() {
    stopCountingGlCalls();
    detail::callLog = nullptr;
    detail::forcedFramebufferStatus = 0;
    detail::queuedGlErrors.clear();
    removeGlewHooks();
}

int GlCallCounter::count(const char* function) const {
    int n = 0;
    for (const char* f : recorded) n += std::strcmp(f, function) == 0 ? 1 : 0;
    return n;
}

GlCallCounter::Counts GlCallCounter::counts(const Counts& expected) const {
    Counts actual;
    // A function never recorded gets 0, so an expected {"glFlush", 0} compares equal.
    for (const auto& named : expected) actual[named.first] = count(named.first.c_str());
    return actual;
}

void GlCallCounter::forceFramebufferStatus(GLenum status) { detail::forcedFramebufferStatus = status; }

void GlCallCounter::queueGlErrors(std::initializer_list<GLenum> codes) {
    detail::queuedGlErrors.insert(detail::queuedGlErrors.end(), codes);
}

size_t GlCallCounter::queuedGlErrors() const { return detail::queuedGlErrors.size(); }

}  // namespace counters
