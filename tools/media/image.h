// A picture in memory: 8-bit RGBA, rows top-down, straight (not
// premultiplied) alpha, as picture files hold it. Plus the few pixel
// operations the tools need between files and GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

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
void premultiply(uint8_t* rgba, size_t pixels);
// Premultiplied back to straight alpha, in place; fully transparent pixels
// become transparent black.
void unpremultiply(std::vector<uint8_t>& rgba);
void unpremultiply(uint8_t* rgba, size_t pixels);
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

// Large pictures in little memory: every factor x factor block of pixels
// averaged into one as the rows come from the decoder, so a 12000 x 12000
// picture needs a few rows of memory instead of gigabytes. The average is
// weighted by alpha so the colour of transparent pixels does not bleed.
// The result is floor(width / factor) x floor(height / factor); the last
// few rows and columns of a side that is no multiple of the factor are left
// out.
class RowReducer {
public:
    void reset(int width, int height, int factor);
    // The next row of `width` pixels.
    void addRow(const uint8_t* rgba);
    Image& result() { return reduced; }

private:
    int width = 0, factor = 1;
    int rowsIn = 0;              // of the current block
    std::vector<uint32_t> sums;  // r*a, g*a, b*a, a per output pixel
    Image reduced;
    int nextRow = 0;
};

// The box factor that leaves a picture of width x height at least
// workWidth x workHeight: 1 when it is that small already.
int reductionFactor(int width, int height, int workWidth, int workHeight);

}  // namespace media
