/*
 * Records the names of GL calls in the living counter's list, by two routes that meet in
 * recordCall: GLEW function pointers are swapped for forwarders while a counter lives, and GL 1.1
 * functions pass through link-time wrappers that stay in place for the whole run. The GLEW
 * pointers must be loaded before a counter is made, since its constructor saves what they hold.
 * Heap counting is separate: operator new raises a per-thread total, and AllocationCounter reports
 * how far it has moved since construction.
 */
#include "gl/gl_call_counter.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace fxtest {

namespace {

GlCallCounter* activeCounter = nullptr;

// Keeps the pointer, not a copy of the text, so the name must outlive the counter; the callers
// here pass string literals.
void recordCall(const char* function) {
    if (activeCounter) activeCounter->record(function);
}

// One hook per GLEW function-pointer variable: remembers the loaded entry
// point and forwards to it after recording the call.
template <auto* Slot>
struct GlewHook {
    using Fn = std::remove_reference_t<decltype(*Slot)>;
    // The statics exist once per Slot, which is how a plain GL function pointer, with no room for
    // context, finds its own target and name.
    static inline Fn original = nullptr;
    static inline const char* name = nullptr;

    template <typename R, typename... A>
    static R GLAPIENTRY forward(A... args) {
        recordCall(name);
        return original(args...);
    }
    // The argument serves only for its type: from a null void(GLuint) pointer, R becomes void and
    // A becomes GLuint.
    template <typename R, typename... A>
    static Fn forwarderFor(R(GLAPIENTRY*)(A...)) {
        return &forward<R, A...>;
    }

    static void install(const char* functionName, Fn replacement = nullptr) {
        name = functionName;
        // Needs a restore before the next install: a second install in a row would read forward
        // back from the slot as original, and forward would then call itself without end.
        original = *Slot;
        *Slot = replacement ? replacement : forwarderFor(Fn{});
    }
    static void restore() { *Slot = original; }
};

GLenum GLAPIENTRY checkFramebufferStatusHook(GLenum target) {
    recordCall("glCheckFramebufferStatus");
    // Goes through the saved pointer, since the GLEW slot now leads back to this function. The
    // driver is asked even when the forced status then replaces its answer.
    const GLenum real = GlewHook<&__glewCheckFramebufferStatus>::original(target);
    if (activeCounter && activeCounter->forcedFramebufferStatus != 0) return activeCounter->forcedFramebufferStatus;
    return real;
}

// Install and restore both expand this list, so a name added here gets both. A GLEW function
// missing from it is not recorded, and count gives 0 however often it is called.
#define FXTEST_GLEW_HOOKS(X)                                                                            \
    X(CreateShader) X(ShaderSource) X(CompileShader) X(GetShaderiv) X(GetShaderInfoLog) X(DeleteShader) \
    X(CreateProgram) X(AttachShader) X(DetachShader) X(LinkProgram) X(GetProgramiv)                     \
    X(GetProgramInfoLog) X(DeleteProgram) X(UseProgram) X(GetUniformLocation) X(Uniform1i) X(Uniform1f) \
    X(Uniform2f) X(Uniform3f) X(Uniform4f) X(ActiveTexture) X(GenFramebuffers) X(BindFramebuffer)       \
    X(FramebufferTexture2D) X(DeleteFramebuffers) X(BlendEquation) X(BlendEquationSeparate)             \
    X(BlendFuncSeparate) X(GenVertexArrays) X(BindVertexArray) X(DeleteVertexArrays) X(GenBuffers)      \
    X(BindBuffer) X(BufferData) X(BufferSubData) X(DeleteBuffers) X(EnableVertexAttribArray)            \
    X(VertexAttribPointer) X(VertexAttribDivisor) X(GenerateMipmap)

void installHooks() {
#define FXTEST_INSTALL(fn) GlewHook<&__glew##fn>::install("gl" #fn);
    FXTEST_GLEW_HOOKS(FXTEST_INSTALL)
#undef FXTEST_INSTALL
    GlewHook<&__glewCheckFramebufferStatus>::install("glCheckFramebufferStatus", &checkFramebufferStatusHook);
}

void restoreHooks() {
#define FXTEST_RESTORE(fn) GlewHook<&__glew##fn>::restore();
    FXTEST_GLEW_HOOKS(FXTEST_RESTORE)
#undef FXTEST_RESTORE
    GlewHook<&__glewCheckFramebufferStatus>::restore();
}

}  // namespace

GlCallCounter::GlCallCounter() {
    if (activeCounter) std::abort();  // nested counters would chain hooks onto hooks
    // Room reserved up front keeps record from allocating inside a stretch that an
    // AllocationCounter measures; once it is used up, the list's growth is counted too.
    recorded.reserve(256);
    installHooks();
    activeCounter = this;
}

GlCallCounter::~GlCallCounter() {
    activeCounter = nullptr;
    restoreHooks();
}

GlCallCounter* GlCallCounter::active() { return activeCounter; }

int GlCallCounter::count(const char* function) const {
    int n = 0;
    for (const char* f : recorded) n += std::strcmp(f, function) == 0 ? 1 : 0;
    return n;
}

// --- GL 1.1 entry points, wrapped at link time ------------------------------
// Every name here must be listed with -Wl,--wrap for gl_tests and vice versa.

#define FXTEST_WRAP(ret, fn, params, args)      \
    extern "C" ret __real_##fn params;          \
    extern "C" ret __wrap_##fn params {         \
        fxtest::recordCall(#fn);                \
        return __real_##fn args;                \
    }

// With --wrap, a call to glClear links to __wrap_glClear, and __real_glClear links to the
// library's own glClear.
FXTEST_WRAP(void, glGenTextures, (GLsizei n, GLuint* ids), (n, ids))
FXTEST_WRAP(void, glDeleteTextures, (GLsizei n, const GLuint* ids), (n, ids))
FXTEST_WRAP(void, glBindTexture, (GLenum target, GLuint id), (target, id))
FXTEST_WRAP(void, glTexImage2D,
            (GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border, GLenum format,
             GLenum type, const void* data),
            (target, level, internalFormat, w, h, border, format, type, data))
FXTEST_WRAP(void, glTexParameteri, (GLenum target, GLenum pname, GLint v), (target, pname, v))
FXTEST_WRAP(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
FXTEST_WRAP(void, glClear, (GLbitfield mask), (mask))
FXTEST_WRAP(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
FXTEST_WRAP(void, glEnable, (GLenum cap), (cap))
FXTEST_WRAP(void, glDisable, (GLenum cap), (cap))
FXTEST_WRAP(void, glBlendFunc, (GLenum src, GLenum dst), (src, dst))
FXTEST_WRAP(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
FXTEST_WRAP(void, glReadPixels,
            (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* data),
            (x, y, w, h, format, type, data))
FXTEST_WRAP(void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data))
FXTEST_WRAP(void, glGetFloatv, (GLenum pname, GLfloat* data), (pname, data))
FXTEST_WRAP(void, glGetBooleanv, (GLenum pname, GLboolean* data), (pname, data))

#undef FXTEST_WRAP

extern "C" GLenum __real_glGetError();
// Written by hand because it may answer without the driver. With codes A and B queued, two calls
// return A, then B, and the third asks the driver; all three are recorded.
extern "C" GLenum __wrap_glGetError() {
    recordCall("glGetError");
    if (activeCounter && !activeCounter->pendingErrors.empty()) {
        const GLenum code = activeCounter->pendingErrors.front();
        activeCounter->pendingErrors.pop_front();
        return code;
    }
    return __real_glGetError();
}

// --- Heap allocations --------------------------------------------------------

namespace {
// Deleting does not lower it, so a block already freed still counts. The constant initial value
// lets operator new use it before dynamic initialisation has run.
thread_local long allocationsOnThread = 0;
}

AllocationCounter::AllocationCounter() : startCount(allocationsOnThread) {}
AllocationCounter::~AllocationCounter() = default;
// Must be read on the thread that built the counter, or the difference mixes two threads' totals.
long AllocationCounter::count() const { return allocationsOnThread - startCount; }

}  // namespace fxtest

// Replacing the global allocation functions lets AllocationCounter see every
// operator new of the test process. Every non-aligned form is replaced, so
// that each block is freed by the same allocator that made it (sanitizers
// check that pairing); the aligned forms are left to the runtime as a pair.
namespace {
void* countedAllocation(std::size_t size) noexcept {
    ++fxtest::allocationsOnThread;
    // malloc(0) may return null, which the throwing forms would take for failure, so a request for
    // 0 bytes asks for 1.
    return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The size is not needed, as free knows the block's extent from the pointer.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
