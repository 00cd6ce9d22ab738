// Where things go in the window: the panel down the left side, the effect
// beside it at the input's aspect ratio, as large as fits, centred, with
// even sides (a recording's 4:2:0 clip needs them). The effect is drawn at
// exactly that size in window pixels: no scaling between the module's
// output and the screen.
#pragma once

#include <vector>

namespace live {

constexpr int kPanelWidth = 340;  // at a content scale of 1

struct Rect {
    int x = 0, y = 0;  // from the window's top-left corner
    int width = 0, height = 0;
};

// The effect's place in a window of windowWidth x windowHeight pixels with
// a panel of panelWidth (0 when hidden). An input of 0 x 0 (none yet)
// takes the whole area.
Rect effectArea(int windowWidth, int windowHeight, int panelWidth, int inputWidth, int inputHeight);

// A first window size for an input: the effect fitted in 960 x 720 at the
// input's aspect ratio, beside the panel.
void defaultWindowSize(int inputWidth, int inputHeight, int panelWidth, int& width, int& height);

// The output picture's size: what the effect draws, and what recordings,
// screenshots and the output window show, whatever the window's size. The
// size asked for (--record-size) when given; else the input's, fitted into
// 1920 x 1080 when larger; even sides. 0 x 0 while there is no input.
void outputPictureSize(int inputWidth, int inputHeight, int askedWidth, int askedHeight, int& width, int& height);

// The smallest control window in which the panel's buttons and a picture
// beside it stay usable (--size and resizing stop there).
constexpr int kMinWindowWidth = 640, kMinWindowHeight = 360;

// The monitor (index into `monitors`, their work areas on the desktop)
// that holds the centre of `window`; else the one it overlaps most; 0
// when it overlaps none.
int monitorUnder(const std::vector<Rect>& monitors, const Rect& window);

// The output window of width x height, wholly inside `workArea`: beside
// the control window on the right when it fits there, else on its left,
// else at the work area's right edge; shrunk at its aspect ratio when it
// is larger than the work area.
Rect placeOutputWindow(const Rect& workArea, const Rect& control, int width, int height);

}  // namespace live
