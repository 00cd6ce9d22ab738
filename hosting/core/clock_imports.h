// Which of a module's imported functions read a monotonic clock, and the
// times a host-driven clock shows. A module that animates on its own clock
// measures the time between two frames itself; a host that renders to a
// file instead of a screen wants that time to be exactly one frame, however
// long the frame took to draw. module_clock.h swaps those imports for a
// clock the host advances; this part needs no loaded module.
#pragma once

#include <cstdint>
#include <string>

namespace hosting {

// The monotonic-clock functions a module may import: the C++ library's
// steady clock (both ABIs) and the POSIX clock_gettime family. Names as
// they stand in the dynamic symbol table (mangled for C++).
enum class ClockImport { None, SteadyNow, ClockGettime };
ClockImport classifyClockImport(const std::string& symbol);

// Whether a clock_gettime clock id counts time that never goes back and
// does not jump with the wall clock (CLOCK_MONOTONIC, _RAW, _COARSE,
// CLOCK_BOOTTIME). The others (the wall clock, CPU-time clocks) stay the
// system's own.
bool isMonotonicClockId(long clockId);

// The reading of a driven clock after `frames` frames of rate num/den
// frames a second, from `startNs`, rounded to the nearest nanosecond.
// Counted from the frame number, not summed step by step, so a long clip
// never drifts from its rate.
int64_t drivenClockAt(int64_t startNs, int64_t frames, int64_t rateNum, int64_t rateDen);

}  // namespace hosting
