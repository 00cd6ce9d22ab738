#include "lumivex_live/view_layout.h"

#include <algorithm>
#include <cmath>

namespace live {
namespace {

int evenDown(int v) { return std::max(2, v & ~1); }

}  // namespace

Rect effectArea(int windowWidth, int windowHeight, int panelWidth, int inputWidth, int inputHeight) {
    Rect area;
    const int left = std::min(std::max(panelWidth, 0), std::max(windowWidth - 2, 0));
    const int availableWidth = std::max(windowWidth - left, 2);
    const int availableHeight = std::max(windowHeight, 2);
    int w = availableWidth, h = availableHeight;
    if (inputWidth > 0 && inputHeight > 0) {
        const double scale = std::min(double(availableWidth) / inputWidth, double(availableHeight) / inputHeight);
        w = int(std::floor(inputWidth * scale + 1e-6));
        h = int(std::floor(inputHeight * scale + 1e-6));
    }
    area.width = std::min(evenDown(w), availableWidth);
    area.height = std::min(evenDown(h), availableHeight);
    area.x = left + (availableWidth - area.width) / 2;
    area.y = (availableHeight - area.height) / 2;
    return area;
}

void defaultWindowSize(int inputWidth, int inputHeight, int panelWidth, int& width, int& height) {
    constexpr int kMaxWidth = 960, kMaxHeight = 720;
    int w = kMaxWidth, h = kMaxHeight;
    if (inputWidth > 0 && inputHeight > 0) {
        const double scale = std::min(double(kMaxWidth) / inputWidth, double(kMaxHeight) / inputHeight);
        w = std::max(320, int(std::lround(inputWidth * scale)));
        h = std::max(240, int(std::lround(inputHeight * scale)));
    }
    width = w + panelWidth;
    height = h;
}

void outputPictureSize(int inputWidth, int inputHeight, int askedWidth, int askedHeight, int& width, int& height) {
    if (askedWidth > 0 && askedHeight > 0) {
        width = askedWidth;
        height = askedHeight;
        return;
    }
    if (inputWidth <= 0 || inputHeight <= 0) {
        width = height = 0;
        return;
    }
    constexpr int kMaxWidth = 1920, kMaxHeight = 1080;
    const double scale = std::min({1.0, double(kMaxWidth) / inputWidth, double(kMaxHeight) / inputHeight});
    width = evenDown(int(std::floor(inputWidth * scale + 1e-6)));
    height = evenDown(int(std::floor(inputHeight * scale + 1e-6)));
}

}  // namespace live
