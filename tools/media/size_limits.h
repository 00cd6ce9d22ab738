// The sizes the renderer accepts, checked from the sizes a probe reports
// (file headers, ffprobe) before anything is decoded or allocated, so a
// request that cannot work is refused at once instead of after filling
// memory. A side of 0 in a request follows the source's aspect, which can
// make the other side far larger than anything asked for.
#pragma once

#include <cstdint>
#include <string>

namespace media {

constexpr int kMaxSide = 16384;  // the command line's limit, and common GL drivers'

// "WxH" as typed, whole numbers 0 .. kMaxSide, not both 0 (0 follows the
// other side).
bool parseSize(const std::string& text, int& width, int& height);
// What one picture job may hold at once: the decoded source, the resampler's
// float buffers and the result.
constexpr uint64_t kMemoryBudget = uint64_t(8) << 30;

// The output size for a source of sourceWidth x sourceHeight (as shown) and
// the --size request (0 keeps the source's aspect; 0x0 the source's size).
// False with a message when a side comes out over kMaxSide.
bool fitOutputSize(int sourceWidth, int sourceHeight, int requestWidth, int requestHeight, int& width, int& height,
                   std::string& error);

// Bytes a picture of sourceWidth x sourceHeight needs to be decoded and
// resampled to width x height (see resizeImage).
uint64_t pictureWorkBytes(int sourceWidth, int sourceHeight, int width, int height);
// False with a message when that is over kMemoryBudget.
bool checkPictureWork(int sourceWidth, int sourceHeight, int width, int height, std::string& error);

// A picture the renderer composes itself (the contact sheet): at most
// kMaxSide x kMaxSide pixels in all.
bool checkComposedSize(int width, int height, std::string& error);

}  // namespace media
