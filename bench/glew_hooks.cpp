// Counting forwarders for every GLEW function pointer. The list of
// pointers is generated from the installed glew.h at build time, so no
// entry point the plugin might use is missed; only the ones GLEW loaded
// (non-null) are swapped.
#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "gl_call_counter.h"

namespace bench {
namespace {

template <typename Fn, Fn* Pointer>
struct GlewHook;

template <typename R, typename... A, R (GLAPIENTRY** Pointer)(A...)>
struct GlewHook<R(GLAPIENTRY*)(A...), Pointer> {
    static inline R(GLAPIENTRY* real)(A...) = nullptr;
    static inline uint64_t calls = 0;
    static R GLAPIENTRY forward(A... args) {
        if (detail::countingGlCalls) ++calls;
        return real(args...);
    }
    static void install() {
        if (*Pointer && *Pointer != &forward) {
            real = *Pointer;
            *Pointer = &forward;
        }
    }
    static void remove() {
        if (*Pointer == &forward) *Pointer = real;
    }
};

struct HookEntry {
    const char* pointerName;  // "__glewUseProgram"
    void (*install)();
    void (*remove)();
    uint64_t* calls;
};

#define LUMIVEX_GLEW_ENTRY(Type, Pointer)                                                            \
    {#Pointer, &GlewHook<Type, &Pointer>::install, &GlewHook<Type, &Pointer>::remove, \
     &GlewHook<Type, &Pointer>::calls},

const HookEntry kHooks[] = {
#include "glew_entry_points.inc"
};

}  // namespace

void installGlewHooks() {
    for (const HookEntry& h : kHooks) h.install();
}

void removeGlewHooks() {
    for (const HookEntry& h : kHooks) h.remove();
}

namespace detail {
void resetGlewCounts() {
    for (const HookEntry& h : kHooks) *h.calls = 0;
}

void appendGlewCounts(std::vector<GlCallCount>& out) {
    for (const HookEntry& h : kHooks)
        if (*h.calls) out.push_back({"gl" + std::string(h.pointerName + std::strlen("__glew")), *h.calls});
}

bool isGlewPointer(const std::string& symbol) {
    return std::any_of(std::begin(kHooks), std::end(kHooks),
                       [&](const HookEntry& h) { return symbol == h.pointerName; });
}
}  // namespace detail

}  // namespace bench
