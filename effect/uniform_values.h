// How the effect's controls, clock and beat become the final stage's uniform
// values. Plain functions, no GL: the render uploads exactly what these return.
#pragma once

namespace lumivex {

// The 21 controls as read this frame, in their declared units.
struct LookControls {
    float look = 0.0f;
    float amount = 1.0f;
    float intensity = 1.0f;
    float lightAngle = 0.0f;  // degrees
    float lightHeight = 0.0f;
    float softness = 0.4f;
    float ambient = 1.0f;
    float speed = 1.0f;
    float flashOnBeat = 0.0f;
    float colors = 0.0f;
    float keyColor[3] = {1.0f, 0.6f, 0.3f};
    float fillColor[3] = {0.1f, 0.3f, 0.6f};
    float saturation = 1.0f;
    float contrast = 1.0f;
    float vignette = 1.0f;
    float glow = 1.0f;
    float depth = 1.0f;
    float smooth = 0.5f;
    float patternSize = 1.0f;
    float spotX = 0.5f;
    float spotY = 0.45f;
};

// The controls with every value that would break a stage's arithmetic held
// to one that does not; values inside the controls' ranges come back bit for
// bit. Hosts may store anything a float holds (the registry turns NaN and
// infinities into 0, but FLT_MAX and 1e30 get through), and a divisor of 0, an
// overflow to infinity or a NaN that reaches clamp() gives black or undefined
// pixels on a GPU:
// - Pattern Size is at least kMinPatternSize: the looks divide by it;
// - Softness is at least kMinSoftness, so 1 + wrap, a divisor, stays >= 0.4;
// - Light Angle outside -180..180 is wrapped into it (the same light);
// - Light Height is held to -4..4: past that the light's clamp gives the same;
// - every other value is held to -kFarValue..kFarValue, NaN to 0.
LookControls heldControls(const LookControls& stored);
constexpr float kMinPatternSize = 0.01f;
constexpr float kMinSoftness = -1.0f;
// Far outside every range, and small enough that the final stage's chain of
// gains (light or ambient x colour x saturation x contrast x glow x amount)
// stays below float's limit: an infinity there times a zero factor is NaN.
constexpr float kFarValue = 1e4f;

// Values of the final stage's look uniforms, in upload order.
struct FinalUniforms {
    int preset;
    float amount;
    float time;
    float beatFlash;
    float angle;
    float height;
    float intensity;
    float soft;
    float ambient;
    int custom;
    float keyCol[3];
    float fillCol[3];
    float pattern;
    float shape;
    float contrast;
    float sat;
    float vignette;
    float glow;
    float spot[2];
};

// "Look" → look index 0..23, halves rounded away from zero.
int lookIndex(float look);
// "Colors" → 1 when it rounds to 1 ("Custom"), else 0.
int customColorSwitch(float colors);
// exp(-5 × beat phase) while the toggle is on, else 0.
float beatFlash(float flashOnBeat, float beatPhase);
// Degrees to radians, multiply first, then divide, in single precision.
float angleRadians(float degrees);
// The animation clock after one drawn frame, and its wrapped value for uTime.
double advanceAnimationClock(double clock, float frameTimeStep, float speed);
float wrappedTime(double clock);

// Advances `animationClock` by this frame and returns every look uniform,
// from the controls as heldControls() gives them.
FinalUniforms finalUniforms(const LookControls& controls, float frameTimeStep, float beatPhase,
                            double& animationClock);

// Blur steps in map texels for the fine and the coarse map, from "Smooth".
struct BlurSteps {
    float fine;
    float coarse;
};
BlurSteps blurSteps(float smooth);

// Size of the analysis maps for an output of width × height pixels.
struct MapSize {
    int width;
    int height;
};
MapSize mapSize(int outputWidth, int outputHeight);

}  // namespace lumivex
