// The host side's own GL images: an RGBA8 colour texture with a
// framebuffer, made at a size and remade only when it changes. Plain
// records; the functions restore the bindings they touch. Released
// explicitly while their context is current.
#pragma once

#include "host/ffgl_types.h"

namespace hosting {

struct ColourTarget {
    FFUInt32 fbo = 0;
    FFUInt32 texture = 0;
    int width = 0, height = 0;
};

// Makes `target` width x height (nothing to do when it is already); false
// when the driver cannot make a complete framebuffer of that size.
bool sizeTarget(ColourTarget& target, int width, int height);
void releaseTarget(ColourTarget& target);

}  // namespace hosting
