// Where the tiles of a contact sheet go: a grid of equal tiles, each a
// title strip above its picture, with a gap between and around them.
#pragma once

#include <vector>

namespace renderer {

struct TilePlace {
    int labelX = 0, labelY = 0;      // top-left of the title strip
    int pictureX = 0, pictureY = 0;  // top-left of the picture
};

struct SheetLayout {
    int width = 0, height = 0;  // the whole sheet
    int columns = 0, rows = 0;
    int gap = 0;
    int labelHeight = 0;  // height of each title strip
    int textScale = 1;    // font scale of the titles
    int textInset = 0;    // left and top inset of a title inside its strip
    std::vector<TilePlace> tiles;
};

// `count` tiles of tileWidth x tileHeight pictures in at most `columns`
// columns, filled row by row. Titles get the larger font from 240-pixel
// tiles on.
SheetLayout layoutSheet(int count, int tileWidth, int tileHeight, int columns);

}  // namespace renderer
