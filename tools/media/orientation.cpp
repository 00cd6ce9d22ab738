/*
 * Finds the orientation in an Exif payload and rearranges pixels to match it. exifOrientation
 * walks one TIFF directory through TiffReader and falls back to 1 for whatever it does not accept.
 * orientImage fills a new picture by working out which stored pixel belongs at each shown
 * position.
 */
#include "media/orientation.h"

#include <cstring>

namespace media {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// Offsets count from the TIFF header, six bytes into the payload. u16 and u32 check no bounds, so
// the caller must do so first.
struct TiffReader {
    const uint8_t* data;
    size_t size;
    bool bigEndian;

    // Subtracting only after the first test avoids the wrap-around that offset + count could
    // suffer.
    bool has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint16_t u16(size_t at) const {
        return bigEndian ? uint16_t(data[at] << 8 | data[at + 1]) : uint16_t(data[at + 1] << 8 | data[at]);
    }
    uint32_t u32(size_t at) const {
        return bigEndian ? uint32_t(u16(at)) << 16 | u16(at + 2) : uint32_t(u16(at + 2)) << 16 | u16(at);
    }
};

}  // namespace

int exifOrientation(const uint8_t* data, size_t size) {
    static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Six bytes of marker plus the eight-byte TIFF header, so the reads at 0, 2 and 4 below need
    // no has().
    if (!data || size < 6 + 8 || std::memcmp(data, kHeader, 6) != 0) return 1;
    TiffReader tiff{data + 6, size - 6, false};
    if (tiff.data[0] == 'M' && tiff.data[1] == 'M')
        tiff.bigEndian = true;
    else if (!(tiff.data[0] == 'I' && tiff.data[1] == 'I'))
        return 1;
    if (tiff.u16(2) != 42) return 1;
    const size_t ifd = tiff.u32(4);
    if (!tiff.has(ifd, 2)) return 1;
    const unsigned entries = tiff.u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the two-byte count: with the directory at 8, entry 1 starts
        // at 22.
        const size_t entry = ifd + 2 + size_t(i) * 12;
        if (!tiff.has(entry, 12)) return 1;
        if (tiff.u16(entry) != kOrientationTag) continue;
        if (tiff.u16(entry + 2) != kShortType || tiff.u32(entry + 4) != 1) return 1;
        const int value = tiff.u16(entry + 8);  // a short sits at the start of the value field
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

Image orientImage(const Image& stored, int orientation) {
    if (orientation <= 1 || orientation > 8 || stored.empty()) return stored;
    const int w = stored.width, h = stored.height;
    Image shown = swapsSides(orientation) ? Image(h, w) : Image(w, h);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            // The stored pixel that shows at (x, y).
            int sx = x, sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                // A clockwise quarter turn: a stored 4x3 picture shows as 3x4, and its top left
                // comes from stored (0, 2), the bottom left.
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
            }
            std::memcpy(shown.pixel(x, y), stored.pixel(sx, sy), 4);
        }
    return shown;
}

}  // namespace media
