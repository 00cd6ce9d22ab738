/*
 * Measures what calls into a module leave behind and supplies the pictures and control values that
 * drive it. HeapTrend compares low points of heap use, GlObjectWatch compares the sets of live GL
 * names, and faultsAfterCall() collects GL errors and state differences. picture() makes the input
 * that outputFault() later holds a drawn frame against, while controlsOf() learns the ranges from
 * which randomValue() draws. The GL checks need a current context with GLEW loaded.
 */
#include "reliability/reliability_checks.h"

#include <GL/glew.h>

#include <malloc.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "ffgl_host/gl_state.h"
#include "hosting/core/ffgl_calls.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMIVEX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested on a line of its own because a preprocessor without __has_feature could not parse the
// call in a combined condition.
#define LUMIVEX_TEST_ASAN 1
#endif
#endif
#ifdef LUMIVEX_TEST_ASAN
// From the sanitizer runtime (gcc ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace reliability {

size_t heapInUse() {
#ifdef LUMIVEX_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks are mapped separately and are missing from uordblks, so hblkhd is added to
    // count them too.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

HeapTrend::HeapTrend(size_t count, size_t warmup, size_t window) : warmup(warmup), window(window) {
    samples.reserve(count);
}

void HeapTrend::sample() {
    glFinish();
    samples.push_back(heapInUse());
}

// Two full windows after warm-up never overlap: a warm-up of 500 and windows of 250 need 1000
// samples.
bool HeapTrend::enough() const { return samples.size() >= warmup + 2 * window; }

long HeapTrend::growth() const {
    if (!enough()) return 0;
    const auto first = samples.begin() + long(warmup);
    const size_t early = *std::min_element(first, first + long(window));
    const size_t late = *std::min_element(samples.end() - long(window), samples.end());
    // Converted before subtracting, because the heap may shrink and an unsigned difference would
    // wrap. Lows of 900 and then 700 give -200.
    return long(late) - long(early);
}

// The last 0 tells setenv to keep an existing value; that also counts as success, so true does not
// prove that the value is "0".
bool rasterizeOnCallingThread() { return setenv("LP_NUM_THREADS", "0", 0) == 0; }

// --- GL objects alive in the context -------------------------------------------

namespace {

template <typename Generate>
GLuint generated(Generate generate) {
    // Stays 0 if GL generates nothing.
    GLuint name = 0;
    generate(1, &name);
    return name;
}

// Every kind of GL object: how to tell a live name, and how to make and
// delete one (to learn how far the driver has counted names up).
struct Kind {
    const char* name;
    GLboolean (*alive)(GLuint);
    GLuint (*make)();
    void (*drop)(GLuint);
};
// The kinds whose names come from glGen*s: glIsTexture, glGenTextures, glDeleteTextures ...
#define LUMIVEX_GENERATED_KIND(label, Noun)                                                          \
    {label, [](GLuint n) { return glIs##Noun(n); }, [] { return generated(glGen##Noun##s); }, \
     [](GLuint n) { glDelete##Noun##s(1, &n); }}
// The lambdas capture nothing, so they fit plain function pointers. They look up the GL entry
// points only when called, so this table may be initialised before GLEW is loaded.
const Kind kKinds[] = {
    {"program", [](GLuint n) { return glIsProgram(n); }, [] { return glCreateProgram(); },
     [](GLuint n) { glDeleteProgram(n); }},
    {"shader", [](GLuint n) { return glIsShader(n); }, [] { return glCreateShader(GL_FRAGMENT_SHADER); },
     [](GLuint n) { glDeleteShader(n); }},
    LUMIVEX_GENERATED_KIND("texture", Texture),
    LUMIVEX_GENERATED_KIND("framebuffer", Framebuffer),
    LUMIVEX_GENERATED_KIND("vertex array", VertexArray),
    LUMIVEX_GENERATED_KIND("buffer", Buffer),
    LUMIVEX_GENERATED_KIND("renderbuffer", Renderbuffer),
    LUMIVEX_GENERATED_KIND("sampler", Sampler),
};
#undef LUMIVEX_GENERATED_KIND

// Makes one object of each kind, notes the highest name and deletes them all again. A highest name
// of 3000 gives 6000; 100 gives the floor of 4096.
unsigned nameProbeLimit() {
    GLuint made[std::size(kKinds)];
    GLuint highest = 0;
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        made[k] = kKinds[k].make();
        highest = std::max(highest, made[k]);
    }
    for (size_t k = 0; k < std::size(kKinds); ++k) kKinds[k].drop(made[k]);
    return std::max<GLuint>(4096, 2 * highest);
}

// Asks GL about each name from 1 up, as 0 is never an object. With 8 kinds and a limit of 4096
// that is 32768 calls, so this belongs around a run, not in each frame.
std::set<std::string> liveGlObjects(unsigned limit) {
    std::set<std::string> out;
    for (const Kind& kind : kKinds)
        for (GLuint n = 1; n <= limit; ++n)
            if (kind.alive(n)) out.insert(std::string(kind.name) + " " + std::to_string(n));
    return out;
}

}  // namespace

// limit must stay declared ahead of before in the class, since members are initialised in that
// order and the first scan uses it.
GlObjectWatch::GlObjectWatch() : limit(nameProbeLimit()), before(liveGlObjects(limit)) {}

std::vector<std::string> GlObjectWatch::added() const {
    // The bound is probed again because names may have climbed past the old one during the run.
    const std::set<std::string> now = liveGlObjects(std::max(limit, nameProbeLimit()));
    std::vector<std::string> added;
    // set_difference needs both ranges sorted alike, which the two sets of strings guarantee.
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

std::vector<std::string> CallFaults::lines() const {
    std::vector<std::string> out = handBack;
    for (unsigned e : glErrors) {
        char line[48];
        std::snprintf(line, sizeof line, "GL error 0x%x", e);
        out.emplace_back(line);
    }
    return out;
}

CallFaults faultsAfterCall(FFUInt32 hostFramebuffer, const FFGLViewportStruct& viewport) {
    CallFaults f;
    // Drained before the state is read, so an error raised by the reading itself is not blamed on
    // the call.
    f.glErrors = ffglhost::drainGlErrors();
    f.handBack = ffglhost::diffGlState(ffglhost::readGlState(), ffglhost::handBackState(hostFramebuffer, viewport));
    return f;
}

// A premultiplied RGBA picture with something to relight and every kind of
// alpha: opaque, a keyed-out disc, and columns of partial alpha.
std::vector<float> picture(FFUInt32 w, FFUInt32 h, int variant) {
    // Widened before multiplying, so the size is not cut to 32 bits.
    std::vector<float> px(size_t(w) * h * 4);
    for (FFUInt32 y = 0; y < h; ++y)
        for (FFUInt32 x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            const float r = 0.5f + 0.5f * std::sin(6.0f * u + float(variant));
            const float g = v;
            const float b = 0.5f + 0.5f * std::cos(9.0f * u * v + 2.0f * float(variant));
            float a = 1.0f;
            const float du = u - 0.3f, dv = v - 0.6f;
            // A disc of radius about 0.14 around (0.3, 0.6), well clear of the partial alpha that
            // starts at u = 0.75.
            if (du * du + dv * dv < 0.02f) a = 0.0f;
            // Alpha runs through 0, 1/8 ... 1 along the diagonals, so both end values occur there
            // as well.
            if (u > 0.75f) a = float((x + y) % 9) / 8.0f;
            float* p = &px[(size_t(y) * w + x) * 4];
            p[0] = r * a;
            p[1] = g * a;
            p[2] = b * a;
            p[3] = a;
        }
    return px;
}

// Why `out` is not a usable frame for `in` (same size), or empty. Alpha must
// be the input's exactly (the input is sampled nearest at texel centres),
// colour finite and premultiplied.
std::string outputFault(const std::vector<float>& out, const std::vector<float>& in, FFUInt32 w) {
    // Must come first: the loop reads the input alpha at the output's indices.
    if (out.size() != in.size()) return "read-back size differs";
    for (size_t i = 0; i < out.size(); i += 4) {
        const float* p = &out[i];
        const size_t pixel = i / 4;
        char where[64];
        std::snprintf(where, sizeof where, "pixel (%zu, %zu): ", pixel % w, pixel / w);
        char values[160];
        std::snprintf(values, sizeof values, "(%g, %g, %g, %g), input alpha %g", p[0], p[1], p[2], p[3], in[i + 3]);
        // Checked ahead of the other rules: a NaN alpha would otherwise be reported as differing,
        // and isNotFiniteFault() would miss it.
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(p[c])) return std::string(where) + "not finite " + values;
        if (p[3] != in[i + 3]) return std::string(where) + "alpha differs " + values;
        for (int c = 0; c < 3; ++c)
            if (p[c] < 0.0f || p[c] > p[3]) return std::string(where) + "not premultiplied " + values;
    }
    return "";
}

// Depends on the exact wording in outputFault(), so the two must change together.
bool isNotFiniteFault(const std::string& fault) { return fault.find("not finite") != std::string::npos; }

std::vector<Control> controlsOf(const hosting::PluginModule& module) {
    std::vector<Control> out;
    const FFUInt32 count = hosting::getNumParameters(module);
    for (FFUInt32 i = 0; i < count; ++i) {
        Control c{hosting::getParameterType(module, i), 0.0f, 1.0f};
        if (c.type == FF_TYPE_OPTION) {
            // Three elements give the range 0..2.
            c.hi = float(hosting::getNumParameterElements(module, i)) - 1.0f;
        } else {
            // Zeroed first, so a query that writes nothing leaves the range 0..0.
            RangeStruct range{};
            hosting::getParameterRange(module, i, range);
            c.lo = range.min;
            c.hi = range.max;
        }
        out.push_back(c);
    }
    return out;
}

float randomValue(std::mt19937& rng, const Control& c) {
    static const float extremes[] = {1e30f, -1e30f, FLT_MAX, -FLT_MAX, 1e-40f, -1e-40f, 65536.0f, -65536.0f};
    static const float nonFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                                      -std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity()};
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Of 100 equally likely kinds, 0..74 stay in range, 75..86 fall outside it, 87..94 are extreme
    // and 95..99 are not finite.
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    const float span = c.hi - c.lo;
    if (kind < 75) {
        if (c.type == FF_TYPE_OPTION) return float(std::uniform_int_distribution<int>(int(c.lo), int(c.hi))(rng));
        return c.lo + span * unit(rng);
    }
    if (kind < 87) {
        // Between 1% and 201% of the span past either end: a range of 0..2 gives 2.02 to 6.02
        // above, or the mirror image below. An empty range counts as a span of 1.
        const float beyond = (span > 0.0f ? span : 1.0f) * (0.01f + 2.0f * unit(rng));
        return unit(rng) < 0.5f ? c.lo - beyond : c.hi + beyond;
    }
    // The bounds here and below are the last indices of the two tables and must follow their
    // sizes.
    if (kind < 95) return extremes[std::uniform_int_distribution<int>(0, 7)(rng)];
    return nonFinite[std::uniform_int_distribution<int>(0, 3)(rng)];
}

std::string describeValues(const std::vector<float>& values) {
    std::string s;
    for (size_t i = 0; i < values.size(); ++i) {
        char one[48];
        // %g keeps six significant digits, so the text, such as "0=1.5 1=nan", may not give back
        // the exact value.
        std::snprintf(one, sizeof one, "%s%zu=%g", i ? " " : "", i, double(values[i]));
        s += one;
    }
    return s;
}

}  // namespace reliability
