// Tap tempo: taps on the beat give the tempo (the average over the last
// taps) and where the bar is. The first tap of a series is the bar's first
// beat; a pause of more than kTapPause starts a new series.
#pragma once

#include <deque>

namespace live {

constexpr double kTapPause = 2.0;  // seconds: slower than 30 BPM is a new series
constexpr int kTapsAveraged = 8;

class TapTempo {
public:
    void tap(double seconds);
    // Whether the series has two taps or more, so a tempo.
    bool hasTempo() const { return recent.size() >= 2; }
    double bpm() const;
    double lastTap() const { return recent.empty() ? 0.0 : recent.back(); }
    // The bar phase the last tap marks: its beat in the bar (0, 0.25 ...).
    double phaseAtLastTap() const;

private:
    std::deque<double> recent;  // the last taps of the series, oldest first
    long count = 0;             // taps in the series
};

}  // namespace live
