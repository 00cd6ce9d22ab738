// Where a module that animates on its own monotonic clock has got to, and
// how a host puts it where a stream's time says.
//
// Such a module adds, each frame, (seconds since its previous frame, held
// to 0 .. 0.25; 1/60 on its very first frame) x its "Speed" value. Two of
// those steps are exact and need no timing luck: the first frame's 1/60,
// and any step of 0.25 s or more, which the module cuts to exactly 0.25.
// So a look time T is reached by:
//   frame 1: Speed = T x 60 (at most the Speed maximum), reaching T when
//            T <= max/60;
//   then:    frames at least 0.25 s apart, each with Speed = what is left
//            / 0.25 (at most the maximum), until T is reached.
// Every later frame moves the look by at most 0.25 x max (1 s at Speed 4).
// On a driven clock (module_clock.h) such a step is a jump of the clock.
// T = 0 is one frame at Speed 0.
#pragma once

#include <vector>

#include "fx/frame_step.h"

namespace hosting {

// Our module's own rule for a frame's step, from its own source.
using fx::kFirstFrameStep;
using fx::kLongestFrameStep;
// A jump of the clock that surely makes a longest step.
constexpr double kStepWait = 0.26;

// The Speed of each frame, first frame first; the last frame shows time T.
std::vector<float> planLookTime(double lookTime, float maxSpeed);

// The look time the module reaches with `speeds` as the frames of a plan
// (the first one a first frame, the others longest steps), computed as the
// module does (each step x Speed in single precision, summed in double).
double lookTimeAfter(const std::vector<float>& speeds);

// The musical bar phase at stream time `seconds`, starting from `phase0`
// (a bar is four beats).
double barPhaseAt(double phase0, double bpm, double seconds);

}  // namespace hosting
