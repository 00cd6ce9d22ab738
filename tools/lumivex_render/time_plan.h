// How a host that only has plugMain puts the plugin's look time where it
// wants it. The plugin animates on its own monotonic clock: each frame it
// adds (seconds since its previous frame, held to 0 .. 0.25; 1/60 on its
// very first frame) x "Speed". Two of those steps are exact and need no
// timing luck: the first frame's 1/60, and any step of 0.25 s or more,
// which the plugin cuts to exactly 0.25. So:
//   frame 1: Speed = T x 60 (at most the Speed maximum), reaching T when
//            T <= max/60;
//   then:    frames at least 0.25 s apart, each with Speed = what is left
//            / 0.25 (at most the maximum), until T is reached.
// Every later frame moves the look by at most 0.25 x max (1 s at Speed 4):
// on a driven clock (module_clock.h) such a step is a jump of the clock and
// costs one small frame; on real time it costs a wait, about T / max
// seconds in all. T = 0 is one frame at Speed 0.
#pragma once

#include <vector>

namespace renderer {

constexpr float kFirstFrameStep = 1.0f / 60.0f;  // the plugin's step on its first frame
constexpr float kLongestStep = 0.25f;            // the plugin's longest step
constexpr double kStepWait = 0.26;               // host wait that surely makes a longest step

// The Speed of each frame, first frame first; the last frame shows time T.
std::vector<float> planLookTime(double lookTime, float maxSpeed);

// The look time the plugin reaches with `speeds`, computed as the plugin
// does (each step x Speed in single precision, summed in double).
double lookTimeAfter(const std::vector<float>& speeds);

}  // namespace renderer
