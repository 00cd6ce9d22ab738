// Lumivex: relights the picture as a relief with one of 24 named looks.
// Per frame: analysis (luma, alpha) → two blur passes (fine and coarse maps
// side by side) → surface pass (the relief's tilt at map size) → the look's
// final pass (lights, grade) into the host framebuffer.
#pragma once

#include "effect/looks.h"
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

    // The controls as they stand now, in their declared units, held where a
    // stored value would break a pass's arithmetic (lumivex::heldControls).
    lumivex::LookControls readControls() const;
    double animationTime() const { return animationClock; }

    static const fx::EffectDescriptor descriptor;

private:
    // Parameter handles, in declaration order.
    int lookParam = -1;
    int amountParam = -1;
    int intensityParam = -1;
    int angleParam = -1;
    int heightParam = -1;
    int softnessParam = -1;
    int ambientParam = -1;
    int speedParam = -1;
    int flashParam = -1;
    int colorsParam = -1;
    int keyColorParam = -1;
    int fillColorParam = -1;
    int saturationParam = -1;
    int contrastParam = -1;
    int vignetteParam = -1;
    int glowParam = -1;
    int depthParam = -1;
    int smoothParam = -1;
    int patternParam = -1;
    int spotXParam = -1;
    int spotYParam = -1;

    // The program of a look, built on its first use and kept: a look shown
    // once switches back without a pause. Null when it does not build.
    fx::GlProgram* lookProgram(int look);

    // GL objects, made at GL initialisation and by the first drawn frame.
    fx::GlProgram anaProgram;
    fx::GlProgram blurProgram;
    fx::GlProgram surfaceProgram;
    fx::GlProgram lookPrograms[lumivex::kLookCount];
    bool lookBuildFailed[lumivex::kLookCount] = {};
    fx::RenderTarget analysisMap;  // (luma, luma, alpha) of the input
    fx::RenderTarget blurScratch;  // both blurs, one direction done
    fx::RenderTarget blurredMaps;  // (fine luma, coarse luma, coarse alpha)
    fx::RenderTarget surfaceMap;   // (tilt x, tilt y, fine luma), one texel of border

    double animationClock = 0.0;
};
