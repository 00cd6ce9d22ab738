// Host-side GL images: input textures handed to the plugin and the host
// framebuffer it draws into, plus read-back. Plain records; every helper
// restores the GL bindings it touches, so it can be used between plugin
// calls without disturbing the state a test is checking.
// Pixel rows are in GL order: row 0 is the bottom row.
#pragma once

#include <cstdint>
#include <vector>

#include "host/ffgl_types.h"

namespace ffglhost {

struct TextureOptions {
    // Allocated ("hardware") size; 0 means the used size. When larger, the
    // image sits at the origin (bottom-left, texcoords 0..Width/HardwareWidth)
    // and the rest is filled with `padding`, so reading past uMaxUV shows.
    FFUInt32 hardwareWidth = 0;
    FFUInt32 hardwareHeight = 0;
    float padding[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    bool linearFilter = true;  // else GL_NEAREST; wrap is always CLAMP_TO_EDGE
};

// An input texture as the host describes it to the plugin: the record to
// pass in ProcessOpenGLStruct (Handle = the GL texture name).
// `rgba` holds width*height*4 values.
FFGLTextureStruct createInputTextureRGBA8(FFUInt32 width, FFUInt32 height, const uint8_t* rgba,
                                          const TextureOptions& options = TextureOptions());
FFGLTextureStruct createInputTextureRGBA32F(FFUInt32 width, FFUInt32 height, const float* rgba,
                                            const TextureOptions& options = TextureOptions());
void deleteTexture(FFGLTextureStruct& texture);

enum class ColorFormat { RGBA8, RGBA32F };

struct HostFramebuffer {
    FFUInt32 fbo = 0;
    FFUInt32 texture = 0;
    FFUInt32 width = 0;
    FFUInt32 height = 0;
    ColorFormat format = ColorFormat::RGBA8;
};

// A complete framebuffer with one colour texture; fbo 0 on failure.
HostFramebuffer createFramebuffer(FFUInt32 width, FFUInt32 height, ColorFormat format = ColorFormat::RGBA8);
void deleteFramebuffer(HostFramebuffer& framebuffer);
// Clears the whole colour buffer.
void clearFramebuffer(const HostFramebuffer& framebuffer, float r, float g, float b, float a);
// The whole colour buffer, width*height*4 values, rows bottom-up.
std::vector<float> readPixelsFloat(const HostFramebuffer& framebuffer);
std::vector<uint8_t> readPixelsBytes(const HostFramebuffer& framebuffer);

}  // namespace ffglhost
