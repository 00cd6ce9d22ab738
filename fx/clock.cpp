#include <chrono>

#include "fx/fx_plugin.h"

namespace fx {

double monotonicSeconds() {
    using Clock = std::chrono::steady_clock;
    // A function-local static is initialised exactly once, also when two
    // threads reach it first at the same time.
    static const Clock::time_point base = Clock::now();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - base).count();
    return static_cast<double>(ns) * 1e-9;
}

}  // namespace fx
