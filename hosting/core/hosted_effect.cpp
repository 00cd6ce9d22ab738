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

HostedEffect::HostedEffect(std::shared_ptr<HostedModule> m)
    : module(std::move(m)), speedParam(steeredSpeed(*module)), clock(speedParam ? speedParam->max : 0.0f) {
    if (speedParam) clock.setSpeed(speedParam->defaultValue);
}

void HostedEffect::set(const ParamSetting& s) {
    std::lock_guard<std::mutex> hold(lock);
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

void HostedEffect::restartTime() {
    std::lock_guard<std::mutex> hold(lock);
    restart = true;
}

void HostedEffect::takeValues() {
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& entry : pending) {
        if (speedParam && entry.first == speedParam->index)
            clock.setSpeed(entry.second.value);
        else
            instance.set(entry.second);
    }
    pending.clear();
    clock.setStartLook(startLook);
    if (restart) {
        clock.forgetStream();
        restart = false;
    }
}

bool HostedEffect::prepare(const HostPicture& in, const HostTarget& out, std::string& error) {
    if (!conversion.create(error)) return false;
    if (!sizeTarget(moduleIn, in.width, in.height) || !sizeTarget(moduleOut, out.width, out.height)) {
        error = "cannot make " + std::to_string(out.width) + "x" + std::to_string(out.height) + " framebuffers";
        return false;
    }
    const int width = out.width, height = out.height;
    if (!instance.live()) {
        clock.forgetStream();
        return instance.create(module->module(), width, height, moduleOut.fbo, error);
    }
    return instance.resize(width, height, moduleOut.fbo, error);
}

bool HostedEffect::drawSteps(int64_t streamNs, std::string& error) {
    if (clock.restartNeeded(streamNs)) {
        // The look only moves forwards: an earlier time needs a new instance.
        if (!instance.remake(moduleOut.fbo, error)) return false;
        clock.restart();
    }
    const double seconds = double(streamNs) * 1e-9;
    if (module->description().takesTime) instance.setTime(seconds);
    double beatBpm, phase0;
    {
        std::lock_guard<std::mutex> hold(lock);
        beatBpm = bpm;
        phase0 = barPhase0;
    }
    if (beatBpm > 0.0) instance.setBeat(float(beatBpm), float(barPhaseAt(phase0, beatBpm, seconds)));
    clock.plan(streamNs, steps);
    FFGLTextureStruct input{};
    input.Width = input.HardwareWidth = FFUInt32(moduleIn.width);
    input.Height = input.HardwareHeight = FFUInt32(moduleIn.height);
    input.Handle = moduleIn.texture;
    for (const ClockStep& step : steps) {
        if (module->clockDriven()) ModuleClock::set(step.reading);
        if (speedParam) instance.send(speedParam->index, step.speed);
        const bool ok = step.kept ? instance.process(input, moduleOut.fbo, moduleOut.width, moduleOut.height, error)
                                  : instance.processScratch(input, error);
        if (!ok) return false;
    }
    return true;
}

bool HostedEffect::draw(const HostPicture& in, const HostTarget& out, int64_t streamNs, std::string& error) {
    const uint64_t mark = moduleLogMark();
    GlStateGuard hostState;
    hostState.save();
    bool ok = prepare(in, out, error);
    if (ok) {
        takeValues();
        // The module draws at the host's output size; an input of another
        // size is the module's to sample, as in any FFGL host.
        conversion.draw(in.texture, in.width, in.height, in.alpha, Alpha::Premultiplied, moduleIn.fbo);
        ok = drawSteps(streamNs, error);
    }
    if (ok) conversion.draw(moduleOut.texture, out.width, out.height, Alpha::Premultiplied, out.alpha, out.fbo);
    hostState.restore();
    if (!ok) error = withModuleLog(error, mark);
    return ok;
}

void HostedEffect::releaseGL() {
    GlStateGuard hostState;
    hostState.save();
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
    if (std::strstr(version, "OpenGL ES")) {
        why = std::string("the context is OpenGL ES (") + version + "); FFGL modules need desktop OpenGL 4.1";
        return false;
    }
    int major = 0, minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2 || major < 4 || (major == 4 && minor < 1)) {
        why = std::string("the context is OpenGL ") + version + "; FFGL modules need OpenGL 4.1 or later";
        return false;
    }
    return loadGlEntryPoints(why);
}

}  // namespace hosting
