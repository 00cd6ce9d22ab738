// The host's beat: a tempo and a bar phase that runs on with time (four
// beats to the bar), sent to the module every frame as FF_SET_BEATINFO.
// A new tempo carries on from the phase the bar is at, so the beat never
// jumps when the tempo is changed.
#pragma once

namespace live {

constexpr int kBeatsPerBar = 4;
constexpr double kMinBpm = 20.0, kMaxBpm = 300.0;

class BeatClock {
public:
    explicit BeatClock(double bpm = 120.0) : tempo(bpm) {}

    double bpm() const { return tempo; }
    // 0 <= phase < 1 through the bar at time `seconds`.
    double barPhase(double seconds) const;
    // The tempo from `seconds` on (held to kMinBpm .. kMaxBpm).
    void setBpm(double bpm, double seconds);
    // The bar is at `phase` at time `seconds`, with this tempo from then on.
    void align(double seconds, double phase, double bpm);

private:
    double tempo;
    double anchorTime = 0.0, anchorPhase = 0.0;
};

}  // namespace live
