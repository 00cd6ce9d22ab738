// A recording keeps real time at a fixed frame rate while the window draws
// at whatever rate the effect allows: each drawn frame is written as many
// times as the clip's clock has advanced since the last one (0 when the
// window draws faster than the clip's rate).
#pragma once

namespace live {

class RecordPacer {
public:
    explicit RecordPacer(double fps) : fps(fps) {}
    // Copies of the frame drawn `seconds` after the recording started.
    long framesDue(double seconds);
    long written() const { return count; }

private:
    double fps;
    long count = 0;
};

}  // namespace live
