// Straight and premultiplied alpha on the CPU, with the rounding the
// conversion pass uses on the GPU (shaders/conversion_fragment.glsl): a
// host that hands over rows it copies anyway converts them in that copy
// instead of in a pass of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hosting {

// RGBA8 pixels from `from` to `to` (the same or apart), straight to
// premultiplied: c = (c x a + 127) / 255.
void premultiplyPixels(const uint8_t* from, uint8_t* to, size_t pixels);
// Premultiplied to straight: c = min(255, (c x 255 + a / 2) / a), and
// colour 0 where a is 0.
void unpremultiplyPixels(const uint8_t* from, uint8_t* to, size_t pixels);

}  // namespace hosting
