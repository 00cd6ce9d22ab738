/*
 * Works out the Speed that keeps a late clip frame's look movement at Speed/fps, and the bar phase
 * for an output time.
 */
#include "lumivex_render/frame_pacer.h"

#include <algorithm>
#include <cmath>

#include "lumivex_render/time_plan.h"

namespace renderer {

float FramePacer::speedFor(double elapsed) const {
    const double step = std::min<double>(std::max(elapsed, 1.0 / fps), kLongestStep);
    const double s = double(speed) / fps / step;
    return float(std::clamp(s, 0.0, double(maxSpeed)));
}

double FramePacer::barPhaseAt(double phase0, double bpm, double seconds) {
    // A bar is four beats.
    const double p = phase0 + seconds * bpm / 240.0;
    // Subtracting the floor keeps the phase in 0 up to 1.
    return p - std::floor(p);
}

}  // namespace renderer
