#include "fx/gl_ops.h"

#include "host/log_channel.h"

namespace fx {

void unbindTextureUnit(unsigned unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

void setBlendOver(bool on) {
    if (on) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // Colour is premultiplied, so "over" scales only the destination.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        // Off means the OpenGL default, which the host expects back.
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
    }
}

void setBlendAdd(bool on) {
    if (on) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE);
    } else {
        setBlendOver(false);
    }
}

void clearColor(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

bool checkGlError(const char* where) {
    const GLenum first = glGetError();
    if (first == GL_NO_ERROR) return true;
    logMessage("Vando GL error 0x%x at %s", first, where ? where : "");
    // Drain the rest so the next check reports only what happens after this
    // one; the first error is the one that points at the cause.
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
}

}  // namespace fx
