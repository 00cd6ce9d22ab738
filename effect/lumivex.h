// Lumivex: relights the picture as a relief with one of its named looks.
// Per frame: analysis (luma, alpha) → two blur passes (fine and coarse maps
// at once, along x then y) → surface pass (the relief's tilt at map size) → for
// "Underwater", the caustic waves' grid → the look's final pass (lights,
// grade) into the host framebuffer.
#pragma once

#include "effect/looks.h"
#include "effect/stage_texts.h"
#include "effect/uniform_values.h"
#include "fx/fx_plugin.h"
#include "fx/gl_program.h"
#include "fx/gl_texture.h"

class Lumivex : public fx::FxPlugin {
public:
    Lumivex();
    ~Lumivex() override;

    bool buildPrograms() override;
    void releaseGL() override;
    void render() override;
    GLuint sampledTextureUnits() const override;

    // Every host parameter's value, by index, held where a stored value would
    // break a stage's arithmetic.
    void readParameters(float (&values)[lumivex::kParameterCount]) const;
    double animationTime() const { return animationClock; }

    static const fx::EffectDescriptor descriptor;

private:
    // The program of a look, built on its first use and kept: a look shown
    // once switches back without a pause. Null when it does not build.
    fx::GlProgram* lookProgram(int look, lumivex::InputFit fit);

    // GL objects, made at GL initialisation and by the first drawn frame.
    fx::GlProgram anaProgram;
    fx::GlProgram blurXProgram;
    fx::GlProgram blurYProgram;
    fx::GlProgram surfaceProgram;
    fx::GlProgram causticsProgram;  // built with the first look that needs it
    // By input fit, then look.
    fx::GlProgram lookPrograms[lumivex::kInputFitCount][lumivex::kLookCount];
    bool lookBuildFailed[lumivex::kInputFitCount][lumivex::kLookCount] = {};
    // The maps hold two texels in one (see blur.glsl).
    fx::RenderTarget analysisMap;  // (luma, alpha) x 2 of the input, with a border
    fx::RenderTarget blurScratch;  // blurred along x: fine luma x 2, coarse (luma, alpha) x 2 in `second`
    fx::RenderTarget blurredMaps;  // blurred both ways, the same
    fx::RenderTarget surfaceMap;   // (tilt x, tilt y, fine luma), one texel of border
    fx::RenderTarget causticGrid;  // the caustic waves' products, for the looks that use them
    bool causticsBuildFailed = false;

    double animationClock = 0.0;
};
