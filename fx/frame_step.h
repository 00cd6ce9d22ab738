// How far one frame moves the looks: the seconds since the previous frame
// on our own monotonic clock, held to 0 .. kLongestFrameStep so that a host
// that stalls (a dropped frame, a file dialog, a debugger) does not make
// the looks jump; the very first frame has no previous one and moves them
// by a 60 Hz frame. Plain numbers on purpose: the renderer plans its look
// times from these same constants.
#pragma once

namespace fx {

constexpr float kFirstFrameStep = 1.0f / 60.0f;
constexpr float kLongestFrameStep = 0.25f;

// `previous` < 0: there was no previous frame.
inline float frameStep(double now, double previous) {
    if (previous < 0.0) return kFirstFrameStep;
    float step = static_cast<float>(now - previous);
    if (step < 0.0f) step = 0.0f;
    if (step > kLongestFrameStep) step = kLongestFrameStep;
    return step;
}

}  // namespace fx
