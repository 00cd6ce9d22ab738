/*
 * Checks sizes with arithmetic alone, before any picture is touched. parseSize() reads a typed
 * request, fitOutputSize() fills in a missing side from the source's aspect, and
 * checkPictureWork() weighs the estimated memory against the budget. A composed picture is limited
 * by its total pixels instead. The checks explain a refusal in `error`, except parseSize(), which
 * just returns false.
 */
#include "media/size_limits.h"

#include "common/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace media {

bool parseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    double w = 0, h = 0;
    if (!tools::parseNumber(text.substr(0, x), w) || !tools::parseNumber(text.substr(x + 1), h)) return false;
    // The range is tested while the values are still doubles, so a huge number is refused before
    // it could overflow an int. "1920x0" passes; "640.5x480" does not.
    if (w != std::floor(w) || h != std::floor(h) || w < 0 || w > kMaxSide || h < 0 || h > kMaxSide) return false;
    if (w == 0 && h == 0) return false;
    width = int(w);
    height = int(h);
    return true;
}
namespace {

std::string sizeText(double width, double height) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.0fx%.0f", width, height);
    return text;
}

std::string gigabytes(uint64_t bytes) {
    char text[32];
    // A GB here is 2^30 bytes, so the budget itself prints as "8.0 GB".
    std::snprintf(text, sizeof(text), "%.1f GB", double(bytes) / double(1u << 30));
    return text;
}

}  // namespace

// The source sides must be above 0, because the aspect is found by dividing by them.
bool fitOutputSize(int sourceWidth, int sourceHeight, int requestWidth, int requestHeight, int& width, int& height,
                   std::string& error) {
    double w = requestWidth, h = requestHeight;
    if (w <= 0 && h <= 0) {
        w = sourceWidth;
        h = sourceHeight;
    } else if (w <= 0) {
        // A 1920x1080 source with only a height of 720 gives a width of 1280. The floor of 1 keeps
        // very thin pictures from rounding to nothing.
        w = std::max(1.0, std::round(double(sourceWidth) * h / sourceHeight));
    } else if (h <= 0) {
        h = std::max(1.0, std::round(double(sourceHeight) * w / sourceWidth));
    }
    // Tested after the missing side is derived: a 100x10000 source at width 1000 would be 100000
    // high, though the request itself is small.
    if (w > kMaxSide || h > kMaxSide) {
        error = "the output would be " + sizeText(w, h) + " pixels (from a " + sizeText(sourceWidth, sourceHeight) +
                " source";
        if (requestWidth > 0 || requestHeight > 0) error += " and --size " + sizeText(requestWidth, requestHeight);
        error += "), over the limit of " + std::to_string(kMaxSide) + " pixels a side";
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

// Making 4000x3000 into 1000x750 counts 240,000,000 bytes for the source, 48,000,000 for the
// horizontal pass and 6,000,000 for the result: 294,000,000 in all. The sides are widened to 64
// bits before multiplying, so large products do not overflow an int.
uint64_t pictureWorkBytes(int sourceWidth, int sourceHeight, int width, int height) {
    const uint64_t source = uint64_t(sourceWidth) * uint64_t(sourceHeight);
    const uint64_t target = uint64_t(width) * uint64_t(height);
    const uint64_t between = uint64_t(width) * uint64_t(sourceHeight);  // after the horizontal pass
    // RGBA bytes of the decoded source, its premultiplied floats, the
    // horizontal pass in floats, the RGBA result and its upload copy.
    return source * 4 + source * 16 + between * 16 + target * 8;
}

bool checkPictureWork(int sourceWidth, int sourceHeight, int width, int height, std::string& error) {
    const uint64_t bytes = pictureWorkBytes(sourceWidth, sourceHeight, width, height);
    if (bytes <= kMemoryBudget) return true;
    error = "a " + sizeText(sourceWidth, sourceHeight) + " picture made " + sizeText(width, height) + " needs about " +
            gigabytes(bytes) + " of memory, over the limit of " + gigabytes(kMemoryBudget);
    return false;
}

bool checkComposedSize(int width, int height, std::string& error) {
    // Only the area counts, so one side may exceed kMaxSide: 32768x8192 holds exactly as many
    // pixels as 16384x16384 and passes.
    if (uint64_t(width) * uint64_t(height) <= uint64_t(kMaxSide) * kMaxSide) return true;
    error = "the sheet would be " + sizeText(width, height) + " pixels, over the limit of " +
            sizeText(kMaxSide, kMaxSide) + " in all; choose a smaller --size or fewer --columns";
    return false;
}

}  // namespace media
