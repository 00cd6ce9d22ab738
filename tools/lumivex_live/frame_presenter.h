// Puts pictures into the window: the module's output, or its input for the
// A/B toggle, copied into the effect's place (no shader: a framebuffer
// blit, scaled when the sizes differ). Textures hold premultiplied colour
// with the bottom row first, as FFGL hands them over; the window shows the
// colour over black.
#pragma once

#include "common/no_copies.h"
#include "lumivex_live/view_layout.h"

namespace live {

class FramePresenter : NoCopies {
public:
    FramePresenter() = default;
    ~FramePresenter();

    // The whole window to the background colour.
    void clear(int framebufferWidth, int framebufferHeight);
    // The texture's width x height texels into `area` (window pixels, from
    // the top) of a window framebufferHeight pixels high.
    void show(unsigned texture, int width, int height, const Rect& area, int framebufferHeight);

private:
    unsigned readFramebuffer = 0;
};

}  // namespace live
