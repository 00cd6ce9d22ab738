// The plugin's look time, as the renderer steers it: a still at look time T
// and clip frames that move the looks at their real speed.
//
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

#include <string>
#include <vector>

#include "fx/frame_step.h"
#include "media/progress.h"
#include "session/effect_session.h"

namespace renderer {

using fx::kFirstFrameStep;
using fx::kLongestFrameStep;
constexpr double kStepWait = 0.26;  // host wait that surely makes a longest step

// The Speed of each frame, first frame first; the last frame shows time T.
std::vector<float> planLookTime(double lookTime, float maxSpeed);

// The look time the plugin reaches with `speeds`, computed as the plugin
// does (each step x Speed in single precision, summed in double).
double lookTimeAfter(const std::vector<float>& speeds);

// Puts the plugin's look time at T before the frame that is kept: runs the
// frames of planLookTime (above) with steps made exact, the early
// ones as cheap scratch frames, the last one at full size into the output
// framebuffer. On a driven clock (EffectSession::driveClock) a step is a
// jump of the clock and costs nothing; otherwise it is a real wait.
// `speed` is the plugin's "Speed" parameter (null when it has none: then
// only T = 0 can be drawn). `frameStart` gets the clock reading taken just
// before the kept frame went to the plugin.
bool renderAtLookTime(session::EffectSession& session, const session::ParamInfo* speed, double lookTime,
                      media::ProgressLine& progress, double& frameStart, std::string& error);

// Pacing of clip frames. The plugin moves its looks by the real time
// between two frames (its own monotonic clock) x "Speed", so a clip shows
// them at their real speed only if the frames reach the plugin 1/fps
// apart. The pacer holds each frame back until 1/fps after the previous
// one; a frame that comes later anyway (decoding, drawing and encoding took
// longer, as on a software GL driver) gets Speed scaled down by
// (1/fps) / its real step, so it too moves the look by exactly Speed/fps.
// The plugin limits a step to 0.25 s, which the scaling takes into account.
class FramePacer {
public:
    FramePacer(double fps, float speed, float maxSpeed) : fps(fps), speed(speed), maxSpeed(maxSpeed) {}

    // Earliest clock reading (seconds) at which the next frame may go to the
    // plugin, given when the previous one went.
    double earliestStart(double previousStart) const { return previousStart + 1.0 / fps; }

    // Speed for a frame that goes `elapsed` seconds after the previous one.
    float speedFor(double elapsed) const;

    // The musical bar phase at output time `seconds`, starting from `phase0`.
    static double barPhaseAt(double phase0, double bpm, double seconds);

private:
    double fps;
    float speed;
    float maxSpeed;
};

}  // namespace renderer
