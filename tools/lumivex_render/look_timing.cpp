/*
 * Plans the Speed values that bring the plugin to a wanted look time, runs those frames, and paces
 * clip frames afterwards. renderAtLookTime takes its list from planLookTime and draws one frame
 * per entry, keeping only the last. FramePacer works separately, from the time elapsed between
 * clip frames.
 */
#include "lumivex_render/look_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "media/timing.h"

namespace renderer {

// With T = 1 and a maximum of 4, the first frame runs at 4 and reaches 0.0667; the remaining
// 0.9333 / 0.25 gives 3.733 for the second. The list is never empty, so there is always a frame to
// keep.
std::vector<float> planLookTime(double lookTime, float maxSpeed) {
    std::vector<float> speeds;
    if (maxSpeed <= 0.0f || lookTime <= 0.0) {
        speeds.push_back(0.0f);
        return speeds;
    }
    const float first = float(std::min<double>(lookTime / kFirstFrameStep, maxSpeed));
    speeds.push_back(first);
    double reached = double(kFirstFrameStep * first);
    // Less than a microsecond of look time left is no visible difference.
    while (lookTime - reached > 1e-6) {
        const float s = float(std::min<double>((lookTime - reached) / kLongestFrameStep, maxSpeed));
        speeds.push_back(s);
        reached += double(kLongestFrameStep * s);
    }
    return speeds;
}

// Only the first entry counts with the short first step, the same sums planLookTime keeps in
// `reached`.
double lookTimeAfter(const std::vector<float>& speeds) {
    double t = 0.0;
    for (size_t i = 0; i < speeds.size(); ++i) t += double((i == 0 ? kFirstFrameStep : kLongestFrameStep) * speeds[i]);
    return t;
}

bool renderAtLookTime(session::EffectSession& session, const session::ParamInfo* speed, double lookTime,
                      media::ProgressLine& progress, double& frameStart, std::string& error) {
    if (!speed && lookTime > 0.0) {
        error = "--time needs the plugin's \"Speed\" parameter, and this plugin has none";
        return false;
    }
    const std::vector<float> speeds = planLookTime(lookTime, speed ? speed->max : 0.0f);
    double lastReturn = 0.0;
    for (size_t i = 0; i < speeds.size(); ++i) {
        const bool kept = i + 1 == speeds.size();
        // Set before the frame is drawn, since the plugin multiplies that frame's step by it.
        // Speed stays at the last planned value on return.
        if (speed) session.setFloat(speed->index, speeds[i]);
        // The first frame needs no wait, because its step is fixed whatever the clock says.
        if (i > 0) {
            // At least the longest step since the plugin last read its clock
            // (it did so before the previous call returned): on a driven
            // clock a jump, else a wait.
            if (session.clockDriven())
                ffglhost::ModuleClock::set(ffglhost::ModuleClock::now() + int64_t(kStepWait * 1e9));
            else
                media::sleepUntil(lastReturn + kStepWait);
            char text[96];
            std::snprintf(text, sizeof(text), "moving the look to %.2f s: frame %zu of %zu", lookTime, i + 1,
                          speeds.size());
            progress.update(text);
        }
        // Overwritten on each pass, so after success it belongs to the kept frame.
        frameStart = media::hostSeconds();
        if (!(kept ? session.renderFrame(error) : session.renderScratchFrame(error))) return false;
        lastReturn = media::hostSeconds();
    }
    return true;
}

// At 25 fps and Speed 1, a frame 0.1 s late in coming gets 0.04 / 0.1 = 0.4; after 1 s the step
// counts as 0.25 and gives 0.16. An early frame counts as 1/fps and is not sped up. fps must be
// above 0.
float FramePacer::speedFor(double elapsed) const {
    const double step = std::min<double>(std::max(elapsed, 1.0 / fps), kLongestFrameStep);
    const double s = double(speed) / fps / step;
    return float(std::clamp(s, 0.0, double(maxSpeed)));
}

// From phase 0.25 at 120 bpm, 3 s add 1.5 bars: 1.75 wraps to 0.75.
double FramePacer::barPhaseAt(double phase0, double bpm, double seconds) {
    // A bar is four beats.
    const double p = phase0 + seconds * bpm / 240.0;
    return p - std::floor(p);
}

}  // namespace renderer
