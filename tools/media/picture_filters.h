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

// A PQ or HLG picture (ST 2084, ARIB STD-B67): high dynamic range.
bool isHdr(const ColourDescription& colour);
// What an HDR picture is shown as for the effect and the output: SDR
// BT.709, limited range, as a BT.709 display shows it.
ColourDescription sdrOf(const ColourDescription& hdr);
// The tone mapping FFmpeg's own filters do: to linear light with SDR white
// at HDR's reference white (203 cd/m2, ITU-R BT.2408, for PQ and HLG
// alike), to BT.709 primaries, then the Mobius curve: everything up to 80 %
// of white stays as it is, only the highlights above are rolled off (hues
// kept: no desaturation), back to BT.709's gamma as full-range RGB. So the
// HDR and the SDR grade of one picture look the same.
std::string toneMapFilters(const ColourDescription& hdr);

// Source pictures to straight RGBA of the effect's size, upright.
std::string toRgbaFilters(const ToRgbaRequest& request);

// RGBA back to `format` (an encoder's), with the matrix and range the
// output is tagged with.
std::string fromRgbaFilters(const ColourDescription& colour, AVPixelFormat format);

}  // namespace media
