/*
 * The phase is computed from an anchor of time, phase and tempo, so nothing needs a per-frame
 * update.
 */
#include "lumivex_live/beat_clock.h"

#include <cmath>

namespace live {
namespace {

double clampBpm(double bpm) { return bpm < kMinBpm ? kMinBpm : bpm > kMaxBpm ? kMaxBpm : bpm; }

}  // namespace

double BeatClock::barPhase(double seconds) const {
    const double bars = anchorPhase + (seconds - anchorTime) * tempo / 60.0 / kBeatsPerBar;
    const double phase = bars - std::floor(bars);
    // For a tiny negative bars the subtraction can round to exactly 1.0, which lies outside the
    // range.
    return phase < 1.0 ? phase : 0.0;
}

void BeatClock::setBpm(double bpm, double seconds) { align(seconds, barPhase(seconds), bpm); }

void BeatClock::align(double seconds, double phase, double bpm) {
    anchorTime = seconds;
    anchorPhase = phase - std::floor(phase);
    tempo = clampBpm(bpm);
}

}  // namespace live
