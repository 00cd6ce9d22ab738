#include "start_costs.h"

#include <algorithm>
#include <vector>

#include "timing.h"

namespace bench {

namespace {
constexpr unsigned kLookParameter = 0;
constexpr int kSteadyFrames = 3;  // single frames, best of
constexpr int kSwitchRounds = 3;  // switches to each shown look, best of
}  // namespace

bool measureStartCosts(BenchHost& host, int width, int height, StartCosts& out, std::string& error) {
    SizedTarget* t = host.target(width, height, error, /*withInstance=*/false);
    if (!t) return false;
    bool ok = true;
    auto frame = [&] {
        host.bind(*t);
        ok = host.processFrame(*t) && ok;
    };
    auto startInstance = [&] {
        return timeFinished([&] {
            ok = host.recreateInstance(*t) && ok;
            if (ok) frame();
        });
    };
    out.coldSeconds = startInstance();
    // A second layer of the effect in the same host context.
    FFInstanceID second = nullptr;
    out.secondSeconds = timeFinished([&] {
        host.bind(*t);
        second = host.addInstance(*t);
        ok = second != nullptr && host.processFrameWith(*t, second) && ok;
    });
    if (second) host.removeInstance(second);
    out.recreatedSeconds = startInstance();
    if (!ok) {
        error = "the plugin failed to start";
        return false;
    }

    const int lookCount = static_cast<int>(host.lookNames().size());
    // Every look once, in order, as a user stepping through the list; look 0
    // is already shown.
    std::vector<double> steady(lookCount, 0.0);
    out.newLookExtra.assign(lookCount, 0.0);
    out.newLookExtraSeconds = -1.0;
    for (int look = 0; look < lookCount; ++look) {
        host.setParameter(*t, kLookParameter, static_cast<float>(look));
        const double first = timeFinished(frame);
        double best = first;
        for (int i = 0; i < kSteadyFrames; ++i) best = std::min(best, timeFinished(frame));
        steady[look] = best;
        if (look > 0) out.newLookExtra[look] = first - best;
        if (look > 0 && first - best > out.newLookExtraSeconds) {
            out.newLookExtraSeconds = first - best;
            out.newLookWorst = look;
        }
    }

    // Back to each look from another one: nothing left to build. Its steady
    // frame is measured in the same rounds, right after, as often, so that a
    // machine whose speed drifts moves both figures alike.
    std::vector<double> switched(lookCount, 1e9);
    std::vector<double> steadyAfter(lookCount, 1e9);
    for (int round = 0; round < kSwitchRounds; ++round)
        for (int look = 0; look < lookCount; ++look) {
            host.setParameter(*t, kLookParameter, static_cast<float>((look + 1) % lookCount));
            frame();
            host.setParameter(*t, kLookParameter, static_cast<float>(look));
            switched[look] = std::min(switched[look], timeFinished(frame));
            steadyAfter[look] = std::min(steadyAfter[look], timeFinished(frame));
        }
    out.shownLookRatio = 0.0;
    std::vector<double> ratios;
    for (int look = 0; look < lookCount; ++look) {
        const double ratio = switched[look] / steadyAfter[look];
        ratios.push_back(ratio);
        if (ratio > out.shownLookRatio) {
            out.shownLookRatio = ratio;
            out.shownLookWorst = look;
        }
    }
    std::sort(ratios.begin(), ratios.end());
    out.shownLookMedian = ratios[ratios.size() / 2];
    host.setParameter(*t, kLookParameter, 0.0f);
    if (!ok) error = "the plugin failed a frame";
    return ok;
}

}  // namespace bench
