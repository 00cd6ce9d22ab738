/*
 * Derives gap, text scale and strip height from the tile size, then places each tile with integer
 * division and remainder.
 */
#include "lumivex_render/tile_layout.h"

#include <algorithm>

#include "lumivex_render/bitmap_font.h"

namespace renderer {

SheetLayout layoutSheet(int count, int tileWidth, int tileHeight, int columns) {
    SheetLayout s;
    // A sheet that cannot be laid out comes back with zero size and no tiles.
    if (count <= 0 || tileWidth <= 0 || tileHeight <= 0 || columns <= 0) return s;
    s.columns = std::min(columns, count);
    // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
    s.rows = (count + s.columns - 1) / s.columns;
    s.textScale = tileWidth >= 240 ? 2 : 1;
    s.gap = std::max(2, tileWidth / 64);
    s.textInset = 2 * s.textScale;
    s.labelHeight = kCellHeight * s.textScale + 2 * s.textInset;
    const int cellW = tileWidth + s.gap;
    const int cellH = s.labelHeight + tileHeight + s.gap;
    s.width = s.gap + s.columns * cellW;
    s.height = s.gap + s.rows * cellH;
    for (int i = 0; i < count; ++i) {
        TilePlace t;
        t.labelX = s.gap + (i % s.columns) * cellW;
        t.labelY = s.gap + (i / s.columns) * cellH;
        t.pictureX = t.labelX;
        t.pictureY = t.labelY + s.labelHeight;
        s.tiles.push_back(t);
    }
    return s;
}

}  // namespace renderer
