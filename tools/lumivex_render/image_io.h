// Picture files: PNG or JPEG in (told apart by their first bytes, not by
// the file name), decoded here; any other still picture through ffmpeg
// (ffmpeg_picture.h); PNG out. Failures come back as a message naming the file
// and what was wrong with it. A JPEG decoder warning (a truncated or
// corrupt file, which libjpeg would fill with grey) is a failure too.
// Pictures come turned the way they are shown (EXIF orientation).
#pragma once

#include <string>

#include "lumivex_render/image.h"

namespace renderer {

struct PictureInfo {
    int width = 0, height = 0;  // as shown
    int orientation = 1;        // EXIF orientation of the stored pixels
};

// The size from the file's header alone: nothing decoded, nothing large
// allocated, so limits can be checked first.
bool probePicture(const std::string& path, PictureInfo& info, std::string& error);
bool readPicture(const std::string& path, Image& image, std::string& error);
// Writes RGB when every pixel is opaque (a third smaller), else RGBA.
// Messages name `shownName` when given (the output a temporary file
// stands for).
bool writePng(const std::string& path, const Image& image, std::string& error,
              const std::string& shownName = std::string());

}  // namespace renderer
