// What a host waits for when it adds the effect, re-creates it, or the user
// switches looks: single frames, each timed to its end.
#pragma once

#include <string>
#include <vector>

#include "bench_host.h"

namespace bench {

struct StartCosts {
    double coldSeconds = 0.0;       // the process's first instance: instantiate + first frame
    double secondSeconds = 0.0;     // another instance made while the first lives, in its context
    double recreatedSeconds = 0.0;  // the first again after deinstantiating it
    // A look not shown before in the instance: its first frame minus its
    // steady frame, the worst look.
    std::vector<double> newLookExtra;  // by look; look 0 was shown at the start
    double newLookExtraSeconds = 0.0;  // the worst look's
    int newLookWorst = 0;
    // A look shown before: its first frame after a switch over its steady
    // frame, the worst look.
    double shownLookRatio = 0.0;   // the worst look's
    int shownLookWorst = 0;
    double shownLookMedian = 0.0;  // the median over the looks
};

// Call before any other instance is made at this size: the first instance
// is the cold one.
bool measureStartCosts(BenchHost& host, int width, int height, StartCosts& out, std::string& error);

}  // namespace bench
