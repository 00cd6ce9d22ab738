/*
 * Holds the switch, log and faults that the forwarders consult, and merges both sets of tallies
 * into one list. Stopping leaves the tallies readable. They grow across several start and stop
 * pairs until resetGlCallCounts.
 */
#include "counters/gl_call_counts.h"

#include <algorithm>
#include <cctype>

#include "counters/gl_hooks.h"

namespace counters {

namespace detail {
bool countingGlCalls = false;
std::vector<const char*>* callLog = nullptr;
GLenum forcedFramebufferStatus = 0;
std::deque<GLenum> queuedGlErrors;
}  // namespace detail

void startCountingGlCalls() { detail::countingGlCalls = true; }
void stopCountingGlCalls() { detail::countingGlCalls = false; }

void resetGlCallCounts() {
    detail::resetGlewCounts();
    detail::resetGl11Counts();
}

std::vector<GlCallCount> glCallCounts() {
    std::vector<GlCallCount> out;
    detail::appendGlewCounts(out);
    detail::appendGl11Counts(out);
    // Equal counts are ordered by name, which keeps the output repeatable.
    std::stable_sort(out.begin(), out.end(), [](const GlCallCount& a, const GlCallCount& b) {
        return a.calls != b.calls ? a.calls > b.calls : a.name < b.name;
    });
    return out;
}

bool isGlSymbol(const std::string& symbol) {
    if (symbol.rfind("__glew", 0) == 0) return symbol.size() > 6 && std::isupper(static_cast<unsigned char>(symbol[6]));
    // "glewInit" and "glob" fail here, their third letter being lower case.
    return symbol.size() > 2 && symbol.rfind("gl", 0) == 0 && std::isupper(static_cast<unsigned char>(symbol[2]));
}

bool isCountedGlSymbol(const std::string& symbol) {
    return detail::isGlewPointer(symbol) || detail::isGl11Function(symbol);
}

}  // namespace counters
