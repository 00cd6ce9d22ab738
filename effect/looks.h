// The 24 looks, by index. The "Look" option list is built from this table in
// this order, and the final stage selects the look with the same index.
#pragma once

namespace lumivex {

constexpr int kLookCount = 24;

extern const char* const kLookNames[kLookCount];

}  // namespace lumivex
