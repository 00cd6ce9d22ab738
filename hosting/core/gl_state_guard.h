// The GL state an FFGL call may change, saved before the call and put back
// exactly as the host had it afterwards.
//
// A host that lends its own context to modules (GStreamer's one context for
// every GL element of a pipeline, OBS's graphics thread, which caches its
// bindings and skips the ones it believes already made) must find its
// state as it left it: not at GL's defaults, where a well-behaved module
// leaves it, but at its own values. So every binding and setting a module
// or our own passes may touch is read first and written back after:
// framebuffers, viewport and scissor, program, vertex array and buffers,
// textures and samplers on the first units, blending, depth, stencil,
// culling, masks, polygon mode, clear colour, pixel store.
//
// Costs a few dozen glGet calls per frame on the host's side of the
// boundary; the module's own frame still makes none.
#pragma once

namespace hosting {

class GlStateGuard {
public:
    // Texture units saved: the units a module samples in practice.
    static constexpr int kUnits = 8;

    void save();
    void restore() const;

private:
    int drawFramebuffer = 0, readFramebuffer = 0, renderbuffer = 0;
    int viewport[4] = {};
    int scissorBox[4] = {};
    int program = 0, vertexArray = 0, arrayBuffer = 0, uniformBuffer = 0;
    int pixelPackBuffer = 0, pixelUnpackBuffer = 0;
    int activeTexture = 0;
    int texture2D[kUnits] = {};
    int sampler[kUnits] = {};
    int blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    int blendEquationRgb = 0, blendEquationAlpha = 0;
    float blendColor[4] = {};
    float clearColor[4] = {};
    unsigned char colorMask[4] = {};
    unsigned char depthMask = 0;
    int depthFunc = 0;
    int cullFaceMode = 0, frontFace = 0;
    int polygonMode = 0;
    int drawBuffer = 0, readBuffer = 0;
    int unpackAlignment = 0, unpackRowLength = 0, unpackSkipRows = 0, unpackSkipPixels = 0;
    int packAlignment = 0, packRowLength = 0, packSkipRows = 0, packSkipPixels = 0;
    // glIsEnabled switches, in the order of kSwitches in the source.
    static constexpr int kSwitchCount = 9;
    bool switches[kSwitchCount] = {};
};

}  // namespace hosting
