/*
 * Keeps the latest tap times for the tempo and a separate count for the place in the bar.
 */
#include "lumivex_live/tap_tempo.h"

#include <cstddef>

#include "lumivex_live/beat_clock.h"

namespace live {

void TapTempo::tap(double seconds) {
    if (!recent.empty() && (seconds - recent.back() > kTapPause || seconds <= recent.back())) {
        recent.clear();
        count = 0;
    }
    recent.push_back(seconds);
    ++count;
    while (recent.size() > std::size_t(kTapsAveraged)) recent.pop_front();
}

double TapTempo::bpm() const {
    if (recent.size() < 2) return 0.0;
    // Taps at 0, 0.5 and 1 s span two beats: 60 * 2 / 1 = 120. Times in a series strictly rise, so
    // the divisor isn't zero.
    return 60.0 * double(recent.size() - 1) / (recent.back() - recent.front());
}

double TapTempo::phaseAtLastTap() const {
    return count > 0 ? double((count - 1) % kBeatsPerBar) / kBeatsPerBar : 0.0;
}

}  // namespace live
