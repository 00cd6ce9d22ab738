// Counting the heap allocations made on one thread while a window is open.
// The counters replace operator new (plain and nothrow, single and array),
// which every executable linking them gets. The benchmark links
// malloc_interposer.cpp as well, so that malloc and its relatives count
// too, from every module; the GL tests do not, which keeps them usable
// under AddressSanitizer (it owns malloc).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/no_copies.h"

namespace counters {

// Counts the allocations of the calling thread from now on.
void startCountingAllocations();
// How many so far, counting on.
uint64_t allocationsCounted();
// Stops counting; returns how many there were.
uint64_t stopCountingAllocations();
// The modules that made the counted allocations (the caller of malloc or
// of operator new), with how many each made; the first 256 are traced.
std::vector<std::pair<std::string, uint64_t>> allocationCallers();

// The window as an object: counts this thread's allocations while it lives.
// Steady-state paths must leave it at 0.
class AllocationCounter : NoCopies {
public:
    AllocationCounter() { startCountingAllocations(); }
    ~AllocationCounter() { stopCountingAllocations(); }

    long count() const { return static_cast<long>(allocationsCounted()); }
};

}  // namespace counters
