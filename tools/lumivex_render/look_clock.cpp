#include "lumivex_render/look_clock.h"

#include <cstdio>

#include "lumivex_render/time_plan.h"

namespace renderer {

bool renderAtLookTime(EffectSession& session, const ParamInfo* speed, double lookTime, ProgressLine& progress,
                      double& frameStart, std::string& error) {
    if (!speed && lookTime > 0.0) {
        error = "--time needs the plugin's \"Speed\" parameter, and this plugin has none";
        return false;
    }
    const std::vector<float> speeds = planLookTime(lookTime, speed ? speed->max : 0.0f);
    double lastReturn = 0.0;
    for (size_t i = 0; i < speeds.size(); ++i) {
        const bool kept = i + 1 == speeds.size();
        if (speed) session.setFloat(speed->index, speeds[i]);
        if (i > 0) {
            // At least the longest step since the plugin last read its clock
            // (it did so before the previous call returned): on a driven
            // clock a jump, else a wait.
            if (session.clockDriven())
                ffglhost::ModuleClock::set(ffglhost::ModuleClock::now() + int64_t(kStepWait * 1e9));
            else
                sleepUntil(lastReturn + kStepWait);
            char text[96];
            std::snprintf(text, sizeof(text), "moving the look to %.2f s: frame %zu of %zu", lookTime, i + 1,
                          speeds.size());
            progress.update(text);
        }
        frameStart = hostSeconds();
        if (!(kept ? session.renderFrame(error) : session.renderScratchFrame(error))) return false;
        lastReturn = hostSeconds();
    }
    return true;
}

}  // namespace renderer
