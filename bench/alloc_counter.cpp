/*
 * Replaces the process's malloc family and the unaligned forms of operator new and delete, so that
 * one thread's requests between start and stop are counted and their call sites recorded. The
 * allocating replacements note the request first, then pass it to glibc's own allocator, so failed
 * requests count too. The state is thread-local: start, stop and the per-module tally belong on
 * one thread, and the tally reads what the last window left.
 */
#include "alloc_counter.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <new>

extern "C" {
// glibc's internal entry points. Calling plain malloc from the replacements below would re-enter
// them without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

// Only the thread that opened the window counts: the GL driver's own
// worker threads allocate on their own schedule.
thread_local bool counting = false;
thread_local bool insideNew = false;  // operator new noted it already
thread_local uint64_t allocations = 0;
constexpr size_t kTraced = 256;
thread_local void* callers[kTraced];

inline void noteCaller(void* caller) {
    if (!counting || insideNew) return;
    // Past kTraced only the count grows: 300 requests give allocations == 300 but 256 recorded
    // callers.
    if (allocations < kTraced) callers[allocations] = caller;
    ++allocations;
}

// A macro, because the return address must be taken in the replaced function's own frame; inside
// noteCaller it could name the replacement itself.
#define note() noteCaller(__builtin_return_address(0))

void* newBlock(size_t size, void* caller, bool nothrow) {
    noteCaller(caller);
    insideNew = true;
    // malloc(0) may return null, but operator new must return a distinct block even for size 0.
    void* p = __libc_malloc(size ? size : 1);
    insideNew = false;
    if (!p && !nothrow) throw std::bad_alloc();
    return p;
}

// A power of two shares no bit with its predecessor: 32 & 31 is 0, while 24 & 23 is 16 and is
// refused.
bool validAlignment(size_t alignment) {
    return alignment >= sizeof(void*) && (alignment & (alignment - 1)) == 0;
}

}  // namespace

namespace bench {

void startCountingAllocations() {
    allocations = 0;
    counting = true;
}

uint64_t stopCountingAllocations() {
    counting = false;
    return allocations;
}

// Call it after the window is closed, since its own strings and map nodes would be counted too.
std::vector<std::pair<std::string, uint64_t>> allocationCallers() {
    std::map<std::string, uint64_t> byModule;
    for (uint64_t i = 0; i < allocations && i < kTraced; ++i) {
        Dl_info info{};
        const std::string module = dladdr(callers[i], &info) && info.dli_fname ? info.dli_fname : "?";
        // Keeps the file name only. Without a slash find_last_of gives npos, and npos + 1 wraps to
        // 0, so "?" stays whole.
        ++byModule[module.substr(module.find_last_of('/') + 1)];
    }
    return {byModule.begin(), byModule.end()};
}

}  // namespace bench

#define LUMIVEX_EXPORT extern "C" __attribute__((visibility("default")))

LUMIVEX_EXPORT void* malloc(size_t size) {
    note();
    return __libc_malloc(size);
}

LUMIVEX_EXPORT void* calloc(size_t count, size_t size) {
    note();
    return __libc_calloc(count, size);
}

LUMIVEX_EXPORT void* realloc(void* pointer, size_t size) {
    note();
    return __libc_realloc(pointer, size);
}

LUMIVEX_EXPORT void free(void* pointer) { __libc_free(pointer); }

LUMIVEX_EXPORT void* memalign(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

LUMIVEX_EXPORT void* aligned_alloc(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

LUMIVEX_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) {
    // A refused alignment returns before note(), so it is not counted. `*out` is written on
    // success only.
    if (!validAlignment(alignment)) return EINVAL;
    note();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

LUMIVEX_EXPORT void* valloc(size_t size) {
    note();
    return __libc_memalign(4096, size);
}

// operator new and new[], plain and nothrow; the aligned forms keep the
// runtime's own definitions (they end in aligned_alloc, counted above).
__attribute__((visibility("default"))) void* operator new(size_t size) {
    return newBlock(size, __builtin_return_address(0), false);
}
// Replaced separately: the runtime's new[] calls operator new, which would put the blame on the
// runtime instead of the real caller.
__attribute__((visibility("default"))) void* operator new[](size_t size) {
    return newBlock(size, __builtin_return_address(0), false);
}
__attribute__((visibility("default"))) void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return newBlock(size, __builtin_return_address(0), true);
}
__attribute__((visibility("default"))) void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return newBlock(size, __builtin_return_address(0), true);
}
__attribute__((visibility("default"))) void operator delete(void* p) noexcept { __libc_free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p) noexcept { __libc_free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, size_t) noexcept { __libc_free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
