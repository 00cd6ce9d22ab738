/*
 * Works on 8-bit straight-alpha pictures in memory: alpha conversion, resampling, clipped drawing
 * and size arithmetic. Wherever pixels are averaged, colour is weighted by alpha first and divided
 * by the resulting alpha at the end. resizeImage does this in floats, with one pass per axis over
 * weights from makeTaps. RowReducer does it in integers as rows arrive; it needs reset first, then
 * the rows from top to bottom.
 */
#include "media/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hosting/core/alpha_rows.h"

namespace media {

void premultiply(std::vector<uint8_t>& rgba) { premultiply(rgba.data(), rgba.size() / 4); }

void premultiply(uint8_t* rgba, size_t pixels) { hosting::premultiplyPixels(rgba, rgba, pixels); }

void unpremultiply(std::vector<uint8_t>& rgba) { unpremultiply(rgba.data(), rgba.size() / 4); }

void unpremultiply(uint8_t* rgba, size_t pixels) { hosting::unpremultiplyPixels(rgba, rgba, pixels); }

void flipRows(std::vector<uint8_t>& rgba, int width, int height) {
    const size_t stride = size_t(width) * 4;
    std::vector<uint8_t> row(stride);
    // The middle row of an odd height stays put: with 5 rows, 0 swaps with 4 and 1 with 3.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &rgba[size_t(top) * stride];
        uint8_t* b = &rgba[size_t(bottom) * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

namespace {

// One output sample's source taps along one axis.
struct Taps {
    // May lie outside the source: going from 2 pixels to 4, output 0 has first = -1 and weights
    // 0.25 and 0.75. resizeImage clamps each index, so the edge pixel is repeated.
    int first = 0;
    std::vector<float> weights;
};

// Separable tent filter: radius 1 source pixel when enlarging, `scale`
// source pixels when shrinking.
std::vector<Taps> makeTaps(int sourceSize, int targetSize) {
    std::vector<Taps> taps(static_cast<size_t>(targetSize));
    const double scale = double(sourceSize) / double(targetSize);
    const double radius = std::max(1.0, scale);
    for (int i = 0; i < targetSize; ++i) {
        // Pixel centres sit at half positions. Shrinking 4 to 2 gives output 0 the centre 0.5 and
        // radius 2, so taps -1 to 2 weigh 0.25, 0.75, 0.75 and 0.25.
        const double centre = (i + 0.5) * scale - 0.5;
        // The + 1 here and the - 1 below leave out samples exactly one radius away, whose weight
        // would be zero.
        const int lo = int(std::floor(centre - radius)) + 1;
        const int hi = int(std::ceil(centre + radius)) - 1;
        Taps& t = taps[size_t(i)];
        t.first = lo;
        double sum = 0.0;
        for (int s = lo; s <= hi; ++s) {
            const double w = std::max(0.0, 1.0 - std::fabs(s - centre) / radius);
            t.weights.push_back(float(w));
            sum += w;
        }
        // Keeps the division below from dividing by zero: the nearest source pixel stands alone.
        if (sum <= 0.0) {
            t.first = std::clamp(int(std::lround(centre)), 0, sourceSize - 1);
            t.weights.assign(1, 1.0f);
            continue;
        }
        // Weights must add up to 1 or flat areas would change brightness; the four above become
        // 0.125, 0.375, 0.375 and 0.125.
        for (float& w : t.weights) w = float(w / sum);
    }
    return taps;
}

}  // namespace

Image resizeImage(const Image& source, int width, int height) {
    if (source.empty() || width <= 0 || height <= 0) return Image();
    // An unchanged size returns an exact copy, which also keeps the colour stored under
    // transparent pixels; resampling turns that to black.
    if (width == source.width && height == source.height) return source;
    // Premultiplied floats, so transparent pixels add no colour.
    std::vector<float> src(source.rgba.size());
    for (size_t i = 0; i < source.rgba.size(); i += 4) {
        const float a = source.rgba[i + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) src[i + c] = source.rgba[i + c] / 255.0f * a;
        src[i + 3] = a;
    }
    const std::vector<Taps> xTaps = makeTaps(source.width, width);
    const std::vector<Taps> yTaps = makeTaps(source.height, height);
    // Horizontal pass: source.height rows of `width` pixels.
    std::vector<float> mid(size_t(width) * size_t(source.height) * 4, 0.0f);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Taps& t = xTaps[size_t(x)];
            float* out = &mid[(size_t(y) * size_t(width) + size_t(x)) * 4];
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const int sx = std::clamp(t.first + int(k), 0, source.width - 1);
                const float* in = &src[(size_t(y) * size_t(source.width) + size_t(sx)) * 4];
                for (int c = 0; c < 4; ++c) out[c] += t.weights[k] * in[c];
            }
        }
    }
    Image result(width, height);
    for (int y = 0; y < height; ++y) {
        const Taps& t = yTaps[size_t(y)];
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const int sy = std::clamp(t.first + int(k), 0, source.height - 1);
                const float* in = &mid[(size_t(sy) * size_t(width) + size_t(x)) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * in[c];
            }
            uint8_t* out = result.pixel(x, y);
            const float a = std::clamp(acc[3], 0.0f, 1.0f);
            out[3] = uint8_t(std::lround(a * 255.0f));
            for (int c = 0; c < 3; ++c) {
                // Back to straight alpha. Zero alpha has no colour to recover, and the clamp below
                // catches float rounding just above 1.
                const float v = a > 0.0f ? acc[c] / a : 0.0f;
                out[c] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            }
        }
    }
    return result;
}

// A negative x or y skips the start of the source: at x = -3, target column 0 takes source column
// 3. Pixels are replaced, alpha included, not blended.
void blit(Image& target, const Image& source, int x, int y) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target.width, x + source.width), y1 = std::min(target.height, y + source.height);
    // Without this, a negative x1 - x0 would become a huge size_t in the memcpy. An empty range of
    // rows simply ends the loop.
    if (x0 >= x1) return;
    for (int ty = y0; ty < y1; ++ty)
        std::memcpy(target.pixel(x0, ty), source.pixel(x0 - x, ty - y), size_t(x1 - x0) * 4);
}

void fillRect(Image& target, int x, int y, int width, int height, const uint8_t color[4]) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target.width, x + width), y1 = std::min(target.height, y + height);
    for (int ty = y0; ty < y1; ++ty)
        for (int tx = x0; tx < x1; ++tx) std::memcpy(target.pixel(tx, ty), color, 4);
}

// An image without pixels counts as opaque.
bool isOpaque(const Image& image) {
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        if (image.rgba[i] != 255) return false;
    return true;
}

// Two positive sides are taken as they are, even if that changes the aspect ratio; with neither,
// the source size is kept. A 1920 x 1080 source asked for 1280 x 0 gives 1280 x 720. The source
// side divided by must not be 0.
void fitSize(int sourceWidth, int sourceHeight, int requestedWidth, int requestedHeight, int& width, int& height) {
    width = requestedWidth;
    height = requestedHeight;
    if (width <= 0 && height <= 0) {
        width = sourceWidth;
        height = sourceHeight;
    } else if (width <= 0) {
        width = std::max(1, int(std::lround(double(sourceWidth) * height / sourceHeight)));
    } else if (height <= 0) {
        height = std::max(1, int(std::lround(double(sourceHeight) * width / sourceWidth)));
    }
}

// Starts a new picture and drops any half-summed block. A 10 x 7 picture with factor 3 gives 3 x
// 2, leaving out the last column and row.
void RowReducer::reset(int w, int h, int f) {
    width = w;
    factor = std::max(f, 1);
    rowsIn = 0;
    nextRow = 0;
    reduced = Image(std::max(w / factor, 1), std::max(h / factor, 1));
    sums.assign(size_t(reduced.width) * 4, 0);
}

void RowReducer::addRow(const uint8_t* rgba) {
    if (nextRow >= reduced.height) return;  // the rows past the last whole block
    for (int x = 0; x < reduced.width; ++x) {
        uint32_t* sum = &sums[size_t(x) * 4];
        const uint8_t* p = rgba + size_t(x) * size_t(factor) * 4;
        for (int k = 0; k < factor && x * factor + k < width; ++k, p += 4) {
            const uint32_t a = p[3];
            // A product is at most 255 * 255 = 65025, so the 32-bit sums, rounding included, hold
            // blocks up to factor 256.
            sum[0] += p[0] * a;
            sum[1] += p[1] * a;
            sum[2] += p[2] * a;
            sum[3] += a;
        }
    }
    // Rows only add to the sums until the block is complete; then one output row is written.
    if (++rowsIn < factor) return;
    const uint32_t count = uint32_t(factor) * uint32_t(factor);
    for (int x = 0; x < reduced.width; ++x) {
        const uint32_t* sum = &sums[size_t(x) * 4];
        uint8_t* out = reduced.pixel(x, nextRow);
        // Colour is divided by the summed alpha, alpha by the pixel count. With factor 2, one
        // opaque pixel of red 255 among three transparent ones gives red (65025 + 127) / 255 = 255
        // and alpha (255 + 2) / 4 = 64.
        for (int c = 0; c < 3; ++c) out[c] = uint8_t(sum[3] ? (sum[c] + sum[3] / 2) / sum[3] : 0);
        out[3] = uint8_t((sum[3] + count / 2) / count);
    }
    std::fill(sums.begin(), sums.end(), 0u);
    rowsIn = 0;
    ++nextRow;
}

// The smaller ratio wins, so neither side falls below the work size: 4000 x 3000 for 1000 x 1000
// gives min(4, 3) = 3, hence 1333 x 1000. A work size without a positive side means no reduction.
int reductionFactor(int width, int height, int workWidth, int workHeight) {
    if (workWidth <= 0 || workHeight <= 0) return 1;
    return std::max(1, std::min(width / workWidth, height / workHeight));
}

}  // namespace media
