// The GL 1.0/1.1 functions of a core profile, defined in the executable
// that links the counters. Its own calls bind to these; exported (the
// benchmark), they are what every module of the process binds to, the
// plugin included. Each counts while counting is on and forwards to the
// next definition, libGL's.
#include <GL/glew.h>
#include <dlfcn.h>

#include <algorithm>
#include <iterator>

#include "counters/gl_hooks.h"

// X(return type, name, parameters, arguments)
#define LUMIVEX_GL11_FORWARDED(X)                                                                              \
    X(void, glBindTexture, (GLenum a, GLuint b), (a, b))                                                       \
    X(void, glBlendFunc, (GLenum a, GLenum b), (a, b))                                                         \
    X(void, glClear, (GLbitfield a), (a))                                                                      \
    X(void, glClearColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                          \
    X(void, glClearDepth, (GLclampd a), (a))                                                                   \
    X(void, glClearStencil, (GLint a), (a))                                                                    \
    X(void, glColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d))                   \
    X(void, glCopyTexImage1D, (GLenum a, GLint b, GLenum c, GLint d, GLint e, GLsizei f, GLint g),             \
      (a, b, c, d, e, f, g))                                                                                   \
    X(void, glCopyTexImage2D, (GLenum a, GLint b, GLenum c, GLint d, GLint e, GLsizei f, GLsizei g, GLint h),   \
      (a, b, c, d, e, f, g, h))                                                                                \
    X(void, glCopyTexSubImage1D, (GLenum a, GLint b, GLint c, GLint d, GLint e, GLsizei f), (a, b, c, d, e, f)) \
    X(void, glCopyTexSubImage2D, (GLenum a, GLint b, GLint c, GLint d, GLint e, GLint f, GLsizei g, GLsizei h), \
      (a, b, c, d, e, f, g, h))                                                                                \
    X(void, glCullFace, (GLenum a), (a))                                                                       \
    X(void, glDeleteTextures, (GLsizei a, const GLuint* b), (a, b))                                            \
    X(void, glDepthFunc, (GLenum a), (a))                                                                      \
    X(void, glDepthMask, (GLboolean a), (a))                                                                   \
    X(void, glDepthRange, (GLclampd a, GLclampd b), (a, b))                                                    \
    X(void, glDisable, (GLenum a), (a))                                                                        \
    X(void, glDrawBuffer, (GLenum a), (a))                                                                     \
    X(void, glDrawElements, (GLenum a, GLsizei b, GLenum c, const void* d), (a, b, c, d))                      \
    X(void, glEnable, (GLenum a), (a))                                                                         \
    X(void, glFinish, (), ())                                                                                  \
    X(void, glFlush, (), ())                                                                                   \
    X(void, glFrontFace, (GLenum a), (a))                                                                      \
    X(void, glGenTextures, (GLsizei a, GLuint* b), (a, b))                                                     \
    X(void, glGetBooleanv, (GLenum a, GLboolean* b), (a, b))                                                   \
    X(void, glGetDoublev, (GLenum a, GLdouble* b), (a, b))                                                     \
    X(void, glGetFloatv, (GLenum a, GLfloat* b), (a, b))                                                       \
    X(void, glGetIntegerv, (GLenum a, GLint* b), (a, b))                                                       \
    X(void, glGetPointerv, (GLenum a, void** b), (a, b))                                                       \
    X(const GLubyte*, glGetString, (GLenum a), (a))                                                            \
    X(void, glGetTexImage, (GLenum a, GLint b, GLenum c, GLenum d, void* e), (a, b, c, d, e))                  \
    X(void, glGetTexLevelParameterfv, (GLenum a, GLint b, GLenum c, GLfloat* d), (a, b, c, d))                 \
    X(void, glGetTexLevelParameteriv, (GLenum a, GLint b, GLenum c, GLint* d), (a, b, c, d))                   \
    X(void, glGetTexParameterfv, (GLenum a, GLenum b, GLfloat* c), (a, b, c))                                  \
    X(void, glGetTexParameteriv, (GLenum a, GLenum b, GLint* c), (a, b, c))                                    \
    X(void, glHint, (GLenum a, GLenum b), (a, b))                                                              \
    X(GLboolean, glIsEnabled, (GLenum a), (a))                                                                 \
    X(GLboolean, glIsTexture, (GLuint a), (a))                                                                 \
    X(void, glLineWidth, (GLfloat a), (a))                                                                     \
    X(void, glLogicOp, (GLenum a), (a))                                                                        \
    X(void, glPixelStoref, (GLenum a, GLfloat b), (a, b))                                                      \
    X(void, glPixelStorei, (GLenum a, GLint b), (a, b))                                                        \
    X(void, glPointSize, (GLfloat a), (a))                                                                     \
    X(void, glPolygonMode, (GLenum a, GLenum b), (a, b))                                                       \
    X(void, glPolygonOffset, (GLfloat a, GLfloat b), (a, b))                                                   \
    X(void, glReadBuffer, (GLenum a), (a))                                                                     \
    X(void, glReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, void* g),               \
      (a, b, c, d, e, f, g))                                                                                   \
    X(void, glScissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))                                 \
    X(void, glStencilFunc, (GLenum a, GLint b, GLuint c), (a, b, c))                                           \
    X(void, glStencilMask, (GLuint a), (a))                                                                    \
    X(void, glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))                                            \
    X(void, glTexImage1D, (GLenum a, GLint b, GLint c, GLsizei d, GLint e, GLenum f, GLenum g, const void* h), \
      (a, b, c, d, e, f, g, h))                                                                                \
    X(void, glTexImage2D,                                                                                      \
      (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const void* i),          \
      (a, b, c, d, e, f, g, h, i))                                                                             \
    X(void, glTexParameterf, (GLenum a, GLenum b, GLfloat c), (a, b, c))                                       \
    X(void, glTexParameterfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                               \
    X(void, glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))                                         \
    X(void, glTexParameteriv, (GLenum a, GLenum b, const GLint* c), (a, b, c))                                 \
    X(void, glTexSubImage1D, (GLenum a, GLint b, GLint c, GLsizei d, GLenum e, GLenum f, const void* g),       \
      (a, b, c, d, e, f, g))                                                                                   \
    X(void, glTexSubImage2D,                                                                                   \
      (GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h, const void* i),          \
      (a, b, c, d, e, f, g, h, i))                                                                             \
    X(void, glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))

// glGetError and glDrawArrays are written out below: the first can answer
// with a queued error, the second tells a watcher of draws.
#define LUMIVEX_GL11_FUNCTIONS(X) \
    LUMIVEX_GL11_FORWARDED(X) X(GLenum, glGetError, (), ()) X(void, glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c))

namespace counters {
namespace {

// Each X entry becomes one enumerator, numbering the functions from 0 in list order:
// k_glBindTexture is 0, k_glBlendFunc 1, k_glClear 2. kGl11Count follows the last expansion, so it
// equals the number of functions; it sizes gl11Calls and bounds the loop in appendGl11Counts.
enum Gl11Index {
#define LUMIVEX_GL11_INDEX(ret, name, params, args) k_##name,
    LUMIVEX_GL11_FUNCTIONS(LUMIVEX_GL11_INDEX) kGl11Count
#undef LUMIVEX_GL11_INDEX
};

// Expanded from the same list as the enum, so a name and its tally share an index:
// kGl11Names[k_glClear] is "glClear", both at 2. A function added to the list lands in both at the
// same place.
const char* const kGl11Names[] = {
#define LUMIVEX_GL11_NAME(ret, name, params, args) #name,
    LUMIVEX_GL11_FUNCTIONS(LUMIVEX_GL11_NAME)
#undef LUMIVEX_GL11_NAME
};

// One tally per function, indexed by Gl11Index. The forwarders pass their slot to noteGlCall by
// reference, which increments it. Stopping the count leaves the values here to be read afterwards;
// resetGl11Counts zeroes them.
uint64_t gl11Calls[kGl11Count] = {};

}  // namespace

// Read by glDrawArrays at each draw, whether or not countingGlCalls is set, so a watcher hears of
// draws even while nothing is counted.
DrawWatcher drawWatcher = nullptr;

// There is one slot, not a list: a new watcher replaces the earlier one. A draw already under way
// still finishes with the watcher it started with.
void watchDraws(DrawWatcher watcher) { drawWatcher = watcher; }

namespace detail {
// Clears the tallies alone; the counting switch, the call log and the watcher stay as they are.
void resetGl11Counts() { std::fill(std::begin(gl11Calls), std::end(gl11Calls), 0); }

// Appends without clearing `out`, because glCallCounts has already put the GLEW tallies into the
// same vector. Entries come in list order; sorting is left to glCallCounts.
void appendGl11Counts(std::vector<GlCallCount>& out) {
    // Functions without calls are left out: with glClear at 2, glFlush at 0 and glDrawArrays at 5,
    // two entries are added.
    for (int i = 0; i < kGl11Count; ++i)
        if (gl11Calls[i]) out.push_back({kGl11Names[i], gl11Calls[i]});
}

// Matches the whole name, so "glDrawArrays" is found but "glDrawArraysInstanced" is not. A symbol
// that still carries a version suffix would not match either.
bool isGl11Function(const std::string& symbol) {
    // The array holds C strings, but the value sought is a std::string, so each comparison is of
    // the text and not of the pointers.
    return std::find(std::begin(kGl11Names), std::end(kGl11Names), symbol) != std::end(kGl11Names);
}
}  // namespace detail

}  // namespace counters

// C linkage keeps the name unmangled, so the definition answers to the very symbol that callers
// and libGL use. Default visibility keeps it exportable even in a build that hides symbols unless
// told otherwise.
#define LUMIVEX_GL11_EXPORT extern "C" __attribute__((visibility("default")))

// For glClear this defines void glClear(GLbitfield a), which ends in `return next (a);`: `args`
// brings its own brackets, and C++ lets a void function return a void expression. RTLD_NEXT
// searches the modules after this one; an ordinary lookup could find this forwarder again and
// recurse without end. `next` is static, so the lookup is made on the first call and reused.
// Counting comes before forwarding, so the log holds calls in the order they were made.
#define LUMIVEX_GL11_DEFINE(ret, name, params, args)                                                  \
    LUMIVEX_GL11_EXPORT ret GLAPIENTRY name params {                                                  \
        using Fn = ret(GLAPIENTRY*) params;                                                           \
        static const Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, #name));                         \
        if (counters::detail::countingGlCalls)                                                        \
            counters::detail::noteGlCall(#name, counters::gl11Calls[counters::k_##name]);             \
        return next args;                                                                             \
    }
// Expands the forwarded list, not LUMIVEX_GL11_FUNCTIONS, which would define glGetError and
// glDrawArrays a second time. A function that needs a body of its own moves from the first list to
// the second, keeping its index and name, and is written out below.
LUMIVEX_GL11_FORWARDED(LUMIVEX_GL11_DEFINE)
#undef LUMIVEX_GL11_DEFINE

LUMIVEX_GL11_EXPORT GLenum GLAPIENTRY glGetError() {
    using Fn = GLenum(GLAPIENTRY*)();
    // Looked up once, past this definition, as in LUMIVEX_GL11_DEFINE.
    static const Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glGetError"));
    // Counted before the queue is consulted, so a call answered with a queued code counts like one
    // the driver answers.
    if (counters::detail::countingGlCalls)
        counters::detail::noteGlCall("glGetError", counters::gl11Calls[counters::k_glGetError]);
    // A reference, so that taking a code here shortens the shared queue that GlCallCounter fills
    // and reports the size of.
    std::deque<GLenum>& queued = counters::detail::queuedGlErrors;
    // Each call uses up one code, oldest first. With GL_OUT_OF_MEMORY and GL_INVALID_ENUM queued,
    // two calls return them in that order and the third reaches the driver. The test is for an
    // empty queue, not for the code's value, so a queued GL_NO_ERROR is handed out too. The
    // counting switch plays no part.
    if (!queued.empty()) {
        const GLenum code = queued.front();
        queued.pop_front();
        return code;
    }
    // The driver is not asked while codes are queued, so a real error stays pending there and
    // shows once the queue has run out.
    return next();
}

// The watcher's two calls enclose the forwarded draw. A watcher that itself calls glDrawArrays
// enters this function again and is told of that draw as well.
LUMIVEX_GL11_EXPORT void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    using Fn = void(GLAPIENTRY*)(GLenum, GLint, GLsizei);
    static const Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glDrawArrays"));
    // Done before the watcher's first call, so that the work of counting, which may grow the log,
    // stays outside the interval a watcher measures.
    if (counters::detail::countingGlCalls)
        counters::detail::noteGlCall("glDrawArrays", counters::gl11Calls[counters::k_glDrawArrays]);
    // Copied once so that both calls go to the same watcher. If watchDraws ran during the draw,
    // reading the global again could give the new watcher an end without a beginning, or call
    // through null after the check had passed.
    const counters::DrawWatcher watcher = counters::drawWatcher;
    if (watcher) watcher(true);
    // GL may carry out the draw after this returns, so the time between the two watcher calls
    // covers the call itself, not necessarily the drawing, unless the watcher makes GL finish.
    next(mode, first, count);
    if (watcher) watcher(false);
}
