// Lumivex: relights the picture as a relief with one of its named looks.
// Per frame: analysis (luma, alpha) → two blur passes (fine and coarse maps
// at once, along x then y) → surface pass (the relief's tilt at map size) → for
// "Underwater", the caustic waves' grid → the look's final pass (lights,
// grade) into the host framebuffer.
#pragma once

#include "effect/looks.h"
#include "effect/lumivex_programs.h"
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
    void abandonGL() override;
    void render() override;
    GLuint sampledTextureUnits() const override;

    // Every host parameter's value, by index, held where a stored value would
    // break a stage's arithmetic.
    void readParameters(float (&values)[lumivex::kParameterCount]) const;
    double animationTime() const { return animationClock; }

    static const fx::EffectDescriptor descriptor;

private:
    // The programs of this instance's context, shared with every instance
    // drawing there; null outside GL initialisation.
    lumivex::Programs* programs = nullptr;
    void releasePrograms(const fx::GlContextKey& current);

    // GL objects of this instance, made by the first drawn frame.
    // The maps hold two texels in one (see blur.glsl).
    fx::RenderTarget analysisMap;  // (luma, alpha) x 2 of the input, with a border
    fx::RenderTarget blurScratch;  // blurred along x: fine luma x 2, coarse (luma, alpha) x 2 in `second`
    fx::RenderTarget blurredMaps;  // blurred both ways, the same
    fx::RenderTarget surfaceMap;   // (tilt x, tilt y, fine luma), one texel of border
    fx::RenderTarget causticGrid;  // the caustic waves' products, for the looks that use them

    double animationClock = 0.0;
};
