// A tiny built-in bitmap font for labels on rendered pictures: 5x7 glyphs
// with two rows of descenders below, for printable ASCII in a 6x10 cell,
// drawn at any whole-number scale. No font files, so labels look the same
// on every machine.
#pragma once

#include <cstdint>
#include <string>

#include "media/image.h"

namespace renderer {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 9;  // 7 down to the baseline, 2 of descenders
constexpr int kCellWidth = 6;    // glyph plus one column of spacing
constexpr int kCellHeight = 10;  // glyph plus one row of spacing

// Row bits of a glyph: bit 4 is the leftmost column. Characters outside
// printable ASCII draw as '?'.
const uint8_t* glyphRows(char c);

// Width in pixels of `text` at `scale` (no trailing spacing column).
int textWidth(const std::string& text, int scale);
// Draws `text` with its top-left corner at (x, y), clipped to the image.
void drawText(media::Image& image, int x, int y, const std::string& text, int scale, const uint8_t color[4]);
// Shortens `text` with a trailing ".." until it fits `maxWidth` pixels.
std::string fitText(const std::string& text, int scale, int maxWidth);

}  // namespace renderer
