/*
 * Carries RGBA pixels between libav frames, whose rows lie linesize bytes apart, and Image, whose
 * rows lie width * 4 bytes apart. Copies and alpha conversions on ordinary frames therefore go row
 * by row. RgbaFramePool lays its frames out without padding, so its copy can move the whole
 * picture at once.
 */
#include "media/frame_image.h"

#include <cstring>

namespace media {

void copyFrameToImage(const AVFrame* frame, Image& image) {
    // Reallocates only on a change of size, so one Image can serve a whole clip; the old pixels
    // are all overwritten below.
    if (image.width != frame->width || image.height != frame->height) image = Image(frame->width, frame->height);
    const size_t row = size_t(frame->width) * 4;
    for (int y = 0; y < frame->height; ++y)
        std::memcpy(image.rgba.data() + size_t(y) * row, frame->data[0] + ptrdiff_t(y) * frame->linesize[0], row);
}

bool copyImageToFrame(const Image& image, AVFrame* frame) {
    // av_frame_get_buffer would leak buffers still attached, so they go first. This also resets
    // the timestamps: set them after the call.
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = image.width;
    frame->height = image.height;
    if (av_frame_get_buffer(frame, 0) < 0) return false;
    const size_t row = size_t(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(frame->data[0] + ptrdiff_t(y) * frame->linesize[0], image.rgba.data() + size_t(y) * row, row);
    return true;
}

void premultiplyFrame(AVFrame* frame) {
    for (int y = 0; y < frame->height; ++y)
        premultiply(frame->data[0] + ptrdiff_t(y) * frame->linesize[0], size_t(frame->width));
}

void unpremultiplyFrame(AVFrame* frame) {
    for (int y = 0; y < frame->height; ++y)
        unpremultiply(frame->data[0] + ptrdiff_t(y) * frame->linesize[0], size_t(frame->width));
}

// With height 3 and linesize 64, `first` is data[0] + 128 and the stride -64. The pointer is
// borrowed from the frame's buffer.
RowsBottomUp rowsBottomUp(const AVFrame* frame) {
    return {frame->data[0] + ptrdiff_t(frame->height - 1) * frame->linesize[0], -ptrdiff_t(frame->linesize[0])};
}

// Buffers still held by frames stay valid; libav frees the pool once the last one comes back.
RgbaFramePool::~RgbaFramePool() { av_buffer_pool_uninit(&pool); }

bool RgbaFramePool::copy(const Image& image, AVFrame* frame) {
    if (!make(image.width, image.height, frame)) return false;
    std::memcpy(frame->data[0], image.rgba.data(), image.rgba.size());
    return true;
}

bool RgbaFramePool::make(int width, int height, AVFrame* frame) {
    const size_t row = size_t(width) * 4;
    const size_t size = row * size_t(height);
    // Only the byte count matters: 4 x 2 and 2 x 4 pixels both take 32 bytes and share a pool.
    if (!pool || bytes != size) {
        av_buffer_pool_uninit(&pool);
        pool = av_buffer_pool_init(size, av_buffer_alloc);
        bytes = size;
    }
    av_frame_unref(frame);
    frame->buf[0] = pool ? av_buffer_pool_get(pool) : nullptr;
    if (!frame->buf[0]) return false;
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = width;
    frame->height = height;
    frame->data[0] = frame->buf[0]->data;
    frame->linesize[0] = int(row);
    return true;
}

}  // namespace media
