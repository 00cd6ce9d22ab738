// Pictures between a host's layout and FFGL's, one GL pass each way: hosts
// (GStreamer, OBS, frei0r) hold the top row first and often straight
// alpha; an FFGL module takes and gives the bottom row first, premultiplied.
// The pass turns the rows over and converts alpha in the same draw, with
// the CPU's integer rounding (shaders/conversion_fragment.glsl).
//
// GL objects: made by create() and freed by release() in the context they
// belong to. Draw calls change bindings freely: the caller keeps the
// host's state around them (gl_state_guard.h).
#pragma once

#include <string>

#include "host/ffgl_types.h"

namespace hosting {

enum class Alpha { Straight, Premultiplied };

class FrameConversion {
public:
    bool create(std::string& error);
    void release();
    bool ready() const { return vertexArray != 0; }

    // Draws `source` (width x height, a 2D texture) into `targetFbo`, the
    // same size, rows turned over; alpha from `from` to `to`. A texture in
    // an sRGB format is read as the bytes it holds.
    void draw(FFUInt32 source, int width, int height, Alpha from, Alpha to, FFUInt32 targetFbo) const;

private:
    enum Kind { kKeep, kPremultiply, kUnpremultiply, kKinds };
    unsigned programs[kKinds] = {};
    unsigned vertexArray = 0;
    // Nearest, no mipmaps: a host texture whose own filter wants mipmaps it
    // lacks would otherwise read as incomplete (black).
    unsigned sampler = 0;
};

}  // namespace hosting
