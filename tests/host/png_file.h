// Reading and writing PNG files for tests (straight RGBA8, rows top-down).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosttest {

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, first row at the top
};

bool readPng(const std::string& path, PngImage& out, std::string& error);
bool writePng(const std::string& path, const PngImage& image, std::string& error);

}  // namespace hosttest
