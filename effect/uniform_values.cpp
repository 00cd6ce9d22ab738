#include "effect/uniform_values.h"

#include <cmath>

#include "effect/looks.h"

namespace lumivex {

int lookIndex(float look) {
    // Far-out values are decided before rounding so the conversion to int is
    // always defined.
    if (look < -1e8f) return 0;
    if (look > 1e8f) return kLookCount - 1;
    if (!(look == look)) return 0;
    const int n = static_cast<int>(std::round(look));
    if (n > kLookCount - 1) return kLookCount - 1;
    if (n < 1) return 0;
    return n;
}

int customColorSwitch(float colors) {
    float c = colors;
    if (!(c == c)) return 0;
    if (c < -1e8f) c = -1e8f;
    if (c > 1e8f) c = 1e8f;
    return std::round(c) == 1.0f ? 1 : 0;
}

float beatFlash(float flashOnBeat, float beatPhase) {
    return flashOnBeat > 0.5f ? std::exp(-5.0f * beatPhase) : 0.0f;
}

float angleRadians(float degrees) { return (3.1415927f * degrees) / 180.0f; }

double advanceAnimationClock(double clock, float frameTimeStep, float speed) {
    const float advance = frameTimeStep * speed;
    return clock + static_cast<double>(advance);
}

float wrappedTime(double clock) { return static_cast<float>(std::fmod(clock, 1000.0)); }

namespace {

float held(float v, float lo, float hi) {
    if (!(v == v)) v = 0.0f;  // as the registry stores a NaN
    return v < lo ? lo : (v > hi ? hi : v);
}

float heldToFar(float v) { return held(v, -kFarValue, kFarValue); }

}  // namespace

LookControls heldControls(const LookControls& stored) {
    LookControls c = stored;
    c.amount = heldToFar(c.amount);
    c.intensity = heldToFar(c.intensity);
    if (!(c.lightAngle >= -180.0f && c.lightAngle <= 180.0f))
        c.lightAngle = std::isfinite(c.lightAngle) ? std::remainder(c.lightAngle, 360.0f) : 0.0f;
    c.lightHeight = held(c.lightHeight, -4.0f, 4.0f);
    c.softness = held(c.softness, kMinSoftness, kFarValue);
    c.ambient = heldToFar(c.ambient);
    c.speed = heldToFar(c.speed);
    for (int i = 0; i < 3; ++i) {
        c.keyColor[i] = heldToFar(c.keyColor[i]);
        c.fillColor[i] = heldToFar(c.fillColor[i]);
    }
    c.saturation = heldToFar(c.saturation);
    c.contrast = heldToFar(c.contrast);
    c.vignette = heldToFar(c.vignette);
    c.glow = heldToFar(c.glow);
    c.depth = heldToFar(c.depth);
    c.smooth = heldToFar(c.smooth);
    c.patternSize = held(c.patternSize, kMinPatternSize, kFarValue);
    c.spotX = heldToFar(c.spotX);
    c.spotY = heldToFar(c.spotY);
    return c;
}

FinalUniforms finalUniforms(const LookControls& stored, float frameTimeStep, float beatPhase,
                            double& animationClock) {
    // Held here as well as where the controls are read: the final stage is
    // safe whoever hands these in.
    const LookControls c = heldControls(stored);
    animationClock = advanceAnimationClock(animationClock, frameTimeStep, c.speed);
    FinalUniforms u;
    u.preset = lookIndex(c.look);
    u.amount = c.amount;
    u.time = wrappedTime(animationClock);
    u.beatFlash = beatFlash(c.flashOnBeat, beatPhase);
    u.angle = angleRadians(c.lightAngle);
    u.height = c.lightHeight;
    u.intensity = c.intensity;
    u.soft = c.softness;
    u.ambient = c.ambient;
    u.custom = customColorSwitch(c.colors);
    for (int i = 0; i < 3; ++i) {
        u.keyCol[i] = c.keyColor[i];
        u.fillCol[i] = c.fillColor[i];
    }
    u.pattern = c.patternSize;
    u.shape = c.depth;
    u.contrast = c.contrast;
    u.sat = c.saturation;
    u.vignette = c.vignette;
    u.glow = c.glow;
    u.spot[0] = c.spotX;
    u.spot[1] = c.spotY;
    return u;
}

BlurSteps blurSteps(float smooth) { return {0.4f + 0.6f * smooth, 1.2f + 2.4f * smooth}; }

namespace {
constexpr double kMaxMapHeight = 65536.0;
}  // namespace

MapSize mapSize(int outputWidth, int outputHeight) {
    // A third of the output width, 16..400 texels: the blur cost stays bounded
    // at any resolution. The height keeps the aspect ratio.
    int mw = outputWidth / 3;
    if (mw < 16) mw = 16;
    if (mw > 400) mw = 400;
    const double w = outputWidth > 0 ? static_cast<double>(outputWidth) : 1.0;
    double mh = std::round(static_cast<double>(outputHeight) * mw / w);
    if (!(mh >= 16.0)) mh = 16.0;
    // No driver has 2D textures taller than 32768, so a taller map fails in
    // GL either way; held here, absurd host viewports (400 x 1.6e9) do not
    // reach drivers that crash on them (Mesa 22's llvmpipe does from 2^25).
    if (mh > kMaxMapHeight) mh = kMaxMapHeight;
    return {mw, static_cast<int>(mh)};
}

}  // namespace lumivex
