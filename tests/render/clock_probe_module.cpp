// A stand-in module for the driven-clock test: it reads the clocks the way
// an effect does, through its imports, and tells the test what it read.
// plugMain is there because a host finds a module by it; it does nothing.
#include <time.h>

#include <chrono>
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) void* plugMain(unsigned, void*, void*) { return nullptr; }

__attribute__((visibility("default"))) int64_t probeSteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

__attribute__((visibility("default"))) int64_t probeClockGettime(int clockId) {
    timespec ts{};
    if (clock_gettime(clockid_t(clockId), &ts) != 0) return -1;
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}
