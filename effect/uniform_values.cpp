#include "effect/uniform_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

int optionSwitch(float colors) {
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

float heldValue(const Control& control, float stored) {
    if (!(stored == stored)) stored = 0.0f;  // as the registry stores a NaN
    if (control.use == ControlUse::radians && !(stored >= control.min && stored <= control.max))
        return std::isfinite(stored) ? std::remainder(stored, control.max - control.min) : 0.0f;
    return stored < control.holdMin ? control.holdMin : (stored > control.holdMax ? control.holdMax : stored);
}

void holdParameters(float (&parameterValues)[kParameterCount]) {
    for (int i = 0; i < kControlCount; ++i)
        for (int c = 0; c < parameterCount(kControls[i]); ++c) {
            float& v = parameterValues[parameterIndex(i) + c];
            v = heldValue(kControls[i], v);
        }
}

ControlUniforms controlUniforms(const float (&parameterValues)[kParameterCount]) {
    ControlUniforms out{};
    for (int i = 0; i < kControlCount; ++i) {
        const Control& control = kControls[i];
        if (control.uniform == nullptr) continue;
        ControlUniform* u = nullptr;
        for (int k = 0; k < out.count; ++k)
            if (std::strcmp(out.uniform[k].name, control.uniform) == 0) u = &out.uniform[k];
        if (u == nullptr) {
            u = &out.uniform[out.count++];
            u->name = control.uniform;
            u->components = 0;
            u->isInt = control.use == ControlUse::optionSwitch;
            u->toPixels = control.toPixels;
        }
        const float* stored = &parameterValues[parameterIndex(i)];
        const int channels = parameterCount(control);
        for (int c = 0; c < channels; ++c) {
            float v = stored[c];
            if (control.use == ControlUse::radians) v = angleRadians(v);
            if (control.use == ControlUse::optionSwitch) v = static_cast<float>(optionSwitch(v));
            u->value[control.component + c] = v;
        }
        if (control.component + channels > u->components) u->components = control.component + channels;
    }
    return out;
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

namespace {
// No side of the grid has more texels than this: the grid of an output too
// big for it gets coarser instead (no framebuffer is that big anyway), and
// absurd host viewports do not ask drivers for textures they fail on.
constexpr long long kMaxCausticTexels = 2048;

// Texels along a side of `pixels` pixels: one on every step-th pixel and one
// beyond either end.
long long causticTexels(long long pixels, long long step) { return (pixels - 1 + step - 1) / step + 3; }
}  // namespace

CausticGrid causticGrid(int outputWidth, int outputHeight, float patternSize) {
    const long long w = std::max(outputWidth, 1), h = std::max(outputHeight, 1);
    // The waves run at 6 / patternSize radians per output height, so a
    // pixel is 6 / (patternSize * height) radians: step pixels stay within
    // 0.02 radians up to step = patternSize * height / 300.
    const double perStep = static_cast<double>(patternSize) * static_cast<double>(h) / 300.0;
    long long step = perStep >= 8.0 ? 8 : perStep >= 1.0 ? static_cast<long long>(perStep) : 1;
    const long long longest = std::max(w, h);
    if (causticTexels(longest, step) > kMaxCausticTexels) step = (longest - 1 + kMaxCausticTexels - 4) / (kMaxCausticTexels - 3);
    CausticGrid g{};
    g.step = static_cast<int>(step);
    g.width = static_cast<int>(causticTexels(w, step));
    g.height = static_cast<int>(causticTexels(h, step));
    // Pixel centre X (= uv * size) is texel (X - 0.5) / step + 1, whose
    // centre lies half a texel further in texture space.
    const long long sizes[2] = {w, h};
    const int texels[2] = {g.width, g.height};
    for (int axis = 0; axis < 2; ++axis) {
        g.uvScale[axis] =
            static_cast<float>(static_cast<double>(sizes[axis]) / (static_cast<double>(step) * texels[axis]));
        g.uvOffset[axis] = static_cast<float>((1.5 - 0.5 / static_cast<double>(step)) / texels[axis]);
    }
    return g;
}

}  // namespace lumivex
