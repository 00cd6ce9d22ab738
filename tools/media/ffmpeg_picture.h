// Still pictures in the formats the renderer does not decode itself (WebP,
// TIFF, BMP, TGA, PPM and the other stills FFmpeg reads), read as one
// picture through libavformat and libavcodec. A file libavformat takes for
// a clip (a clip container) is not a picture.
#pragma once

#include <string>

#include "media/clip_source.h"
#include "media/image.h"

namespace media {

// Where libavformat reads `path` from: always the file of that name, never
// a protocol ("name:" before any '/') nor a sequence pattern.
SourceRequest fileSource(const std::string& path);

// The size without decoding, and the whole picture. Messages name `path`.
bool probeFfmpegPicture(const std::string& path, int& width, int& height, std::string& error);
bool readFfmpegPicture(const std::string& path, Image& image, std::string& error);

}  // namespace media
