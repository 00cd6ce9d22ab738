#include "counters/allocation_counter.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <map>
#include <new>

#include "counters/allocation_hooks.h"

namespace {

// Only the thread that opened the window counts: the GL driver's own
// worker threads allocate on their own schedule.
thread_local bool counting = false;
thread_local bool insideNew = false;  // operator new noted it already
thread_local uint64_t allocations = 0;
constexpr size_t kTraced = 256;
thread_local void* callers[kTraced];

// operator new asks malloc for the block: where malloc is interposed (the
// benchmark), that one allocation must not count twice.
void* newBlock(size_t size, void* caller, bool nothrow) {
    counters::detail::noteAllocation(caller);
    insideNew = true;
    void* p = std::malloc(size ? size : 1);
    insideNew = false;
    if (!p && !nothrow) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace counters {

namespace detail {
void noteAllocation(void* caller) {
    if (!counting || insideNew) return;
    if (allocations < kTraced) callers[allocations] = caller;
    ++allocations;
}
}  // namespace detail

void startCountingAllocations() {
    allocations = 0;
    counting = true;
}

uint64_t allocationsCounted() { return allocations; }

uint64_t stopCountingAllocations() {
    counting = false;
    return allocations;
}

std::vector<std::pair<std::string, uint64_t>> allocationCallers() {
    std::map<std::string, uint64_t> byModule;
    for (uint64_t i = 0; i < allocations && i < kTraced; ++i) {
        Dl_info info{};
        const std::string module = dladdr(callers[i], &info) && info.dli_fname ? info.dli_fname : "?";
        ++byModule[module.substr(module.find_last_of('/') + 1)];
    }
    return {byModule.begin(), byModule.end()};
}

}  // namespace counters

// Every non-aligned form is replaced, so that each block is freed by the
// allocator that made it (sanitizers check that pairing); the aligned forms
// keep the runtime's own definitions as a pair. Exported, so that a plugin
// module's operator new is this one and its allocations are blamed on it.
#define LUMIVEX_NEW_EXPORT __attribute__((visibility("default")))

LUMIVEX_NEW_EXPORT void* operator new(size_t size) { return newBlock(size, __builtin_return_address(0), false); }
LUMIVEX_NEW_EXPORT void* operator new[](size_t size) { return newBlock(size, __builtin_return_address(0), false); }
LUMIVEX_NEW_EXPORT void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return newBlock(size, __builtin_return_address(0), true);
}
LUMIVEX_NEW_EXPORT void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return newBlock(size, __builtin_return_address(0), true);
}
LUMIVEX_NEW_EXPORT void operator delete(void* p) noexcept { std::free(p); }
LUMIVEX_NEW_EXPORT void operator delete[](void* p) noexcept { std::free(p); }
LUMIVEX_NEW_EXPORT void operator delete(void* p, size_t) noexcept { std::free(p); }
LUMIVEX_NEW_EXPORT void operator delete[](void* p, size_t) noexcept { std::free(p); }
LUMIVEX_NEW_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
LUMIVEX_NEW_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
