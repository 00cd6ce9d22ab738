/*
 * Makes and frees a colour texture with its framebuffer. sizeTarget keeps a target that already
 * fits and otherwise releases it and builds a new one, so contents do not survive a change of
 * size. A failure leaves the record empty, and the next call tries again.
 */
#include "hosting/core/gl_targets.h"

#include <GL/glew.h>

namespace hosting {

bool sizeTarget(ColourTarget& t, int width, int height) {
    if (t.fbo && t.width == width && t.height == height) return true;
    // Released before the bindings are read: deleting a bound object resets its binding to 0, so a
    // dead name is not saved and bound again below.
    releaseTarget(t);
    if (width <= 0 || height <= 0) return false;
    GLint boundTexture = 0, boundFramebuffer = 0, boundUnpack = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &boundFramebuffer);
    // A host's unpack buffer would be read as the new texture's contents.
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &boundUnpack);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The module may sample it filtered; edges clamp, as a host's input does.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo);
    // Only the draw binding is used, so the read framebuffer needs no saving.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(boundFramebuffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(boundUnpack));
    // Stored before the check, so that releaseTarget has the names to delete when the framebuffer
    // is incomplete.
    t.fbo = fbo;
    t.texture = texture;
    t.width = width;
    t.height = height;
    if (!complete) releaseTarget(t);
    return complete;
}

void releaseTarget(ColourTarget& t) {
    if (t.fbo) {
        const GLuint fbo = t.fbo;
        glDeleteFramebuffers(1, &fbo);
    }
    if (t.texture) {
        const GLuint texture = t.texture;
        glDeleteTextures(1, &texture);
    }
    // Zero names make a second release do nothing.
    t = ColourTarget();
}

}  // namespace hosting
