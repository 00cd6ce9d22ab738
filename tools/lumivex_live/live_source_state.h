// A live source's (a camera's, a stream's) state as its reader thread
// sees it, and the two rules of time it lives by: when it counts as lost,
// and how long to wait before opening it again.
#pragma once

#include <string>

namespace live {

struct LiveSourceState {
    enum class Phase {
        Opening,  // an attempt to open it is under way (a stream that is not there yet waits here)
        Playing,  // opened: frames come (or should)
        Pausing,  // an attempt failed, or the source ended: the next comes at `retryAt`
    } phase = Phase::Opening;
    int attempts = 0;      // attempts that failed since it last played
    std::string problem;   // why the last attempt failed or the source ended; "" none
    double retryAt = 0.0;  // media::hostSeconds()
    long openings = 0;     // times it was opened
};

// How long a live source may give no new frame before it counts as lost:
// thirty of its frames, a second at least (a second for a 30 fps camera),
// two when it does not say its rate, ten at most (a slow time-lapse).
double silenceLimit(double framesPerSecond);

// The pause before attempt `attempt` (1 after the first failure) to open a
// live source again: a quarter of a second, doubling up to two, so a
// missing camera is not asked for hundreds of times a second and one that
// comes back is seen soon. After a source that played: at once.
double reconnectDelay(int attempt);

}  // namespace live
