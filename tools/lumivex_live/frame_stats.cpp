#include "lumivex_live/frame_stats.h"

namespace live {

void FrameStats::frameAt(double seconds) {
    times.push_back(seconds);
    while (times.size() > 2 && seconds - times.front() > 1.0) times.pop_front();
}

double FrameStats::fps() const {
    if (times.size() < 2 || times.back() <= times.front()) return 0.0;
    return double(times.size() - 1) / (times.back() - times.front());
}

void FrameStats::gpuTime(double milliseconds) {
    // An average over about ten frames: steady enough to read, quick to follow.
    gpu = gpu < 0.0 ? milliseconds : gpu + (milliseconds - gpu) * 0.1;
}

}  // namespace live
