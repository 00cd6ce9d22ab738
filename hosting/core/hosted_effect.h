// An FFGL effect applied inside a host program's own GL pipeline: the
// host's picture in, the host's framebuffer out, in the host's context on
// the host's GL thread, at the host's stream time. This is all a bridge
// (a GStreamer element, an OBS filter, a frei0r module) asks of the core:
//   - values by parameter, from any thread, taking effect at the next frame;
//   - a frame: the host's picture turned into the module's layout, the
//     module's clock put at the stream's time (stream_clock.h) and its
//     frame drawn, the result turned back into the host's layout, and the
//     host's GL state put back exactly as it was (gl_state_guard.h);
//   - the GL objects freed when the host says, with its context current.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosting/core/effect_instance.h"
#include "hosting/core/frame_conversion.h"
#include "hosting/core/gl_targets.h"
#include "hosting/core/hosted_module.h"
#include "hosting/core/stream_clock.h"

namespace hosting {

// A host's picture: a 2D texture, the top row first. `moduleLayout`: the
// host already holds it as FFGL wants it (the bottom row first,
// premultiplied; a host that copies rows anyway turns them over and
// converts alpha in that copy), so it goes to the module as it is.
struct HostPicture {
    FFUInt32 texture = 0;
    int width = 0, height = 0;
    Alpha alpha = Alpha::Straight;
    bool moduleLayout = false;
};

// Where the host wants the frame: a framebuffer of that size, top row
// first; with `moduleLayout` the module draws into it directly and the
// host turns the rows and alpha itself (as it reads them back).
struct HostTarget {
    FFUInt32 fbo = 0;
    int width = 0, height = 0;
    Alpha alpha = Alpha::Straight;
    bool moduleLayout = false;
};

class HostedEffect {
public:
    explicit HostedEffect(std::shared_ptr<HostedModule> module);
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    const ModuleDescription& description() const { return module->description(); }
    const ParamCatalog& catalog() const { return module->catalog(); }

    // From any thread; the next frame sends it. The module's "Speed", when
    // its clock is steered, sets the rate of the stream clock instead.
    void set(const ParamSetting& setting);
    void setFloat(unsigned index, float value);
    // The musical tempo and the bar's phase at stream time 0: the bar then
    // advances with stream time. bpm 0 sends no beat.
    void setBeat(double bpm, double barPhaseAtZero);
    // The look the first frame shows, in seconds of look time.
    void setStartLook(double seconds);
    // The look of stream time 0 is the start look, wherever the first
    // frame is (stream_clock.h); set before the first frame.
    void setOriginAtZero(bool atZero) { clock.setOriginAtZero(atZero); }

    // GL thread, the host's context current. One frame of stream time
    // `streamNs`. False with the reason (and what the module logged) when
    // the module could not be made or could not draw.
    bool draw(const HostPicture& in, const HostTarget& out, int64_t streamNs, std::string& error);
    // GL thread, the context current: the instance and every GL object go.
    void releaseGL();

private:
    bool prepare(const HostPicture& in, const HostTarget& out, std::string& error);
    void takeValues();
    // The module's input and where it draws, for this frame.
    struct Frame {
        FFGLTextureStruct input{};
        FFUInt32 fbo = 0;
        int width = 0, height = 0;
    };
    bool drawSteps(const Frame& frame, int64_t streamNs, std::string& error);

    std::shared_ptr<HostedModule> module;
    const ParamInfo* speedParam = nullptr;  // steered, when the clock is driven
    EffectInstance instance;
    FrameConversion conversion;
    ColourTarget moduleIn, moduleOut;
    StreamClock clock;
    std::vector<ClockStep> steps;

    std::mutex lock;  // guards what other threads set
    std::map<unsigned, ParamSetting> pending;
    double bpm = 0.0, barPhase0 = 0.0;
    double startLook = 0.0;
    // The beat as this frame takes it (GL thread only).
    double frameBpm = 0.0, frameBarPhase0 = 0.0;
};

// Whether the current context can run FFGL 2.x modules (desktop GL 4.1 or
// later), and the host's GL entry points loaded for it. False with what to
// change when not.
bool prepareHostContext(std::string& why);

}  // namespace hosting
