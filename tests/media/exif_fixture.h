// An APP1 Exif payload as cameras write it, holding only the orientation
// tag: for the parser's tests and to turn a generated JPEG into a "camera"
// picture for the renderer's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media {
namespace testing_exif {

// "Exif\0\0" then a TIFF header and one IFD with the orientation entry;
// `extraEntries` unrelated entries come before it.
inline std::vector<uint8_t> exifPayload(int orientation, bool bigEndian, int extraEntries = 0) {
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](unsigned v) {
        if (bigEndian) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto u32 = [&](uint32_t v) {
        if (bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    b.insert(b.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
    u16(42);
    u32(8);  // IFD0 right after the header
    u16(unsigned(extraEntries + 1));
    for (int i = 0; i < extraEntries; ++i) {
        u16(0x010F);  // Make, ASCII, 4 bytes inline
        u16(2);
        u32(4);
        b.insert(b.end(), {'C', 'a', 'm', 0});
    }
    u16(0x0112);
    u16(3);
    u32(1);
    u16(unsigned(orientation));
    u16(0);
    u32(0);  // no next IFD
    return b;
}

// `jpeg` with an APP1 segment carrying `payload` right after its SOI marker.
inline std::string withExif(const std::string& jpeg, const std::vector<uint8_t>& payload) {
    const size_t length = payload.size() + 2;
    std::string segment = {char(0xFF), char(0xE1), char(length >> 8), char(length & 0xFF)};
    segment.append(payload.begin(), payload.end());
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

}  // namespace testing_exif
}  // namespace media
