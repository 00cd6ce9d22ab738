// RGBA pictures between libav's frames (rows with padding) and our Image
// (rows packed, top first).
#pragma once

#include "media/av_handles.h"
#include "media/image.h"

namespace media {

// `frame` must be RGBA.
void copyFrameToImage(const AVFrame* frame, Image& image);
// A new RGBA frame holding `image`; false when out of memory.
bool copyImageToFrame(const Image& image, AVFrame* frame);

}  // namespace media
