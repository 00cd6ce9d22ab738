#include "lumivex_live/record_pacer.h"

#include <cmath>

namespace live {

long RecordPacer::framesDue(double seconds) {
    // The clip's frame n shows time n / fps; the first frame is due at once.
    const long shown = seconds < 0.0 ? 1 : long(std::floor(seconds * fps + 1e-9)) + 1;
    const long due = shown > count ? shown - count : 0;
    count += due;
    return due;
}

}  // namespace live
