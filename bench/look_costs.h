// Cost of every look next to the copy floor at one output size.
#pragma once

#include <string>
#include <vector>

#include "bench_host.h"
#include "copy_pass.h"

namespace bench {

// One look's rounds: each round times the look's frames and, right after,
// the copy's, so each round's ratio compares runs made moments apart.
struct LookCost {
    std::vector<double> effectMs, copyMs, ratios;  // one per round
    double medianEffectMs() const;
    double medianRatio() const;
    double lowestRatio() const;
    double highestRatio() const;
};

// One entry per look, by index; looks not in `looks` stay empty. Effect and
// copy runs alternate look by look and round by round, so a machine whose
// speed drifts (shared, throttled) moves both figures together.
std::vector<LookCost> measureLookCosts(BenchHost& host, const CopyPass& copy, const std::vector<int>& looks,
                                       int width, int height, int rounds, double secondsPerRun, std::string& error);

// The median of a list (the upper one of an even count); 0 when empty.
double medianOf(std::vector<double> values);

}  // namespace bench
