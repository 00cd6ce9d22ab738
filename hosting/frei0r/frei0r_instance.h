// One frei0r instance of a hosted FFGL effect. Made with no GL at all
// (hosts make instances just to read their parameters); the first frame
// finds or makes the drawing thread's offscreen context and the GL
// objects, and every frame goes: the host's rows into a texture through a
// pixel buffer, the effect drawn by the host core (rows and alpha
// converted, the module's clock on the frame's time), the result read
// back through a pixel buffer into the host's rows.
//
// frei0r forbids calling one instance from two threads at once, and MLT
// does it when it slices a frame into strips (a filter's "threads"
// property): such calls are taken one at a time, each strip lit as a
// picture of its own, and one line says how to stop the slicing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ffgl_host/pixel_buffers.h"
#include "hosting/core/gl_targets.h"
#include "hosting/core/hosted_effect.h"
#include "hosting/frei0r/frei0r_params.h"
#include "hosting/frei0r/host_time.h"
#include "hosting/frei0r/offscreen_context.h"

namespace hosting {
namespace frei0r {

// What every instance of one frei0r module shares: the FFGL module, its
// frei0r parameters and the name messages start with.
struct Frei0rEffect {
    std::string frei0rName;
    std::shared_ptr<HostedModule> module;
    std::vector<Frei0rParam> params;
};

class Frei0rInstance {
public:
    Frei0rInstance(std::shared_ptr<const Frei0rEffect> effect, unsigned width, unsigned height);
    // With the GL objects freed in their context, the thread's own
    // contexts kept.
    ~Frei0rInstance();
    Frei0rInstance(const Frei0rInstance&) = delete;
    Frei0rInstance& operator=(const Frei0rInstance&) = delete;

    // frei0r's set and get: `value` points at the type's own record (a
    // double, a colour, a char*). Unknown indices are ignored.
    void setValue(int index, const void* value);
    void getValue(int index, void* value);

    // One frame; `caller` is where the call came from (the host's time unit).
    void update(const void* caller, double time, const uint32_t* in, uint32_t* out);

private:
    struct Value {
        double numbers[3] = {};
        std::string text;
    };
    void logOnce(std::atomic<bool>& said, const std::string& line) const;
    bool draw(const void* caller, double time, const uint32_t* in, uint32_t* out, std::string& error);
    void releaseGL();

    std::shared_ptr<const Frei0rEffect> effect;
    const int width, height;
    HostedEffect hosted;

    std::mutex valuesLock;  // the values as the host set them, for get
    std::vector<Value> values;

    std::mutex callLock;  // one frame at a time
    std::atomic<bool> failureSaid{false}, choiceSaid{false};
    bool failed = false;
    bool unitKnown = false;
    TimeUnit unit = TimeUnit::Seconds;
    std::shared_ptr<OffscreenContext> context;
    ColourTarget input, output;
    ffglhost::PixelBuffers transfer;
};

}  // namespace frei0r
}  // namespace hosting
