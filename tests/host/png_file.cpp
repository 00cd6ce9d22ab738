/*
 * Moves whole pictures between PNG files and memory through libpng's simplified API. Both
 * directions return false on failure, with the path and libpng's message in the error string.
 */
#include "host/png_file.h"

#include <png.h>

#include <cstring>

namespace hosttest {

bool readPng(const std::string& path, PngImage& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    // Set between the two read calls, this makes libpng convert any file to four bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const PngImage& in, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = in.width;
    image.height = in.height;
    image.format = PNG_FORMAT_RGBA;
    // The row stride of 0 means tightly packed rows, so rgba must hold width * height * 4 bytes.
    if (!png_image_write_to_file(&image, path.c_str(), 0, in.rgba.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

}  // namespace hosttest
