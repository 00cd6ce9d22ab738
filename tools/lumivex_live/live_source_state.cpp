/*
 * Derives both waiting times from plain numbers, keeping no state.
 */
#include "lumivex_live/live_source_state.h"

#include <algorithm>

namespace live {

double silenceLimit(double fps) {
    // Written as a negation so that NaN also takes this path.
    if (!(fps > 0.0)) return 2.0;
    return std::clamp(30.0 / fps, 1.0, 10.0);
}

double reconnectDelay(int attempt) {
    if (attempt <= 0) return 0.0;
    // Attempts 1 to 4 give 0.25, 0.5, 1 and 2 seconds; capping the shift keeps large counts from
    // overflowing.
    return std::min(0.25 * double(1 << std::min(attempt - 1, 8)), 2.0);
}

}  // namespace live
