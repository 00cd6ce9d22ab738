/*
 * Creates, clears, reads back and deletes the textures and framebuffers a host shares with a
 * plugin, in whatever context is current. The helpers that bind something hold a SavedBindings for
 * their whole scope: its constructor records the caller's bindings and sets a known pixel-transfer
 * state, and its destructor puts the caller's values back on every return path. Both public input
 * functions go through createInput(), and both read-back functions through readPixels(), differing
 * only in the component type. The records returned own nothing by themselves, so the caller must
 * pass them to the matching delete function while the context is current.
 */
#include "ffgl_host/gl_images.h"

#include <GL/glew.h>

#include <algorithm>

namespace ffglhost {
namespace {

// Saves and restores what the helpers below change.
struct SavedBindings {
    // The texture binding belongs to the active texture unit. The helpers never switch units, so
    // the value is read from and restored to the same one.
    GLint texture2D = 0, readFbo = 0, drawFbo = 0, unpackBuffer = 0, packBuffer = 0;
    GLint unpackAlignment = 4, packAlignment = 4, unpackRowLength = 0, packRowLength = 0;
    GLfloat clearColor[4] = {0, 0, 0, 0};
    SavedBindings() {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2D);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        // With a buffer bound here, GL would take the client pointers given to glTexImage2D and
        // glReadPixels as offsets into that buffer.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // Rows in our vectors follow each other without gaps. A caller's alignment of 8 would
        // break that for odd widths: 3 RGBA8 pixels are 12 bytes, but GL would step 16 per row. A
        // non-zero row length would change the step too.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    ~SavedBindings() {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
        glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    }
};

// `rgba` must hold floats when isFloat is set and bytes otherwise; the void pointer hides a
// mismatch from the compiler.
FFGLTextureStruct createInput(FFUInt32 width, FFUInt32 height, const void* rgba, bool isFloat,
                              const TextureOptions& options) {
    FFGLTextureStruct t{};
    t.Width = width;
    t.Height = height;
    // The allocation is never smaller than the image: for a width of 640, a hardware width of 0 or
    // 320 gives 640, and 1024 stays 1024.
    t.HardwareWidth = std::max(options.hardwareWidth, width);
    t.HardwareHeight = std::max(options.hardwareHeight, height);
    SavedBindings saved;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const GLenum filter = options.linearFilter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Level 0 is the only one allocated, so the mipmap range ends there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const GLenum type = isFloat ? GL_FLOAT : GL_UNSIGNED_BYTE;
    const GLint internalFormat = isFloat ? GL_RGBA32F : GL_RGBA8;
    const size_t hwTexels = size_t(t.HardwareWidth) * t.HardwareHeight;
    if (t.HardwareWidth != width || t.HardwareHeight != height) {
        // Fill the whole allocation with the padding colour first.
        if (isFloat) {
            // Float padding is stored as given, so values outside 0..1 survive; the byte branch
            // has to clamp them.
            std::vector<float> pad(hwTexels * 4);
            for (size_t i = 0; i < hwTexels; ++i) std::copy(options.padding, options.padding + 4, &pad[i * 4]);
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(t.HardwareWidth), GLsizei(t.HardwareHeight), 0,
                         GL_RGBA, type, pad.data());
        } else {
            std::vector<uint8_t> pad(hwTexels * 4);
            // Adding 0.5 before the cut rounds to the nearest byte: 0.5 becomes 127.5, then 128.0,
            // stored as 128, while 1.0 becomes 255.5 and is stored as 255.
            for (size_t i = 0; i < hwTexels; ++i)
                for (int c = 0; c < 4; ++c)
                    pad[i * 4 + c] = uint8_t(std::clamp(options.padding[c], 0.0f, 1.0f) * 255.0f + 0.5f);
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(t.HardwareWidth), GLsizei(t.HardwareHeight), 0,
                         GL_RGBA, type, pad.data());
        }
        // The image overwrites the corner at the origin. With a null `rgba` or an empty image the
        // whole texture keeps the padding colour.
        if (width > 0 && height > 0 && rgba)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, type, rgba);
    } else {
        // Without padding a null `rgba` still allocates the texture, but its contents are
        // undefined.
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(width), GLsizei(height), 0, GL_RGBA, type, rgba);
    }
    t.Handle = id;
    return t;
}

// Value and `type` must describe the same component type, since GL writes through out.data() by
// `type` while the vector is sized by Value.
template <typename Value>
std::vector<Value> readPixels(const HostFramebuffer& framebuffer, GLenum type) {
    std::vector<Value> out(size_t(framebuffer.width) * framebuffer.height * 4);
    // Covers the record of a failed createFramebuffer(): its size is 0, so its fbo 0 is never
    // bound and read as if it were the image.
    if (out.empty()) return out;
    SavedBindings saved;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.fbo);
    // The read buffer is state of the framebuffer object just bound, so this does not alter the
    // one the caller had bound.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, GLsizei(framebuffer.width), GLsizei(framebuffer.height), GL_RGBA, type, out.data());
    return out;
}

}  // namespace

FFGLTextureStruct createInputTextureRGBA8(FFUInt32 width, FFUInt32 height, const uint8_t* rgba,
                                          const TextureOptions& options) {
    return createInput(width, height, rgba, false, options);
}

FFGLTextureStruct createInputTextureRGBA32F(FFUInt32 width, FFUInt32 height, const float* rgba,
                                            const TextureOptions& options) {
    return createInput(width, height, rgba, true, options);
}

// Resetting the record makes a second call harmless, as a zero handle is skipped.
void deleteTexture(FFGLTextureStruct& texture) {
    if (texture.Handle) {
        GLuint id = texture.Handle;
        glDeleteTextures(1, &id);
    }
    texture = FFGLTextureStruct{};
}

// The colour texture is allocated without data, so its contents are undefined until something
// clears or draws it.
HostFramebuffer createFramebuffer(FFUInt32 width, FFUInt32 height, ColorFormat format) {
    HostFramebuffer fb;
    SavedBindings saved;
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (format == ColorFormat::RGBA32F)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_FLOAT, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        // Deleting the bound framebuffer makes GL fall back to binding 0; `saved` then rebinds the
        // caller's. `fb` has not been filled yet, so the caller gets all zeros.
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
        return fb;
    }
    fb.fbo = fbo;
    fb.texture = tex;
    fb.width = width;
    fb.height = height;
    fb.format = format;
    return fb;
}

void deleteFramebuffer(HostFramebuffer& framebuffer) {
    GLuint fbo = framebuffer.fbo, tex = framebuffer.texture;
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (tex) glDeleteTextures(1, &tex);
    framebuffer = HostFramebuffer{};
}

void clearFramebuffer(const HostFramebuffer& framebuffer, float r, float g, float b, float a) {
    SavedBindings saved;
    // glClear obeys the scissor box and the colour mask, so either could leave part of the buffer
    // untouched. SavedBindings does not cover these two, hence the separate save and restore here.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.fbo);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

// An RGBA8 framebuffer is converted to 0..1 on the way, so a stored 128 reads as about 0.502.
std::vector<float> readPixelsFloat(const HostFramebuffer& framebuffer) {
    return readPixels<float>(framebuffer, GL_FLOAT);
}

// Values of an RGBA32F framebuffer are clamped to 0..1 and scaled to bytes, so use
// readPixelsFloat() to see anything outside that range.
std::vector<uint8_t> readPixelsBytes(const HostFramebuffer& framebuffer) {
    return readPixels<uint8_t>(framebuffer, GL_UNSIGNED_BYTE);
}

}  // namespace ffglhost
