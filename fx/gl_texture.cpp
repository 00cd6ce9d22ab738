#include "fx/gl_texture.h"

#include "host/log_channel.h"

namespace fx {

void pixelTransferFormat(GLenum internalFormat, GLenum& format, GLenum& type) {
    switch (internalFormat) {
    case GL_R8:
        format = GL_RED;
        type = GL_UNSIGNED_BYTE;
        break;
    case GL_RG8:
        format = GL_RG;
        type = GL_UNSIGNED_BYTE;
        break;
    case GL_R16F:
    case GL_R32F:
        format = GL_RED;
        type = GL_FLOAT;
        break;
    case GL_RG16F:
    case GL_RG32F:
        format = GL_RG;
        type = GL_FLOAT;
        break;
    case GL_RGBA16F:
    case GL_RGBA32F:
        format = GL_RGBA;
        type = GL_FLOAT;
        break;
    default:
        format = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        break;
    }
}

bool GlTexture::ensure(int w, int h, GLenum format, GLenum filter, GLenum wrap) {
    // GL rejects empty levels; a degenerate request still yields a usable texel.
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;

    if (id == 0) {
        glGenTextures(1, &id);
    } else if (w == width && h == height && format == internalFormat) {
        // Called every frame: the steady state must cost no GL call at all,
        // which is why a changed filter or wrap mode alone is not applied.
        return false;
    }

    width = w;
    height = h;
    internalFormat = format;
    GLenum pixelFormat = GL_RGBA;
    GLenum pixelType = GL_UNSIGNED_BYTE;
    pixelTransferFormat(format, pixelFormat, pixelType);

    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, pixelFormat, pixelType, nullptr);
    // Only level 0 exists, so a mipmapped filter can only mean "linear" when
    // magnifying (and GL does not accept mipmap filters there anyway).
    const GLenum magFilter = filter == GL_LINEAR_MIPMAP_LINEAR ? GL_LINEAR : filter;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void GlTexture::release() {
    if (id != 0) glDeleteTextures(1, &id);
    id = 0;
    width = 0;
    height = 0;
}

void GlTexture::abandon() {
    id = 0;
    width = 0;
    height = 0;
}

bool RenderTarget::ensure(int w, int h, GLenum format, GLenum filter, GLenum wrap, GLenum secondFormat) {
    bool changed = texture.ensure(w, h, format, filter, wrap);
    if (secondFormat != 0) changed = second.ensure(w, h, secondFormat, filter, wrap) || changed;
    if (fbo == 0) {
        glGenFramebuffers(1, &fbo);
    } else if (!changed) {
        return true;
    }

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    if (secondFormat != 0) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.id, 0);
        // Part of the framebuffer's state: set once here, kept for its life.
        const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, both);
    }
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // Fresh storage holds undefined texels; passes that blend or read the
        // target before writing all of it must see transparent black.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return true;
    }

    logMessage("Vando fbo incomplete 0x%x (%dx%d fmt 0x%x)", status, texture.width, texture.height,
               texture.internalFormat);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Drop both objects so the next ensure starts from scratch and retries.
    glDeleteFramebuffers(1, &fbo);
    fbo = 0;
    texture.release();
    second.release();
    return false;
}

void RenderTarget::bind() const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glViewport(0, 0, texture.width, texture.height);
}

void RenderTarget::release() {
    if (fbo != 0) glDeleteFramebuffers(1, &fbo);
    fbo = 0;
    texture.release();
    second.release();
}

void RenderTarget::abandon() {
    fbo = 0;
    texture.abandon();
    second.abandon();
}

}  // namespace fx
