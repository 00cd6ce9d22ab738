// A picture in memory: 8-bit RGBA, rows top-down, straight (not
// premultiplied) alpha, as picture files hold it. Plus the few pixel
// operations the renderer needs between files and GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace renderer {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, row 0 at the top

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* pixel(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Straight to premultiplied alpha, in place (what an FFGL host hands over).
void premultiply(std::vector<uint8_t>& rgba);
// Premultiplied back to straight alpha, in place; fully transparent pixels
// become transparent black.
void unpremultiply(std::vector<uint8_t>& rgba);
// Turns the rows upside down: GL reads and writes rows bottom-up.
void flipRows(std::vector<uint8_t>& rgba, int width, int height);

// Resamples to width x height with a tent filter widened by the scale
// factor when shrinking (an area-like average, so no aliasing) and plain
// bilinear when enlarging. Works on premultiplied values so transparent
// pixels do not bleed their colour.
Image resizeImage(const Image& source, int width, int height);

// Copies `source` into `target` with its top-left corner at (x, y),
// clipped to the target.
void blit(Image& target, const Image& source, int x, int y);
// Fills a rectangle (clipped) with one straight RGBA colour.
void fillRect(Image& target, int x, int y, int width, int height, const uint8_t color[4]);
// True when every pixel has alpha 255.
bool isOpaque(const Image& image);

// The size that fits a requested one: a 0 side follows the other side's
// scale, keeping the source's aspect ratio (at least 1 pixel).
void fitSize(int sourceWidth, int sourceHeight, int requestedWidth, int requestedHeight, int& width, int& height);

}  // namespace renderer
