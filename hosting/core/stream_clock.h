// A module's clock driven from a stream's time, so that a frame t seconds
// into the stream shows the look t x Speed later than the first, however
// fast or slow the host draws, and the same stream gives the same frames
// every run.
//
// The clock a module reads is the driven one of module_clock.h: each call
// into the module is given a reading. A module that reads its clock itself
// sees the stream's steps. A module with a "Speed" parameter (ours) has its
// look moved exactly: the host sends that parameter each frame and keeps
// the user's value as the rate here.
//   - The first frame shows the start look time (0 unless the host asks
//     otherwise) through the plan of look_time.h: small scratch frames,
//     then the kept one.
//   - A later frame up to 0.25 s after the one before moves the look by
//     Speed x its step: one frame, Speed as the user set it.
//   - A longer gap, or a look that fell behind, is caught up exactly: the
//     kept frame's Speed is raised, and scratch frames go before it when
//     one frame cannot reach the target.
//   - A stream that goes back in time (a seek back, a loop) cannot be
//     followed by a look that only moves forwards: restartNeeded() says so,
//     the host starts a new instance and calls restart(), and that
//     instance's first frame is planned to the look of its stream time on
//     the same rule as before (so it equals a run that started there).
// Plain logic, no module: the host carries out the steps.
#pragma once

#include <cstdint>
#include <vector>

namespace hosting {

struct ClockStep {
    int64_t reading = 0;  // the module clock's reading for this call, nanoseconds
    float speed = 0.0f;   // for the module's "Speed" parameter, when it has one
    bool kept = false;    // the frame the host keeps; the others are scratch frames
};

class StreamClock {
public:
    // maxSpeed: the top of the module's "Speed" range; 0 when it has none
    // (its clock is then only driven, never steered).
    explicit StreamClock(float maxSpeed = 0.0f) : maxSpeed(maxSpeed) {}

    // The user's rate of the look (the "Speed" value), from the next frame on.
    void setSpeed(float speed) { userSpeed = speed; }
    // The look time the first frame shows (seconds of look, at any Speed).
    void setStartLook(double seconds) { startLook = seconds; }
    // Where the stream's look starts: at its first frame (a renderer's
    // clip, a pipeline), or at stream time 0 (an editor's workers, each of
    // which draws some of the frames from wherever it is sent: every one
    // of them shows the look of its frame's own time).
    void setOriginAtZero(bool atZero) { originAtZero = atZero; }

    // A new instance for the same stream: its first frame goes to the look
    // the stream's time says.
    void restart() { started = false; }
    // A new stream: the next frame is its first, at the start look.
    void forgetStream() { started = false; originKnown = false; }
    bool restartNeeded(int64_t streamNs) const { return started && streamNs < lastStreamNs; }

    // The calls for the frame at `streamNs` (stream time, nanoseconds),
    // in order; the last one is kept. `steps` is reused between frames.
    void plan(int64_t streamNs, std::vector<ClockStep>& steps);

    // The look time the module has reached, as it computes it.
    double look() const { return lookNow; }

    // Catching up stops after this many scratch frames in one frame (a
    // jump of minutes); the look then goes on from where it got to.
    static constexpr int kMostScratchFrames = 240;

private:
    float maxSpeed;
    float userSpeed = 1.0f;
    double startLook = 0.0;
    bool started = false;
    bool originKnown = false;  // firstStreamNs belongs to this stream
    bool originAtZero = false;
    int64_t firstStreamNs = 0, lastStreamNs = 0;
    int64_t lastReading = 0;
    int64_t readingOffset = 0;  // reading = stream time + offset
    double lookNow = 0.0;
};

}  // namespace hosting
