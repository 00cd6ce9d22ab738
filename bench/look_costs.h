// Cost of every look next to the copy floor at one output size.
#pragma once

#include <string>
#include <vector>

#include "bench_host.h"
#include "copy_pass.h"

namespace bench {

struct LookCost {
    double effectMs = 0.0;  // best run of the look's frames
    double copyMs = 0.0;    // best run of copy frames next to it
    double ratio() const { return copyMs > 0.0 ? effectMs / copyMs : 0.0; }
};

// One entry per look, by index; looks not in `looks` stay at zero. Effect and
// copy runs alternate look by look and round by round, so a machine whose
// speed drifts (shared, throttled) moves both figures together; each keeps
// its best run.
std::vector<LookCost> measureLookCosts(BenchHost& host, const CopyPass& copy, const std::vector<int>& looks,
                                       int width, int height, int rounds, double secondsPerRun, std::string& error);

}  // namespace bench
