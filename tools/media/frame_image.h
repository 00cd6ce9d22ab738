// RGBA pictures between libav's frames (rows with padding) and our Image
// (rows packed, top first).
#pragma once

#include "common/no_copies.h"
#include "media/av_handles.h"
#include "media/image.h"

namespace media {

// `frame` must be RGBA.
void copyFrameToImage(const AVFrame* frame, Image& image);
// A new RGBA frame holding `image`; false when out of memory.
bool copyImageToFrame(const Image& image, AVFrame* frame);

// Straight to premultiplied alpha and back, in place, row by row (a frame's
// rows may be padded); `frame` must be RGBA and writable.
void premultiplyFrame(AVFrame* frame);
void unpremultiplyFrame(AVFrame* frame);

// An RGBA frame's rows in GL's order, bottom row first: its last row and
// minus its stride, for the pixel buffers (ffgl_host/pixel_buffers.h).
struct RowsBottomUp {
    uint8_t* first;
    ptrdiff_t stride;
};
RowsBottomUp rowsBottomUp(const AVFrame* frame);

// The same for every frame of a clip: buffers come back to the pool when
// the encoder lets go of them, so a long clip does not ask the system for
// fresh pages (zeroed, faulted in) every frame.
class RgbaFramePool : NoCopies {
public:
    ~RgbaFramePool();
    bool copy(const Image& image, AVFrame* frame);
    // A width x height RGBA frame with rows packed, its pixels left as the
    // pool had them, for the caller to fill.
    bool make(int width, int height, AVFrame* frame);

private:
    AVBufferPool* pool = nullptr;
    size_t bytes = 0;
};

}  // namespace media
