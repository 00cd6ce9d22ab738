/*
 * Keeps a short list of strictly rising tap times and works out tempo and bar phase from it on
 * demand.
 */
#include "tap_tempo.h"

#include <cmath>

namespace obsffgl {

bool TapTempo::tap(double seconds) {
    // Times stay strictly rising, so the gap bpm() divides by is above zero.
    if (!taps.empty() && (seconds - taps.back() > kLongestGap || seconds <= taps.back())) taps.clear();
    taps.push_back(seconds);
    if (taps.size() > size_t(kCounted) + 1) taps.erase(taps.begin());
    return taps.size() >= 2;
}

double TapTempo::bpm() const {
    if (taps.size() < 2) return 0.0;
    const double gap = (taps.back() - taps.front()) / double(taps.size() - 1);
    const double b = 60.0 / gap;
    return b < kSlowest ? kSlowest : b > kFastest ? kFastest : b;
}

double TapTempo::phaseAtZero(double bpm) const {
    if (taps.empty()) return 0.0;
    // A bar is four beats: phase(t) = phase0 + t x bpm / 240.
    const double p = -taps.back() * bpm / 240.0;
    // Last tap at 3 s, 120 bpm: -1.5 becomes 0.5.
    return p - std::floor(p);
}

}  // namespace obsffgl
