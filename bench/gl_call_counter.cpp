/*
 * Joins two sets of GL call counters, one for GLEW's function pointers and one for GL 1.1
 * functions, into one switch, one reset and one sorted list. Starting does not clear old counts,
 * so reset first for a fresh window.
 */
#include "gl_call_counter.h"

#include <algorithm>
#include <cctype>

namespace bench {

namespace detail {
bool countingGlCalls = false;
void resetGlewCounts();
void appendGlewCounts(std::vector<GlCallCount>& out);
bool isGlewPointer(const std::string& symbol);
void resetGl11Counts();
void appendGl11Counts(std::vector<GlCallCount>& out);
bool isGl11Function(const std::string& symbol);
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
    std::stable_sort(out.begin(), out.end(), [](const GlCallCount& a, const GlCallCount& b) {
        // Most calls first; equal counts go by name, which keeps the order repeatable.
        return a.calls != b.calls ? a.calls > b.calls : a.name < b.name;
    });
    return out;
}

// Accepts "__glewUseProgram" and "glUseProgram", but not "glob" or "glewInit", whose next letter
// is lower case.
bool isGlSymbol(const std::string& symbol) {
    if (symbol.rfind("__glew", 0) == 0) return symbol.size() > 6 && std::isupper(static_cast<unsigned char>(symbol[6]));
    return symbol.size() > 2 && symbol.rfind("gl", 0) == 0 && std::isupper(static_cast<unsigned char>(symbol[2]));
}

bool isCountedGlSymbol(const std::string& symbol) {
    return detail::isGlewPointer(symbol) || detail::isGl11Function(symbol);
}

}  // namespace bench
