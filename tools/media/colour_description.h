// How a picture's numbers mean colours: the matrix between YUV and RGB, the
// range of the values, the primaries and the transfer. A clip that does not
// say is read as players read it (BT.709 for HD sizes, BT.601 for SD), and
// the output is tagged with what was used, so it shows as it was read.
#pragma once

#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace media {

struct ColourDescription {
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
};

// Every field filled: what the clip says, else what players assume for a
// picture of this size and pixel format (full range for JPEG-style and RGB
// formats, limited otherwise).
ColourDescription resolveColour(const ColourDescription& tagged, int width, int height, AVPixelFormat format);

// Bits of a pixel format's first component (8 for yuv420p, 10 for
// yuv420p10le); 0 unknown.
int bitsPerComponent(AVPixelFormat format);

// The `scale` filter's name for the matrix ("bt709", "bt470", "smpte170m" ...).
std::string scaleMatrixName(AVColorSpace matrix);
// Its name for the range: "tv" or "pc".
std::string scaleRangeName(AVColorRange range);

}  // namespace media
