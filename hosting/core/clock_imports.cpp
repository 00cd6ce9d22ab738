#include "hosting/core/clock_imports.h"

namespace hosting {

ClockImport classifyClockImport(const std::string& symbol) {
    // The version suffix of a versioned name ("clock_gettime@GLIBC_2.17")
    // does not change what the function is.
    const std::string name = symbol.substr(0, symbol.find('@'));
    if (name == "_ZNSt6chrono3_V212steady_clock3nowEv" || name == "_ZNSt6chrono12steady_clock3nowEv")
        return ClockImport::SteadyNow;
    if (name == "clock_gettime" || name == "__clock_gettime" || name == "__clock_gettime64")
        return ClockImport::ClockGettime;
    return ClockImport::None;
}

bool isMonotonicClockId(long clockId) {
    // Linux's numbers: CLOCK_MONOTONIC 1, CLOCK_MONOTONIC_RAW 4,
    // CLOCK_MONOTONIC_COARSE 6, CLOCK_BOOTTIME 7.
    return clockId == 1 || clockId == 4 || clockId == 6 || clockId == 7;
}

int64_t drivenClockAt(int64_t startNs, int64_t frames, int64_t rateNum, int64_t rateDen) {
    if (rateNum <= 0 || rateDen <= 0 || frames <= 0) return startNs;
    // frames x den / num seconds, in nanoseconds, rounded half up; split so
    // that hours of frames at any rate stay inside 64 bits.
    const int64_t whole = frames / rateNum, rest = frames % rateNum;
    const int64_t ns = whole * rateDen * 1000000000 + (rest * rateDen * 1000000000 + rateNum / 2) / rateNum;
    return startNs + ns;
}

}  // namespace hosting
