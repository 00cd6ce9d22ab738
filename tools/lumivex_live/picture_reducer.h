// Large pictures in little memory: the file is decoded a row at a time
// and every factor x factor block of pixels is averaged into one as the rows
// come (JPEG also lets its decoder scale by 1/2, 1/4 or 1/8 first), so a
// 12000 x 12000 picture needs a few rows of memory instead of gigabytes.
// The live window never shows more than a few megapixels of an input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumivex_render/image.h"

namespace renderer::live {

// The box average of rows of straight RGBA, weighted by alpha so the colour
// of transparent pixels does not bleed. The result is floor(width /
// factor) x floor(height / factor); the last few rows and columns of a side
// that is no multiple of the factor are left out.
class RowReducer {
public:
    void reset(int width, int height, int factor);
    // The next row of `width` pixels.
    void addRow(const uint8_t* rgba);
    Image& result() { return reduced; }

private:
    int width = 0, factor = 1;
    int rowsIn = 0;  // of the current block
    std::vector<uint32_t> sums;  // r*a, g*a, b*a, a per output pixel
    Image reduced;
    int nextRow = 0;
};

// The box factor that leaves a picture of width x height at least
// workWidth x workHeight: 1 when it is that small already.
int reductionFactor(int width, int height, int workWidth, int workHeight);

// Reads a PNG or JPEG reduced by `factor` as above, turned as its Exif
// orientation says. Interlaced PNGs cannot be read a row at a time: they are
// read whole (so they are limited by the renderer's memory check).
bool readReducedPicture(const std::string& path, int factor, Image& image, std::string& error);

}  // namespace renderer::live
