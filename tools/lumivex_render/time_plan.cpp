/*
 * Splits a wanted look time into one Speed per frame, and sums such a list back into a time.
 */
#include "lumivex_render/time_plan.h"

#include <algorithm>

namespace renderer {

std::vector<float> planLookTime(double lookTime, float maxSpeed) {
    std::vector<float> speeds;
    if (maxSpeed <= 0.0f || lookTime <= 0.0) {
        speeds.push_back(0.0f);
        return speeds;
    }
    // For time 1 and maximum 4, the wanted 60 is cut to 4 and reaches 0.067; the 0.933 left then
    // needs one long step at about 3.73.
    const float first = float(std::min<double>(lookTime / kFirstFrameStep, maxSpeed));
    speeds.push_back(first);
    double reached = double(kFirstFrameStep * first);
    // Less than a microsecond of look time left is no visible difference.
    while (lookTime - reached > 1e-6) {
        const float s = float(std::min<double>((lookTime - reached) / kLongestStep, maxSpeed));
        speeds.push_back(s);
        reached += double(kLongestStep * s);
    }
    return speeds;
}

double lookTimeAfter(const std::vector<float>& speeds) {
    double t = 0.0;
    for (size_t i = 0; i < speeds.size(); ++i) t += double((i == 0 ? kFirstFrameStep : kLongestStep) * speeds[i]);
    return t;
}

}  // namespace renderer
