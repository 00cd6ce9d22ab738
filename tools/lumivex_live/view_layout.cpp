/*
 * Computes window, picture and effect rectangles in whole pixels purely from the numbers passed
 * in, with no state kept between calls. Fitting into a box takes the smaller of the width and
 * height ratios, so the tighter side decides and the aspect ratio holds up to rounding and the
 * minimum sizes. The two placement functions compare rectangles directly, so those passed to one
 * call must share the same origin.
 */
#include "lumivex_live/view_layout.h"

#include <algorithm>
#include <cmath>

namespace live {
namespace {

// Clearing the lowest bit rounds 641 down to 640; the floor of 2 keeps 0 or 1 from giving an empty
// side.
int evenDown(int v) { return std::max(2, v & ~1); }

}  // namespace

Rect effectArea(int windowWidth, int windowHeight, int panelWidth, int inputWidth, int inputHeight) {
    Rect area;
    // The panel gives way so that 2 pixels stay for the effect: a 300 wide window with a 340 panel
    // gets left = 298.
    const int left = std::min(std::max(panelWidth, 0), std::max(windowWidth - 2, 0));
    const int availableWidth = std::max(windowWidth - left, 2);
    const int availableHeight = std::max(windowHeight, 2);
    int w = availableWidth, h = availableHeight;
    if (inputWidth > 0 && inputHeight > 0) {
        const double scale = std::min(double(availableWidth) / inputWidth, double(availableHeight) / inputHeight);
        // The small addition keeps a product just under a whole number, such as 719.9999999, from
        // losing a pixel to floor.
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
        // Each minimum applies to its own side after fitting, so a 1920 x 100 input becomes 960 x
        // 50 and then 960 x 240.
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
    // The 1.0 stops small inputs from being enlarged: 3840 x 2160 halves to 1920 x 1080, while 641
    // x 481 only drops to 640 x 480.
    const double scale = std::min({1.0, double(kMaxWidth) / inputWidth, double(kMaxHeight) / inputHeight});
    width = evenDown(int(std::floor(inputWidth * scale + 1e-6)));
    height = evenDown(int(std::floor(inputHeight * scale + 1e-6)));
}

int monitorUnder(const std::vector<Rect>& monitors, const Rect& window) {
    const int cx = window.x + window.width / 2, cy = window.y + window.height / 2;
    int best = 0;
    // Starting below zero lets the first monitor win even with no overlap, and the strict
    // comparison below keeps the earlier one on a tie.
    long bestOverlap = -1;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i];
        if (cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) return int(i);
        const long w = std::max(0, std::min(m.x + m.width, window.x + window.width) - std::max(m.x, window.x));
        const long h = std::max(0, std::min(m.y + m.height, window.y + window.height) - std::max(m.y, window.y));
        if (w * h > bestOverlap) {
            bestOverlap = w * h;
            best = int(i);
        }
    }
    return best;
}

Rect placeOutputWindow(const Rect& area, const Rect& control, int width, int height) {
    Rect r;
    r.width = width;
    r.height = height;
    if (r.width > area.width || r.height > area.height) {
        const double scale = std::min(double(area.width) / width, double(area.height) / height);
        r.width = std::max(1, int(width * scale));
        r.height = std::max(1, int(height * scale));
    }
    // The largest x at which the window still ends inside the area.
    const int right = area.x + area.width - r.width;
    if (control.x + control.width <= right)
        r.x = std::max(area.x, control.x + control.width);
    else if (control.x - r.width >= area.x)
        r.x = control.x - r.width;
    else
        r.x = right;
    r.y = std::min(std::max(control.y, area.y), area.y + area.height - r.height);
    return r;
}

}  // namespace live
