/*
 * Copies a texture to the window through one read framebuffer, which is made at the first show()
 * and kept until destruction. Both drawing methods leave framebuffer 0 bound. The GL context must
 * be current for them, and also in the destructor once the framebuffer exists.
 */
#include "lumivex_live/frame_presenter.h"

#include <GL/glew.h>

namespace live {

FramePresenter::~FramePresenter() {
    if (readFramebuffer) glDeleteFramebuffers(1, &readFramebuffer);
}

void FramePresenter::clear(int framebufferWidth, int framebufferHeight) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    // glClear() obeys the scissor rectangle, so one left enabled would keep part of the window
    // uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.11f, 0.11f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void FramePresenter::show(unsigned texture, int width, int height, const Rect& area, int framebufferHeight) {
    if (!texture || width <= 0 || height <= 0) return;
    if (!readFramebuffer) glGenFramebuffers(1, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // GL counts rows from the bottom; the area from the top.
    const int bottom = framebufferHeight - area.y - area.height;
    // At equal sizes each pixel takes one texel unchanged; blending neighbours is wanted only when
    // scaling.
    const bool sameSize = width == area.width && height == area.height;
    glBlitFramebuffer(0, 0, width, height, area.x, bottom, area.x + area.width, bottom + area.height,
                      GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    // The texture stays the module's to use as its input: let it go here.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace live
