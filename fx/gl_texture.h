// fx::GlTexture and fx::RenderTarget: 2D textures and single-colour
// framebuffers that are reallocated only when their size or format changes.
#pragma once

#include "fx/gl.h"

namespace fx {

struct GlTexture {
    GLuint id = 0;
    int width = 0;
    int height = 0;
    GLenum internalFormat = GL_RGBA8;

    // True when level 0 was (re)allocated now; false when it already matched.
    bool ensure(int w, int h, GLenum format, GLenum filter, GLenum wrap);
    void release();
    // Forgets the texture without a GL call: its context is gone.
    void abandon();
};

// Pixel format and type used to allocate a level without data.
void pixelTransferFormat(GLenum internalFormat, GLenum& format, GLenum& type);

struct RenderTarget {
    GLuint fbo = 0;
    GlTexture texture;
    GlTexture second;  // a second colour attachment, where asked for

    // True when the target is complete and usable. A (re)allocated target is
    // cleared to transparent black and left bound. With a `secondFormat`, a
    // pass writes its second output (location 1) into `second`.
    bool ensure(int w, int h, GLenum format, GLenum filter, GLenum wrap, GLenum secondFormat = 0);
    // Binds the framebuffer and sets the viewport to the target's size.
    void bind() const;
    void release();
    // Forgets both objects without a GL call: their context is gone.
    void abandon();
};

}  // namespace fx
