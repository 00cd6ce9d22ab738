/*
 * Converts RGBA8 pixels between straight and premultiplied alpha in integer arithmetic, copying
 * opaque pixels unchanged since both forms agree there.
 */
#include "hosting/core/alpha_rows.h"

#include <algorithm>
#include <cstring>

namespace hosting {

void premultiplyPixels(const uint8_t* from, uint8_t* to, size_t pixels) {
    for (size_t i = 0; i < pixels * 4; i += 4) {
        const unsigned a = from[i + 3];
        if (a == 255) {
            if (to != from) std::memcpy(to + i, from + i, 4);
            continue;
        }
        // Adding 127 rounds to nearest: colour 200 at alpha 128 gives 25727 / 255 = 100.
        for (int c = 0; c < 3; ++c) to[i + c] = uint8_t((from[i + c] * a + 127) / 255);
        to[i + 3] = uint8_t(a);
    }
}

void unpremultiplyPixels(const uint8_t* from, uint8_t* to, size_t pixels) {
    for (size_t i = 0; i < pixels * 4; i += 4) {
        const unsigned a = from[i + 3];
        if (a == 255) {
            if (to != from) std::memcpy(to + i, from + i, 4);
            continue;
        }
        // Colour above alpha would overflow a byte: 200 at alpha 100 gives 510, held to 255.
        for (int c = 0; c < 3; ++c)
            to[i + c] = a == 0 ? 0 : uint8_t(std::min(255u, (from[i + c] * 255u + a / 2) / a));
        to[i + 3] = uint8_t(a);
    }
}

}  // namespace hosting
