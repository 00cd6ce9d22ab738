// Counting heap allocations made on one thread while a window is open.
// The benchmark executable defines malloc and its relatives (exported, so
// every module binds to them, operator new included, which ends in
// malloc) and forwards them to glibc's own allocator. operator new is
// defined here too, only so that an allocation is blamed on the code that
// asked for it rather than on the C++ runtime.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Counts the allocations of the calling thread from now on.
void startCountingAllocations();
// Stops counting; returns how many there were.
uint64_t stopCountingAllocations();
// The modules that made the counted allocations (the caller of malloc or
// of operator new), with how many each made; the first 256 are traced.
std::vector<std::pair<std::string, uint64_t>> allocationCallers();

}  // namespace bench
