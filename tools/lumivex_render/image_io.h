// Picture files: PNG or JPEG in (told apart by their first bytes, not by
// the file name), PNG out. Failures come back as a message naming the file
// and what was wrong with it.
#pragma once

#include <string>

#include "lumivex_render/image.h"

namespace lumivex {

bool readPicture(const std::string& path, Image& image, std::string& error);
// Writes RGB when every pixel is opaque (a third smaller), else RGBA.
bool writePng(const std::string& path, const Image& image, std::string& error);

}  // namespace lumivex
