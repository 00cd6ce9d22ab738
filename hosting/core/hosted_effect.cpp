/*
 * Runs one FFGL instance inside a host's frame. Setters leave values under a lock; draw() saves
 * the host's GL state, prepares the instance and any intermediate targets, takes the values,
 * converts the input, lets the stream clock decide which steps the module runs, and converts the
 * result back. A side that is already in the module's layout skips its target and its conversion.
 * prepareHostContext has to succeed first, since the rest calls GL through the entry points it
 * loads.
 */
#include "hosting/core/hosted_effect.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "hosting/core/gl_entry_points.h"
#include "hosting/core/gl_state_guard.h"
#include "hosting/core/look_time.h"
#include "hosting/core/module_clock.h"
#include "hosting/core/module_log.h"

namespace hosting {
namespace {

// The pointer leads into the module's catalog, so it is good only while the module stays loaded;
// HostedEffect holds the shared_ptr for that. Null means that "Speed", if there is one, is an
// ordinary parameter.
const ParamInfo* steeredSpeed(const HostedModule& m) {
    if (!m.clockDriven()) return nullptr;
    const ParamInfo* p = findParam(m.catalog(), "Speed");
    return p && p->type == FF_TYPE_STANDARD && p->max > 0.0f ? p : nullptr;
}

std::string withModuleLog(const std::string& error, uint64_t mark) {
    std::string text = error;
    for (const std::string& line : moduleLogSince(mark)) text += "\n  " + line;
    return text;
}

}  // namespace

// Members are initialised in the order they are declared: module, speedParam, then clock. The
// parameter m is empty after the move, so the later ones read the member, which must not be null.
HostedEffect::HostedEffect(std::shared_ptr<HostedModule> m)
    : module(std::move(m)), speedParam(steeredSpeed(*module)), clock(speedParam ? speedParam->max : 0.0f) {
    if (speedParam) clock.setSpeed(speedParam->defaultValue);
}

void HostedEffect::set(const ParamSetting& s) {
    std::lock_guard<std::mutex> hold(lock);
    // Keyed by index: of several values set for one parameter between two frames, the last one
    // wins.
    pending[s.index] = s;
}

void HostedEffect::setFloat(unsigned index, float value) {
    set(ParamSetting::number(index, value));
}

void HostedEffect::setBeat(double newBpm, double phase) {
    std::lock_guard<std::mutex> hold(lock);
    bpm = newBpm;
    barPhase0 = phase;
}

void HostedEffect::setStartLook(double seconds) {
    std::lock_guard<std::mutex> hold(lock);
    startLook = seconds;
}

// Moves everything other threads have set into GL-thread state in one go, so a value that arrives
// during the frame waits for the next one.
void HostedEffect::takeValues() {
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& entry : pending) {
        // Speed goes to the clock, which hands it back in each step; drawSteps sends it to the
        // module from there.
        if (speedParam && entry.first == speedParam->index)
            clock.setSpeed(entry.second.value);
        else
            instance.set(entry.second);
    }
    pending.clear();
    frameBpm = bpm;
    frameBarPhase0 = barPhase0;
    clock.setStartLook(startLook);
}

// Makes only what this frame lacks. The instance comes last because it is created or resized
// against the framebuffer it will draw into.
bool HostedEffect::prepare(const HostPicture& in, const HostTarget& out, std::string& error) {
    if ((!in.moduleLayout || !out.moduleLayout) && !conversion.create(error)) return false;
    if ((!in.moduleLayout && !sizeTarget(moduleIn, in.width, in.height)) ||
        (!out.moduleLayout && !sizeTarget(moduleOut, out.width, out.height))) {
        error = "cannot make " + std::to_string(out.width) + "x" + std::to_string(out.height) + " framebuffers";
        return false;
    }
    const FFUInt32 target = out.moduleLayout ? out.fbo : moduleOut.fbo;
    if (!instance.live()) {
        // A new instance has no past, so the clock must not carry on from the stream position of
        // the one before.
        clock.forgetStream();
        return instance.create(module->module(), out.width, out.height, target, error);
    }
    return instance.resize(out.width, out.height, target, error);
}

bool HostedEffect::drawSteps(const Frame& frame, int64_t streamNs, std::string& error) {
    if (clock.restartNeeded(streamNs)) {
        // The look only moves forwards: an earlier time needs a new instance.
        if (!instance.remake(frame.fbo, error)) return false;
        clock.restart();
    }
    // Nanoseconds to seconds: 1500000000 gives 1.5.
    const double seconds = double(streamNs) * 1e-9;
    if (module->description().takesTime) instance.setTime(seconds);
    if (frameBpm > 0.0) instance.setBeat(float(frameBpm), float(barPhaseAt(frameBarPhase0, frameBpm, seconds)));
    clock.plan(streamNs, steps);
    // One frame may take several steps. Clock and speed are set before each, as the module reads
    // them while it processes; a kept step draws into the frame's target, the others go through
    // processScratch.
    for (const ClockStep& step : steps) {
        if (module->clockDriven()) ModuleClock::set(step.reading);
        if (speedParam) instance.send(speedParam->index, step.speed);
        const bool ok = step.kept ? instance.process(frame.input, frame.fbo, frame.width, frame.height, error)
                                  : instance.processScratch(frame.input, error);
        if (!ok) return false;
    }
    return true;
}

bool HostedEffect::draw(const HostPicture& in, const HostTarget& out, int64_t streamNs, std::string& error) {
    // Taken before anything can fail, so that the error includes what the module logged while
    // being created.
    const uint64_t mark = moduleLogMark();
    GlStateGuard hostState;
    hostState.save();
    bool ok = prepare(in, out, error);
    if (ok) {
        // Only after a successful prepare: otherwise the pending values stay queued for the next
        // attempt.
        takeValues();
        // The module draws at the host's output size; an input of another
        // size is the module's to sample, as in any FFGL host.
        Frame frame;
        frame.input.Width = frame.input.HardwareWidth = FFUInt32(in.width);
        frame.input.Height = frame.input.HardwareHeight = FFUInt32(in.height);
        frame.input.Handle = in.moduleLayout ? in.texture : moduleIn.texture;
        frame.fbo = out.moduleLayout ? out.fbo : moduleOut.fbo;
        frame.width = out.width;
        frame.height = out.height;
        if (!in.moduleLayout)
            conversion.draw(in.texture, in.width, in.height, in.alpha, Alpha::Premultiplied, moduleIn.fbo);
        ok = drawSteps(frame, streamNs, error);
    }
    // Skipped after a failure, so a half-made frame is not converted into the host's framebuffer.
    if (ok && !out.moduleLayout)
        conversion.draw(moduleOut.texture, out.width, out.height, Alpha::Premultiplied, out.alpha, out.fbo);
    // Reached on failure too; the steps above return no error past this point.
    hostState.restore();
    if (!ok) error = withModuleLog(error, mark);
    return ok;
}

void HostedEffect::releaseGL() {
    GlStateGuard hostState;
    hostState.save();
    // The instance goes before the targets it was given to draw into.
    instance.destroy();
    conversion.release();
    releaseTarget(moduleIn);
    releaseTarget(moduleOut);
    hostState.restore();
}

bool prepareHostContext(std::string& why) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        why = "no OpenGL context is current";
        return false;
    }
    // Tested before the number, since such a string starts with words and would fail the parse
    // below with a less useful message.
    if (std::strstr(version, "OpenGL ES")) {
        why = std::string("the context is OpenGL ES (") + version + "); FFGL modules need desktop OpenGL 4.1";
        return false;
    }
    int major = 0, minor = 0;
    // The version string starts with major.minor: "4.1" and "4.6" pass, "3.3" and "4.0" do not.
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2 || major < 4 || (major == 4 && minor < 1)) {
        why = std::string("the context is OpenGL ") + version + "; FFGL modules need OpenGL 4.1 or later";
        return false;
    }
    return loadGlEntryPoints(why);
}

}  // namespace hosting
