// Counting forwarders for every GLEW function pointer. The list of
// pointers is generated from the installed glew.h at build time, so no
// entry point a plugin might use is missed; only the ones GLEW loaded
// (non-null) are swapped.
#include <GL/glew.h>

#include <algorithm>
#include <iterator>

#include "counters/gl_hooks.h"

namespace counters {
namespace {

// The one pointer whose answer a test may override (GlCallCounter).
template <auto Pointer>
struct AnswersFramebufferStatus : std::false_type {};
template <>
struct AnswersFramebufferStatus<&__glewCheckFramebufferStatus> : std::true_type {};

template <typename Fn, Fn* Pointer>
struct GlewHook;

template <typename R, typename... A, R (GLAPIENTRY** Pointer)(A...)>
struct GlewHook<R(GLAPIENTRY*)(A...), Pointer> {
    static inline R(GLAPIENTRY* real)(A...) = nullptr;
    static inline uint64_t calls = 0;
    static inline const char* name = nullptr;
    static R GLAPIENTRY forward(A... args) {
        if (detail::countingGlCalls) detail::noteGlCall(name, calls);
        if constexpr (AnswersFramebufferStatus<Pointer>::value) {
            const GLenum status = real(args...);
            return detail::forcedFramebufferStatus != 0 ? detail::forcedFramebufferStatus : status;
        } else {
            return real(args...);
        }
    }
    static void install(const char* glName) {
        if (*Pointer && *Pointer != &forward) {
            name = glName;
            real = *Pointer;
            *Pointer = &forward;
        }
    }
    static void remove() {
        if (*Pointer == &forward) *Pointer = real;
    }
};

struct HookEntry {
    const char* glName;       // "glUseProgram"
    const char* pointerName;  // "__glewUseProgram"
    void (*install)(const char* glName);
    void (*remove)();
    uint64_t* calls;
};

#define LUMIVEX_GLEW_ENTRY(Type, Suffix)                                                    \
    {"gl" #Suffix, "__glew" #Suffix, &GlewHook<Type, &__glew##Suffix>::install,             \
     &GlewHook<Type, &__glew##Suffix>::remove, &GlewHook<Type, &__glew##Suffix>::calls},

const HookEntry kHooks[] = {
#include "glew_entry_points.inc"
};

}  // namespace

void installGlewHooks() {
    for (const HookEntry& h : kHooks) h.install(h.glName);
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
        if (*h.calls) out.push_back({h.glName, *h.calls});
}

bool isGlewPointer(const std::string& symbol) {
    return std::any_of(std::begin(kHooks), std::end(kHooks),
                       [&](const HookEntry& h) { return symbol == h.pointerName; });
}
}  // namespace detail

}  // namespace counters
