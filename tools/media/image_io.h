// Picture files: PNG or JPEG in (told apart by their first bytes, not by
// the file name), decoded here; any other still picture through ffmpeg
// (ffmpeg_picture.h); PNG out. Failures come back as a message naming the file
// and what was wrong with it. A JPEG decoder warning (a truncated or
// corrupt file, which libjpeg would fill with grey) is a failure too.
// Pictures come turned the way they are shown (EXIF orientation).
#pragma once

#include <string>

#include "media/image.h"

namespace media {

struct PictureInfo {
    int width = 0, height = 0;  // as shown
    int orientation = 1;        // EXIF orientation of the stored pixels
};

// The size from the file's header alone: nothing decoded, nothing large
// allocated, so limits can be checked first.
bool probePicture(const std::string& path, PictureInfo& info, std::string& error);
bool readPicture(const std::string& path, Image& image, std::string& error);
// The picture reduced by `factor` as RowReducer does it (image.h), a row at
// a time while it is decoded, so that a huge picture fits in little memory
// (a JPEG also lets its decoder shrink it by 1/2, 1/4 or 1/8 first). What
// cannot be read a row at a time (an interlaced PNG, a picture ffmpeg
// reads) is read whole and then reduced; an interlaced PNG only within the
// memory budget (size_limits.h).
bool readReducedPicture(const std::string& path, int factor, Image& image, std::string& error);
// Writes RGB when every pixel is opaque (a third smaller), else RGBA.
// Messages name `shownName` when given (the output a temporary file
// stands for).
bool writePng(const std::string& path, const Image& image, std::string& error,
              const std::string& shownName = std::string());

}  // namespace media
