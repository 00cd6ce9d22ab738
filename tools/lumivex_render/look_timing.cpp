/*
 * Brings the plugin's look to a wanted moment by drawing a planned run of frames, and works out
 * the Speed that keeps a late clip frame on pace. The two share no state: one steers the session,
 * the other is plain arithmetic.
 */
#include "lumivex_render/look_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "media/timing.h"

namespace renderer {

bool renderAtLookTime(session::EffectSession& session, const hosting::ParamInfo* speed, double lookTime,
                      media::ProgressLine& progress, double& frameStart, std::string& error) {
    const bool takesTime = session.description().takesTime;
    if (!speed && !takesTime && lookTime > 0.0) {
        error = "--time needs the plugin's \"Speed\" parameter or the host's time (FF_SET_TIME), and this plugin "
                "takes neither";
        return false;
    }
    if (takesTime) session.setTime(lookTime);
    const std::vector<float> speeds = hosting::planLookTime(lookTime, speed ? speed->max : 0.0f);
    double lastReturn = 0.0;
    for (size_t i = 0; i < speeds.size(); ++i) {
        const bool kept = i + 1 == speeds.size();
        if (speed) session.setFloat(speed->index, speeds[i]);
        if (i > 0) {
            // At least the longest step since the plugin last read its clock
            // (it did so before the previous call returned): on a driven
            // clock a jump, else a wait.
            if (session.clockDriven())
                hosting::ModuleClock::set(hosting::ModuleClock::now() + int64_t(kStepWait * 1e9));
            else
                media::sleepUntil(lastReturn + kStepWait);
            char text[96];
            std::snprintf(text, sizeof(text), "moving the look to %.2f s: frame %zu of %zu", lookTime, i + 1,
                          speeds.size());
            progress.update(text);
        }
        // Overwritten on each pass, so on success the caller is left with the kept frame's
        // reading.
        frameStart = media::hostSeconds();
        if (!(kept ? session.renderFrame(error) : session.renderScratchFrame(error))) return false;
        lastReturn = media::hostSeconds();
    }
    return true;
}

float FramePacer::speedFor(double elapsed) const {
    // The step is held between 1/fps and the plugin's limit. At 25 fps and Speed 1, 0.08 s gives
    // 0.04 / 0.08 = 0.5, and 0.5 s gives 0.04 / 0.25 = 0.16. Below 4 fps the limit wins over 1/fps
    // and Speed rises, up to maxSpeed.
    const double step = std::min<double>(std::max(elapsed, 1.0 / fps), kLongestFrameStep);
    const double s = double(speed) / fps / step;
    return float(std::clamp(s, 0.0, double(maxSpeed)));
}


}  // namespace renderer
