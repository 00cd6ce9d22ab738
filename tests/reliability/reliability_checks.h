// What the reliability suite and the long soak (lumivex-soak) check after
// calls into the module, and the pictures and control values they drive it
// with. Host side only: everything goes through ffglhost.
#pragma once

#include <cstddef>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hosting/core/plugin_module.h"
#include "host/ffgl_types.h"

namespace reliability {

// Heap growth allowed from the end of warm-up to the end of a run. A leak of
// a hundred bytes per frame or a few kilobytes per instance over the
// suite's runs goes past it.
constexpr long kHeapSlack = 256 * 1024;

// Bytes of heap in use (under AddressSanitizer, its allocator's count).
size_t heapInUse();

// Heap use sampled once per frame or per cycle. Single samples jump by a few
// hundred kilobytes with the driver's short-lived buffers, so growth is read
// as the rise of the lowest sample: from the first window after warm-up to
// the last window of the run. A leak lifts every sample; noise does not.
class HeapTrend {
public:
    // Room for every sample is taken up front: the samples must not grow the heap they measure.
    HeapTrend(size_t count, size_t warmup, size_t window);
    void sample();  // after a glFinish, so nothing of the frame is still under way in the driver
    bool enough() const;
    long growth() const;  // 0 until enough()

private:
    size_t warmup, window;
    std::vector<size_t> samples;
};

// llvmpipe's rasterizer threads keep scene buffers whose number depends on
// timing: they showed as steps of a few hundred kilobytes at random points of
// a run. Rasterizing on the calling thread keeps the heap readings still.
// Call before the first GL context is made; a setting of the developer's wins.
bool rasterizeOnCallingThread();

// --- GL objects alive in the context ------------------------------------------

// The GL objects alive when it is made ("program 12", "texture 7" ...);
// added() names those alive now that were not then. Names are probed up to
// a bound: a fresh name of every kind (the driver counts names up per
// kind), doubled, and never below 4096.
class GlObjectWatch {
public:
    GlObjectWatch();
    std::vector<std::string> added() const;

private:
    unsigned limit;
    std::set<std::string> before;
};

// --- After a call -----------------------------------------------------------------

// What must hold after any call into the module: no GL error pending, and the
// GL state handed back with the host's framebuffer and viewport.
struct CallFaults {
    std::vector<unsigned> glErrors;      // drained: the queue is left empty
    std::vector<std::string> handBack;   // one line per field not handed back
    bool clean() const { return glErrors.empty() && handBack.empty(); }
    std::vector<std::string> lines() const;  // both, as text
};
CallFaults faultsAfterCall(FFUInt32 hostFramebuffer, const FFGLViewportStruct& viewport);

// --- Pictures ------------------------------------------------------------------------

// A premultiplied RGBA picture with something to relight and every kind of
// alpha: opaque, a keyed-out disc, and columns of partial alpha.
std::vector<float> picture(FFUInt32 w, FFUInt32 h, int variant);

// Why `out` is not a usable frame for `in` (same size), or empty. Alpha must
// be the input's exactly (the input is sampled nearest at texel centres),
// colour finite and premultiplied. A non-finite value is reported first, as
// "... not finite ...".
std::string outputFault(const std::vector<float>& out, const std::vector<float>& in, FFUInt32 w);
bool isNotFiniteFault(const std::string& fault);

// --- Controls ----------------------------------------------------------------------

struct Control {
    FFUInt32 type;
    float lo, hi;  // options: first and last element index
};

// Every control as a host learns it: type, range, option elements.
std::vector<Control> controlsOf(const hosting::PluginModule& module);

// Values a host might send: mostly in range, some a little or far outside,
// some not finite.
float randomValue(std::mt19937& rng, const Control& c);
std::string describeValues(const std::vector<float>& values);

}  // namespace reliability
