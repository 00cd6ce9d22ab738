// The plugin's look time, as the renderer steers it: a still at look time T
// and clip frames that move the looks at their real speed.
//
// How far a frame moves the looks and how a look time is reached is the
// host core's (hosting/core/look_time.h, stream_clock.h); this part adds
// what only a renderer needs: a still at T with progress lines, and real
// time pacing for a module whose clock cannot be driven.
#pragma once

#include <string>
#include <vector>

#include "hosting/core/look_time.h"
#include "media/progress.h"
#include "session/effect_session.h"

namespace renderer {

using hosting::kLongestFrameStep;
using hosting::kStepWait;

// Puts the plugin's look time at T before the frame that is kept: runs the
// frames of hosting::planLookTime with steps made exact, the early
// ones as cheap scratch frames, the last one at full size into the output
// framebuffer. On a driven clock (EffectSession::driveClock) a step is a
// jump of the clock and costs nothing; otherwise it is a real wait.
// `speed` is the plugin's "Speed" parameter (null when it has none: then
// a plugin that takes the host's time gets T through it, and one that does
// neither can only be drawn at T = 0). `frameStart` gets the clock reading taken just
// before the kept frame went to the plugin.
bool renderAtLookTime(session::EffectSession& session, const hosting::ParamInfo* speed, double lookTime,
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


private:
    double fps;
    float speed;
    float maxSpeed;
};

}  // namespace renderer
