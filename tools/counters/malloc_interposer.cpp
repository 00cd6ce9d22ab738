// malloc and its relatives, defined in the executable and exported, so that
// every module of the process binds to them and their allocations count
// (allocation_counter.h); each forwards to glibc's own allocator. Not for
// builds with AddressSanitizer, which owns malloc.
#include <cerrno>
#include <cstddef>

#include "counters/allocation_hooks.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

bool validAlignment(size_t alignment) { return alignment >= sizeof(void*) && (alignment & (alignment - 1)) == 0; }

}  // namespace

#define LUMIVEX_EXPORT extern "C" __attribute__((visibility("default")))
#define note() counters::detail::noteAllocation(__builtin_return_address(0))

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
