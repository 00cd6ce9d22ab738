// A program as an FFGL host: a GL context of its own (or a window's), the
// plugin module loaded and driven only through plugMain (the host core of
// hosting/core: the module, its instance, values and clock), one instance, the input texture it hands over and the framebuffer it gets
// drawn into. Pictures go in with straight alpha and are uploaded
// premultiplied, as hosts do; frames come back top row first. A clip's
// frames can go the pipelined way instead: rows prepared by other threads,
// through pixel buffers, each frame read back while the next is drawn.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/no_copies.h"
#include "ffgl_host/gl_context.h"
#include "ffgl_host/gl_images.h"
#include "ffgl_host/pixel_buffers.h"
#include "hosting/core/effect_instance.h"
#include "hosting/core/hosted_module.h"
#include "hosting/core/param_values.h"
#include "hosting/core/stream_clock.h"
#include "media/image.h"

namespace session {

using hosting::ParamCatalog;
using hosting::ParamInfo;
using hosting::ParamSetting;

class EffectSession : NoCopies {
public:
    EffectSession() = default;
    ~EffectSession();

    // Draw in the GL context that is current when start() is called (a
    // window's) instead of making one; it must stay current meanwhile.
    void useCurrentContext() { sharedContext = true; }

    // Loads the module and initialises it; reads its parameter catalogue.
    // Needs no GL context (--list uses only this). The module's log lines go
    // to `log`, or to standard error as "plugin: ..." when it is null.
    bool load(const std::string& pluginPath, std::string& error, FFLogCallback log = nullptr);
    // Creates the GL context and an instance drawing width x height.
    bool start(int width, int height, std::string& error);
    // A new output size, as a host's output changes: FF_RESIZE, or, for a
    // module that refuses it, a new instance that gets every value sent so far.
    bool resize(int width, int height, std::string& error);

    const hosting::PluginModule& module() const { return hosted.module(); }
    const hosting::ModuleDescription& description() const { return hosted.description(); }
    const ParamCatalog& catalog() const { return hosted.catalog(); }
    FFInstanceID instanceId() const { return effect.id(); }
    int maxTextureSize() const { return maxTexture; }
    int outputWidth() const { return width; }
    int outputHeight() const { return height; }
    // What the host hands over and gets back, for showing them.
    const FFGLTextureStruct& inputTexture() const { return input; }
    const ffglhost::HostFramebuffer& outputFramebuffer() const { return output; }

    // Renders to files: the module's monotonic clock becomes one the host
    // sets (module_clock.h), so a frame's step is what the host says, not
    // how long drawing took. False, with the reason, when the module's
    // clock cannot be driven; it then keeps real time. Live hosts never
    // call it.
    bool driveClock(std::string& why) { return hosted.driveClock(why); }
    bool clockDriven() const { return hosted.clockDriven(); }

    // Draws the frame at stream time `streamNs` into the output framebuffer
    // on the driven clock (stream_clock.h): the first one at look time
    // `clock`'s start, the others at the stream's time after it. The
    // module's "Speed" (`speed`, null when it has none) is steered by it.
    bool renderAt(hosting::StreamClock& clock, const ParamInfo* speed, int64_t streamNs, std::string& error);

    // Values sent before start() wait for the instance.
    void apply(const ParamSetting& setting);
    void apply(const std::vector<ParamSetting>& settings);
    void setFloat(unsigned index, float value);
    void setBeat(float bpm, float barPhase);
    // The host's time in seconds (FF_SET_TIME).
    void setTime(double seconds);

    // Hands `picture` (straight alpha, top row first) to the plugin as its
    // input from the next frame on.
    void setInput(const media::Image& picture);
    // One frame at the instance's size into the output framebuffer.
    bool renderFrame(std::string& error);
    // One frame at a small size into a scratch framebuffer: advances the
    // plugin's clock without paying for a full-size frame.
    bool renderScratchFrame(std::string& error);
    // The last output frame, top row first; straight alpha unless
    // `premultiplied` (the picture over black, for outputs without alpha).
    media::Image readFrame(bool premultiplied = false);
    // Same into a caller's buffer (straight RGBA), reused across frames.
    void readFrameInto(media::Image& frame, bool premultiplied);

    // The pipelined way, for hosts that prepare pictures and finish frames
    // on threads of their own. Rows are premultiplied RGBA in GL order
    // (pixel_buffers.h: a top-first picture is passed as its last row and
    // minus its stride), so the GL thread only copies. The input alternates
    // between two textures: a picture's upload does not wait for the plugin
    // to have drawn from the last one.
    bool setInputRows(int width, int height, const uint8_t* rows, ptrdiff_t stride, std::string& error);
    // After renderFrame(): the frame stays in its framebuffer and the next
    // is drawn into another one; the frame before it is read into a pixel
    // buffer now. So no read waits for the frame being drawn: llvmpipe
    // copies the older frame while its threads shade the newer, and a GPU
    // copies it while the host goes on. outputFramebuffer() then no longer
    // shows the last frame.
    bool startReadFrame(std::string& error);
    // Frames started and not finished; kFramesHeld of them can wait, the
    // host finishes the oldest once there are more.
    static constexpr int kFramesHeld = 2;
    int framesBeingRead() const { return transfers.readsWaiting() + (holding ? 1 : 0); }
    // The oldest started frame into `rows`, outputWidth() x outputHeight(),
    // as drawn (premultiplied).
    bool finishReadFrame(uint8_t* rows, ptrdiff_t stride, std::string& error);

private:
    bool process(const ffglhost::HostFramebuffer& target, std::string& error);
    void stop();

    hosting::HostedModule hosted;
    hosting::EffectInstance effect;
    ffglhost::GlContext context;
    bool sharedContext = false;
    std::vector<hosting::ClockStep> steps;
    int width = 0, height = 0;
    int maxTexture = 0;
    FFGLTextureStruct input{};
    FFGLTextureStruct otherInput{};  // the pipelined way's second input texture
    ffglhost::PixelBuffers transfers;
    ffglhost::HostFramebuffer output;
    ffglhost::HostFramebuffer heldOutput;  // the last frame, once startReadFrame() moved on
    bool holding = false;
    std::vector<uint8_t> upload;
};

}  // namespace session
