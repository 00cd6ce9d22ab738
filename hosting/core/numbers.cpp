/*
 * Turns text into a finite double through std::from_chars, which ignores the locale, and strips
 * surrounding whitespace for callers whose text may carry it.
 */
#include "hosting/core/numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace hosting {

bool parseNumber(const std::string& text, double& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a minus but not a plus; people type both.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+') ++begin;
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(begin, end, v, std::chars_format::general);
    // from_chars accepts "inf" and "nan" and stops quietly at trailing text, so both need a check
    // of their own; `value` stays untouched on failure.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace hosting
