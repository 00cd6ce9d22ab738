// The 24 looks, by index. The "Look" option list is built from this table in
// this order; each look's program is built from the final stage with the
// look's GLSL function.
#pragma once

namespace lumivex {

constexpr int kLookCount = 24;

extern const char* const kLookNames[kLookCount];
// Name of the look's function in the final stage's text.
extern const char* const kLookFunctions[kLookCount];

}  // namespace lumivex
