// The figures under the effect: frames per second over the last second,
// and the effect's GPU time per frame, smoothed so they can be read.
#pragma once

#include <deque>

namespace live {

class FrameStats {
public:
    // A frame shown at `seconds`.
    void frameAt(double seconds);
    double fps() const;
    // One frame's GPU time of the effect, in milliseconds.
    void gpuTime(double milliseconds);
    // Smoothed; negative until a time came.
    double gpuMilliseconds() const { return gpu; }

private:
    std::deque<double> times;  // frames of the last second or so
    double gpu = -1.0;
};

}  // namespace live
