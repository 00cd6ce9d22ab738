// The filter texts a clip's pictures pass through on the way to the effect
// and back: what the ffmpeg program's -vf would be for the same job.
#pragma once

#include <string>

#include "media/colour_description.h"

namespace media {

struct ToRgbaRequest {
    bool interlaced = false;  // deinterlaced, one frame per frame
    int rotation = 0;         // turned upright as players show it: 90, 180, 270 degrees clockwise
    std::string rate;         // a constant rate asked for ("30000/1001"); "" keeps every frame's own time
    ColourDescription colour; // resolved: how the source's numbers are read
    int width = 0, height = 0;  // after turning
};

// Source pictures to straight RGBA of the effect's size, upright.
std::string toRgbaFilters(const ToRgbaRequest& request);

// RGBA back to `format` (an encoder's), with the matrix and range the
// output is tagged with.
std::string fromRgbaFilters(const ColourDescription& colour, AVPixelFormat format);

}  // namespace media
