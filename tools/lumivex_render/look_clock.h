// Puts the plugin's look time at T before the frame that is kept: runs the
// frames of planLookTime (see time_plan.h) with steps made exact, the early
// ones as cheap scratch frames, the last one at full size into the output
// framebuffer. On a driven clock (EffectSession::driveClock) a step is a
// jump of the clock and costs nothing; otherwise it is a real wait.
#pragma once

#include <string>

#include "lumivex_render/effect_session.h"
#include "lumivex_render/progress_line.h"

namespace renderer {

// `speed` is the plugin's "Speed" parameter (null when it has none: then
// only T = 0 can be drawn). `frameStart` gets the clock reading taken just
// before the kept frame went to the plugin.
bool renderAtLookTime(EffectSession& session, const ParamInfo* speed, double lookTime, ProgressLine& progress,
                      double& frameStart, std::string& error);

}  // namespace renderer
