// Numbers typed by people or written in settings, read the same in every
// process: a host program may have set a locale in which strtod wants a
// decimal comma, and "0.5" must still be a half.
#pragma once

#include <string>

namespace hosting {

// Strict: the whole text must be one finite number ("12abc" is not 12),
// with an optional leading sign, a point for the decimals and an optional
// exponent. No leading spaces, no hex, no "inf".
bool parseNumber(const std::string& text, double& value);

// `text` without the spaces (any whitespace) around it.
std::string trimmed(const std::string& text);

}  // namespace hosting
