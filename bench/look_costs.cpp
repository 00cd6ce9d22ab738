/*
 * Times each requested look against the plain copy on the same target, and reduces the rounds to
 * medians and extremes. A failed target or frame gives an empty result with `error` set.
 */
#include "look_costs.h"

#include <algorithm>

#include "timing.h"

namespace bench {

namespace {
constexpr unsigned kLookParameter = 0;
constexpr int kWarmFrames = 3;  // the first frame of a look builds its program
}  // namespace

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Takes the list by value, so sorting leaves the caller's round order alone. For {1, 2, 3, 4}
    // index 2 gives 3.
    return values[values.size() / 2];
}

double LookCost::medianEffectMs() const { return medianOf(effectMs); }
double LookCost::medianRatio() const { return medianOf(ratios); }
double LookCost::lowestRatio() const { return ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end()); }
double LookCost::highestRatio() const {
    return ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end());
}

std::vector<LookCost> measureLookCosts(BenchHost& host, const CopyPass& copy, const std::vector<int>& looks,
                                       int width, int height, int rounds, double secondsPerRun, std::string& error) {
    SizedTarget* t = host.target(width, height, error);
    if (!t) return {};
    const int lookCount = static_cast<int>(host.lookNames().size());
    std::vector<LookCost> costs(lookCount);
    bool ok = true;
    auto effectFrame = [&] {
        host.bind(*t);
        // processFrame stands first so that frames still run after a failure, while `ok` stays
        // false once one has failed.
        ok = host.processFrame(*t) && ok;
    };
    auto copyFrame = [&] { copy.draw(t->input.Handle, t->framebuffer.fbo, t->width, t->height); };
    for (int round = 0; round < rounds; ++round) {
        for (int look : looks) {
            // Indexes outside the plugin's list are skipped. A look listed twice gets two samples
            // per round.
            if (look < 0 || look >= lookCount) continue;
            host.setParameter(*t, kLookParameter, static_cast<float>(look));
            for (int i = 0; i < kWarmFrames; ++i) effectFrame();
            const double e = msPerFrame(effectFrame, secondsPerRun);
            const double c = msPerFrame(copyFrame, secondsPerRun);
            LookCost& cost = costs[look];
            cost.effectMs.push_back(e);
            cost.copyMs.push_back(c);
            cost.ratios.push_back(c > 0.0 ? e / c : 0.0);
        }
    }
    // The target is cached in the host, so later users would otherwise inherit the last look.
    host.setParameter(*t, kLookParameter, 0.0f);
    if (!ok) {
        error = "the plugin failed a frame";
        return {};
    }
    return costs;
}

}  // namespace bench
