// GPU time of each pass of a frame, from timer queries put around every draw
// the plugin makes (the executable's glDrawArrays tells us of each one): the
// module's own frame never queries anything.
#pragma once

#include <string>
#include <vector>

#include "bench_host.h"
#include "copy_pass.h"

namespace bench {

struct PassTime {
    std::string name;       // "analysis", "blur x" ... "final"
    int width = 0, height = 0;  // the pass's viewport: pixels shaded
    double ms = 0.0;        // timer query, median over the frames measured
    double wallMs = 0.0;    // glFinish to glFinish around the draw alone, median
};

struct FramePasses {
    std::vector<PassTime> passes;
    double copyMs = 0.0;      // the copy pass's draw, timed the same way
    double copyWallMs = 0.0;
    double sumMs() const;
    double sumWallMs() const;
};

// Times `frames` frames of the target's instance at its current look, each
// draw in its own GL_TIME_ELAPSED query and between two glFinish calls (a
// CPU driver's queries time its rasterizer threads' share of a draw, which
// can miss the draw's bulk; the wall clock around a finished draw does not),
// and the copy pass's draw likewise.
// Empty when the driver has no timer queries.
FramePasses measurePassTimes(BenchHost& host, const CopyPass& copy, SizedTarget& target, int frames);

}  // namespace bench
