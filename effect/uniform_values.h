// How the effect's controls, clock and beat become the final stage's uniform
// values. Plain functions, no GL: the pipeline uploads exactly what these return.
#pragma once

#include "effect/controls.h"

namespace lumivex {

// "Look" → an index into the look list, halves rounded away from zero; values
// beyond either end choose that end (NaN the first look).
int lookIndex(float look);
// An option list's value → 1 when it rounds to the second option ("Custom" of
// "Colors"), else 0.
int optionSwitch(float value);
// exp(-5 × beat phase) while the toggle is on, else 0.
float beatFlash(float flashOnBeat, float beatPhase);
// Degrees to radians, multiply first, then divide, in single precision.
float angleRadians(float degrees);
// The animation clock after one drawn frame, and its wrapped value for uTime.
double advanceAnimationClock(double clock, float frameTimeStep, float speed);
float wrappedTime(double clock);

// A uniform of the final stage that controls feed: up to three float
// components, or an int; `toPixels` when every pixel reads it too.
struct ControlUniform {
    const char* name;
    int components;
    bool isInt;
    bool toPixels;
    float value[3];
};

// The uniforms the controls feed, one per name, in the order of the control
// table: what the pipeline uploads every frame.
struct ControlUniforms {
    ControlUniform uniform[kControlCount];
    int count;
};

// From the held value of every host parameter, by its index.
ControlUniforms controlUniforms(const float (&parameterValues)[kParameterCount]);

// A stored value held where it would break a stage's arithmetic (the
// control's holdMin .. holdMax, NaN as 0, a "radians" control wrapped into
// its range); values in the control's range come back bit for bit.
float heldValue(const Control& control, float stored);
// heldValue on every host parameter, by its index.
void holdParameters(float (&parameterValues)[kParameterCount]);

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

// The grid "Underwater" works its caustic waves out on, a `step` pixels
// apart: close enough that the waves, linearly filtered between grid
// points, stay within a fraction of a level of what each pixel would work
// out (0.02 pattern radians at most), and exactly on the pixels' centres at
// step 1. Texel i lies on pixel (i - 1) * step, and the grid reaches a texel
// beyond the frame on every side, so that the filter never runs off it.
struct CausticGrid {
    int step;             // pixels between grid points, 1 .. 8 (more for outputs past 16,000 pixels)
    int width, height;    // texels
    float uvScale[2];     // output uv → grid texture coordinates: scale...
    float uvOffset[2];    // ... and offset
};
CausticGrid causticGrid(int outputWidth, int outputHeight, float patternSize);

}  // namespace lumivex
