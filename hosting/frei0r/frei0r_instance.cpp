#include "hosting/frei0r/frei0r_instance.h"

#include <cstdio>
#include <cstring>

#include "host/ffgl_types.h"
#include "hosting/frei0r/current_context.h"

namespace hosting {
namespace frei0r {
namespace {

// The record frei0r.h gives a colour (three floats).
struct Colour {
    float r, g, b;
};

// One line a process: the slicing that causes it is a host setting.
std::atomic<bool> slicingSaid{false};

// FFGL effects are given a tempo so that their beat-driven parts move;
// frei0r hosts have none: 120 beats a minute, the bar starting at time 0,
// as lumivex-render without --bpm.
constexpr double kTempo = 120.0;

}  // namespace

Frei0rInstance::Frei0rInstance(std::shared_ptr<const Frei0rEffect> e, unsigned w, unsigned h)
    : effect(std::move(e)), width(int(w)), height(int(h)), hosted(effect->module) {
    hosted.setBeat(kTempo, 0.0);
    // A frame shows the look of its own time, whichever instance draws it
    // and in whatever order (melt's workers each draw every fourth frame;
    // an editor seeks anywhere).
    hosted.setOriginAtZero(true);
    values.resize(effect->params.size());
    for (size_t i = 0; i < effect->params.size(); ++i) {
        const Frei0rParam& p = effect->params[i];
        Value& v = values[i];
        for (size_t c = 0; c < p.ffgl.size() && c < 3; ++c) {
            const ParamInfo& f = p.ffgl[c];
            v.numbers[c] = p.type == kBool ? (f.defaultValue >= 0.5f ? 1.0 : 0.0) : numberToFrei0r(f, f.defaultValue);
        }
        const ParamInfo& f = p.ffgl.front();
        if (f.type == FF_TYPE_OPTION)
            v.text = f.elements[choiceOfValue(f, f.defaultValue)].name;
        else if (p.type == kString)
            v.text = f.defaultText;
    }
}

Frei0rInstance::~Frei0rInstance() {
    std::lock_guard<std::mutex> hold(callLock);
    if (!context) return;
    CurrentContext kept;
    {
        ContextUse use(*context);
        if (use.current()) releaseGL();
    }
    // The last instance of a thread's context destroys it here, before the
    // thread's own contexts are put back.
    context.reset();
}

void Frei0rInstance::releaseGL() {
    hosted.releaseGL();
    transfer.release();
    releaseTarget(input);
    releaseTarget(output);
}

void Frei0rInstance::logOnce(std::atomic<bool>& said, const std::string& line) const {
    if (said.exchange(true)) return;
    std::fprintf(stderr, "%s: %s\n", effect->frei0rName.c_str(), line.c_str());
}

void Frei0rInstance::setValue(int index, const void* value) {
    if (index < 0 || size_t(index) >= effect->params.size() || !value) return;
    const Frei0rParam& p = effect->params[size_t(index)];
    const ParamInfo& first = p.ffgl.front();
    std::lock_guard<std::mutex> hold(valuesLock);
    Value& v = values[size_t(index)];
    if (p.type == kColour) {
        const auto* c = static_cast<const Colour*>(value);
        const double channels[3] = {c->r, c->g, c->b};
        for (size_t i = 0; i < 3; ++i) v.numbers[i] = frei0rNumber(p.ffgl[i], channels[i]);
    } else if (p.type == kString) {
        const char* text = *static_cast<const char* const*>(value);
        if (!text) text = "";
        if (first.type == FF_TYPE_OPTION) {
            size_t element = 0;
            std::string error;
            if (!choiceFromText(first, text, element, error)) {
                logOnce(choiceSaid, error);
                return;
            }
            v.text = first.elements[element].name;
            hosted.setFloat(first.index, first.elements[element].value);
        } else {
            v.text = text;
            ParamSetting s;
            s.index = first.index;
            s.isText = true;
            s.text = v.text;
            hosted.set(s);
        }
        return;
    } else if (p.type == kBool) {
        v.numbers[0] = toggleFromFrei0r(*static_cast<const double*>(value));
    } else {
        v.numbers[0] = frei0rNumber(first, *static_cast<const double*>(value));
    }
    for (const ParamSetting& s : settingsFromNumbers(p, v.numbers, 3)) hosted.set(s);
}

void Frei0rInstance::getValue(int index, void* value) {
    if (index < 0 || size_t(index) >= effect->params.size() || !value) return;
    const Frei0rParam& p = effect->params[size_t(index)];
    std::lock_guard<std::mutex> hold(valuesLock);
    const Value& v = values[size_t(index)];
    if (p.type == kColour)
        *static_cast<Colour*>(value) = Colour{float(v.numbers[0]), float(v.numbers[1]), float(v.numbers[2])};
    else if (p.type == kString)
        *static_cast<const char**>(value) = v.text.c_str();
    else
        *static_cast<double*>(value) = v.numbers[0];
}

void Frei0rInstance::update(const void* caller, double time, const uint32_t* in, uint32_t* out) {
    if (!in || !out) return;
    std::unique_lock<std::mutex> hold(callLock, std::try_to_lock);
    if (!hold.owns_lock()) {
        logOnce(slicingSaid,
                "the host calls one instance from several threads at once (MLT slicing a frame: the filter's "
                "\"threads\" property); calls are taken one at a time and each strip is lit as a picture of its "
                "own. Leave \"threads\" unset on this filter (melt: do not add threads=...) for whole-frame looks");
        hold.lock();
    }
    std::string error;
    if (!failed && !draw(caller, time, in, out, error)) {
        failed = true;
        logOnce(failureSaid, "cannot draw, frames pass unchanged: " + error);
    }
    if (failed && in != out) std::memcpy(out, in, size_t(width) * size_t(height) * 4);
}

bool Frei0rInstance::draw(const void* caller, double time, const uint32_t* in, uint32_t* out, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the host made the instance " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    if (!unitKnown) {
        std::string library;
        unit = timeUnitOfCaller(caller, library);
        unitKnown = true;
    }
    CurrentContext kept;
    if (!context) {
        context = OffscreenContext::forThisThread(error);
        if (!context) {
            error = "no offscreen OpenGL 4.1 context: " + error;
            return false;
        }
    }
    ContextUse use(*context);
    if (!use.current()) {
        error = "cannot make the offscreen context current";
        return false;
    }
    if (!sizeTarget(input, width, height) || !sizeTarget(output, width, height)) {
        error = "cannot make " + std::to_string(width) + "x" + std::to_string(height) + " framebuffers";
        return false;
    }
    // frei0r's rows are top first and straight; the one copy into the
    // pixel buffer turns them over (walking up from the last row) and
    // premultiplies, and the one copy back does the reverse, so the frame
    // needs no conversion pass on the GPU.
    const ptrdiff_t stride = ptrdiff_t(width) * 4;
    const uint8_t* lastIn = reinterpret_cast<const uint8_t*>(in) + stride * (height - 1);
    uint8_t* lastOut = reinterpret_cast<uint8_t*>(out) + stride * (height - 1);
    if (!transfer.upload(input.texture, width, height, lastIn, -stride, ffglhost::RowAlpha::Premultiply)) {
        error = "cannot upload the frame";
        return false;
    }
    const int64_t streamNs = streamNanoseconds(time, unit);
    const HostPicture picture{input.texture, width, height, Alpha::Premultiplied, true};
    const HostTarget target{output.fbo, width, height, Alpha::Premultiplied, true};
    if (!hosted.draw(picture, target, streamNs, error)) return false;
    if (!transfer.startRead(output.fbo, width, height) ||
        !transfer.finishRead(lastOut, -stride, ffglhost::RowAlpha::Unpremultiply)) {
        transfer.dropReads();
        error = "cannot read the frame back";
        return false;
    }
    return true;
}

}  // namespace frei0r
}  // namespace hosting
