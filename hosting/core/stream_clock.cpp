#include "hosting/core/stream_clock.h"

#include <algorithm>

#include "hosting/core/look_time.h"
#include "hosting/core/module_clock.h"

namespace hosting {
namespace {

constexpr int64_t kStepWaitNs = int64_t(kStepWait * 1e9);
// Behind by less than this much look time is following, not catching up:
// the module's single-precision steps drift from the stream by far less.
constexpr double kBehindNoticed = 0.01;

}  // namespace

void StreamClock::plan(int64_t streamNs, std::vector<ClockStep>& steps) {
    steps.clear();
    if (!started) {
        if (!originKnown) firstStreamNs = originAtZero ? 0 : streamNs;
        originKnown = true;
        const double lookThen = startLook + double(userSpeed) * double(streamNs - firstStreamNs) * 1e-9;
        const std::vector<float> speeds = planLookTime(lookThen, maxSpeed);
        int64_t reading = kDrivenClockStart;
        for (size_t i = 0; i < speeds.size(); ++i) {
            if (i > 0) reading += kStepWaitNs;
            steps.push_back({reading, speeds[i], i + 1 == speeds.size()});
        }
        started = true;
        lastStreamNs = streamNs;
        lastReading = reading;
        readingOffset = reading - streamNs;
        lookNow = lookTimeAfter(speeds);
        // The plan reaches its look to within a microsecond; the rule's
        // target from here on is the stream's.
        return;
    }
    const int64_t reading = streamNs + readingOffset;
    const double dt = double(std::max<int64_t>(streamNs - lastStreamNs, 0)) * 1e-9;
    const double target = startLook + double(userSpeed) * double(streamNs - firstStreamNs) * 1e-9;
    lastStreamNs = streamNs;
    const float step = std::min(float(double(reading - lastReading) * 1e-9), kLongestFrameStep);
    const double natural = double(step * userSpeed);
    double need = target - lookNow;
    if (maxSpeed <= 0.0f || (dt <= double(kLongestFrameStep) && need - natural < kBehindNoticed)) {
        // Following the stream: the look moves at the user's rate.
        steps.push_back({reading, userSpeed, true});
        lastReading = reading;
        lookNow += double(step * userSpeed);
        return;
    }
    // Catching up: scratch frames of the longest step while one frame
    // cannot reach the target, each a jump of the clock ahead of the stream.
    const double mostPerFrame = double(kLongestFrameStep * maxSpeed);
    int64_t at = lastReading;
    for (int i = 0; i < kMostScratchFrames && need - double(step * maxSpeed) > 1e-6; ++i) {
        const float s = float(std::min(need / double(kLongestFrameStep), double(maxSpeed)));
        at += kStepWaitNs;
        readingOffset += kStepWaitNs;
        steps.push_back({at, s, false});
        const double moved = double(kLongestFrameStep * s);
        lookNow += moved;
        need -= moved;
        if (moved < mostPerFrame * 1e-3) break;
    }
    const int64_t kept = streamNs + readingOffset;
    const float keptStep = std::min(float(double(kept - at) * 1e-9), kLongestFrameStep);
    const float s = keptStep > 0.0f ? float(std::clamp(need / double(keptStep), 0.0, double(maxSpeed))) : 0.0f;
    steps.push_back({kept, s, true});
    lastReading = kept;
    lookNow += double(keptStep * s);
}

}  // namespace hosting
