/*
 * Plans the speeds that bring a module to a look time, computes the time such a plan reaches, and
 * derives a bar phase from a tempo.
 */
#include "hosting/core/look_time.h"

#include <algorithm>
#include <cmath>

namespace hosting {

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
        // For look time 1 at maximum 4, the first frame reaches 4/60 = 0.067, and the 0.933 left
        // needs speed 3.73.
        const float s = float(std::min<double>((lookTime - reached) / kLongestFrameStep, maxSpeed));
        speeds.push_back(s);
        reached += double(kLongestFrameStep * s);
    }
    return speeds;
}

double lookTimeAfter(const std::vector<float>& speeds) {
    double t = 0.0;
    for (size_t i = 0; i < speeds.size(); ++i) t += double((i == 0 ? kFirstFrameStep : kLongestFrameStep) * speeds[i]);
    return t;
}

double barPhaseAt(double phase0, double bpm, double seconds) {
    // 240 is 60 seconds times four beats: at 120 bpm, 3 s from phase 0 is 1.5 bars, phase 0.5.
    // Floor also wraps negatives: -0.25 becomes 0.75.
    const double p = phase0 + seconds * bpm / 240.0;
    return p - std::floor(p);
}

}  // namespace hosting
