// The beat from taps on a button: the tempo from the gaps between the last
// taps, and the bar placed so that the last tap falls on its first beat.
// Plain logic; times are seconds of the stream's clock.
#pragma once

#include <vector>

namespace obsffgl {

class TapTempo {
public:
    // A tap at `seconds`. A gap of more than kLongestGap starts a new count.
    // True when there are taps enough for a tempo (two).
    bool tap(double seconds);
    // Beats per minute from the last taps (at most kCounted gaps), held to
    // kSlowest .. kFastest.
    double bpm() const;
    // The bar phase at stream time 0 that puts the last tap on a bar's
    // start at `bpm` (0 before any tap).
    double phaseAtZero(double bpm) const;

    static constexpr double kLongestGap = 2.0;
    static constexpr int kCounted = 8;
    static constexpr double kSlowest = 30.0, kFastest = 300.0;

private:
    std::vector<double> taps;
};

}  // namespace obsffgl
