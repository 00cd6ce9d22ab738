// lumivex-soak: the long soak, a night of a show in minutes. Frames go
// through the headless host at a small size with a random look and random
// control values every frame (in range, out of range, not finite), random
// beat and time now and then, a hostile host GL state now and then, and the
// instance re-created every few thousand frames.
//
// After every call it checks what the reliability suite checks: no GL error,
// the GL state handed back, no log line; after every frame an output with
// the input's alpha and finite, premultiplied colour (the host framebuffer
// is RGBA32F, so a NaN would show); across the run heap use that stops
// growing after warm-up; after every re-creation no GL object of ours left.
//
//   lumivex-soak [--frames N] [--recreate N] [--seed N] [--plugin PATH]
//
// It prints progress and ends with one line of totals; the exit code is 0
// when nothing was found, 1 when something was, 2 when it could not start.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ffgl_host/gl_context.h"
#include "ffgl_host/gl_images.h"
#include "ffgl_host/gl_state.h"
#include "hosting/core/ffgl_calls.h"
#include "ffgl_host/hostile_gl_state.h"
#include "ffgl_host/log_capture.h"
#include "hosting/core/plugin_module.h"
#include "reliability/reliability_checks.h"

using namespace ffglhost;
using namespace hosting;
using namespace reliability;

namespace {

constexpr FFUInt32 kW = 64, kH = 48;
constexpr FFGLViewportStruct kFull = {0, 0, kW, kH};
constexpr int kPictures = 4;
constexpr int kShownFaults = 20;  // the first ones are printed in full; all are counted

struct Options {
    long frames = 100000;
    long recreate = 2500;
    unsigned seed = 1;
    std::string plugin = LUMIVEX_PLUGIN_PATH;
};

bool parseCount(const char* text, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v <= 0) return false;
    out = v;
    return true;
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long n = 0;
        if (a == "--frames" && hasValue && parseCount(argv[i + 1], n)) {
            o.frames = n;
        } else if (a == "--recreate" && hasValue && parseCount(argv[i + 1], n)) {
            o.recreate = n;
        } else if (a == "--seed" && hasValue && parseCount(argv[i + 1], n)) {
            o.seed = unsigned(n);
        } else if (a == "--plugin" && hasValue) {
            o.plugin = argv[i + 1];
        } else {
            std::fprintf(stderr, "lumivex-soak: bad argument '%s'\n"
                                 "usage: lumivex-soak [--frames N] [--recreate N] [--seed N] [--plugin PATH]\n",
                         a.c_str());
            return false;
        }
        ++i;
    }
    return true;
}

std::string duration(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ldh %02ldm", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ldm %02lds", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lds", s);
    return text;
}

class Soak {
public:
    explicit Soak(const Options& options) : o(options), rng(options.seed) {}

    int run() {
        std::string error;
        GlContext* context = processGlContext(&error);
        if (!context || !context->makeCurrent()) {
            std::fprintf(stderr, "lumivex-soak: no GL context: %s\n", error.c_str());
            return 2;
        }
        if (!module.load(o.plugin, error)) {
            std::fprintf(stderr, "lumivex-soak: cannot load %s: %s\n", o.plugin.c_str(), error.c_str());
            return 2;
        }
        drainGlErrors();
        clearLogLines();
        module.setLogCallback(&captureLogLine);
        if (initialise(module) != FF_SUCCESS) {
            std::fprintf(stderr, "lumivex-soak: FF_INITIALISE_V2 refused\n");
            return 2;
        }
        out = createFramebuffer(kW, kH, ColorFormat::RGBA32F);
        for (int v = 0; v < kPictures; ++v) {
            pictures.push_back(picture(kW, kH, v));
            TextureOptions nearest;
            nearest.linearFilter = false;
            inputs.push_back(createInputTextureRGBA32F(kW, kH, pictures.back().data(), nearest));
        }
        controls = controlsOf(module);
        values.resize(controls.size());
        drainGlErrors();
        objects.emplace();

        std::printf("soak: %ld frames at %ux%u, a new instance every %ld frames, seed %u\n", o.frames, kW, kH,
                    o.recreate, o.seed);
        std::fflush(stdout);
        // The heap is read when an instance has just gone: what it built
        // (a program per look shown, its maps) is the instance's working
        // set, up to all the looks, and goes with it; what stays and grows
        // from one instance to the next is a leak.
        const size_t instances = size_t(o.frames / o.recreate) + 1;
        const size_t warmup = instances / 5;
        const size_t window = std::max<size_t>(instances / 10, 1);
        HeapTrend heap(instances, warmup, window);
        const auto start = std::chrono::steady_clock::now();
        const long progressEvery = std::max<long>(o.frames / 20, 1000);

        for (long f = 0; f < o.frames; ++f) {
            if (f % o.recreate == 0) {
                if (id) {
                    destroyInstance();
                    heap.sample();
                }
                bindHostTarget(out.fbo, kFull);
                id = instantiate(module, kFull);
                if (!id) {
                    fault("frame " + std::to_string(f) + ": instantiate refused");
                    break;
                }
                checkCall("instantiate", f);
                picked = int(f / o.recreate) % kPictures;
            }
            frame(f);
            if ((f + 1) % progressEvery == 0 && f + 1 < o.frames) {
                const double spent = seconds(start);
                const double rate = double(f + 1) / spent;
                std::printf("soak: %ld/%ld frames (%ld%%), %ld faults, %.0f frames/s, about %s left\n", f + 1,
                            o.frames, (f + 1) * 100 / o.frames, faults(), rate,
                            duration(double(o.frames - f - 1) / rate).c_str());
                std::fflush(stdout);
            }
        }
        if (id) {
            destroyInstance();
            heap.sample();
        }
        deinitialise(module);
        module.setLogCallback(nullptr);
        countLogLines(o.frames);
        heapGrowth = heap.growth();
        if (heapGrowth >= kHeapSlack)
            fault("heap grew by " + std::to_string(heapGrowth) + " bytes after warm-up (" + std::to_string(warmup) +
                  " instances)");

        for (auto& t : inputs) deleteTexture(t);
        deleteFramebuffer(out);
        std::printf("soak: %ld frames run in %s, %ld GL errors, %ld hand-back mismatches, %ld NaN frames, "
                    "memory growth after warm-up %ld bytes, %zu GL objects left, %ld other faults\n",
                    framesRun, duration(seconds(start)).c_str(), glErrors, handBackMismatches, nanFrames, heapGrowth,
                    objectsLeft, otherFaults);
        return faults() == 0 && heapGrowth < kHeapSlack ? 0 : 1;
    }

private:
    static double seconds(std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    long faults() const { return glErrors + handBackMismatches + nanFrames + long(objectsLeft) + otherFaults; }

    void fault(const std::string& what) {
        if (shownFaults < kShownFaults) std::printf("soak: FAULT %s\n", what.c_str());
        if (++shownFaults == kShownFaults) std::printf("soak: further faults are counted, not shown\n");
        std::fflush(stdout);
    }

    void countLogLines(long f) {
        if (logLineCount() == 0) return;
        for (const std::string& line : logLines()) {
            ++otherFaults;
            fault("frame " + std::to_string(f) + ": log line: " + line);
        }
        clearLogLines();
    }

    // What must hold after any call.
    void checkCall(const char* call, long f) {
        const CallFaults found = faultsAfterCall(out.fbo, kFull);
        if (!found.clean()) {
            glErrors += long(found.glErrors.size());
            if (!found.handBack.empty()) ++handBackMismatches;
            std::string text = "frame " + std::to_string(f) + ", after " + call + ":";
            for (const std::string& line : found.lines()) text += " [" + line + "]";
            fault(text + " with " + describeValues(values));
            // The next call starts from the host's state again.
            bindHostTarget(out.fbo, kFull);
        }
        countLogLines(f);
    }

    void expectSuccess(FFResult result, const char* call, long f) {
        if (result == FF_SUCCESS) return;
        ++otherFaults;
        fault("frame " + std::to_string(f) + ": " + call + " refused");
    }

    void frame(long f) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (size_t i = 0; i < controls.size(); ++i) {
            values[i] = randomValue(rng, controls[i]);
            expectSuccess(setParameterFloat(module, id, FFUInt32(i), values[i]), "FF_SET_PARAMETER", f);
            checkCall("FF_SET_PARAMETER", f);
        }
        if (unit(rng) < 0.2f) {
            const Control bpm{FF_TYPE_STANDARD, 20.0f, 200.0f}, phase{FF_TYPE_STANDARD, 0.0f, 1.0f};
            expectSuccess(setBeatInfo(module, id, randomValue(rng, bpm), randomValue(rng, phase)), "FF_SET_BEATINFO",
                          f);
            checkCall("FF_SET_BEATINFO", f);
        }
        if (unit(rng) < 0.05f) {
            static const double times[] = {0.0, -1e9, 1e300, -1.0, 1e-300};
            const double t = unit(rng) < 0.5f ? double(f) / 60.0 : times[std::uniform_int_distribution<int>(0, 4)(rng)];
            expectSuccess(setTime(module, id, t), "FF_SET_TIME", f);
            checkCall("FF_SET_TIME", f);
        }

        // Now and then the host calls with its own state left behind: every
        // handed-back field, and one more setting from the list.
        GlClutter clutter;
        const bool hostile = unit(rng) < 0.02f;
        if (hostile) {
            clutter = clutterGlState();
            const std::vector<HostileGlSetting>& settings = hostileGlSettings();
            settings[std::uniform_int_distribution<size_t>(0, settings.size() - 1)(rng)].apply(clutter);
            bindHostTarget(out.fbo, kFull);
        }
        const FFResult drawn = processFrame(module, id, {inputs[size_t(picked)]}, out.fbo);
        ++framesRun;
        expectSuccess(drawn, "FF_PROCESS_OPENGL", f);
        checkCall(hostile ? "a frame under hostile host state" : "a frame", f);
        if (hostile) deleteGlClutter(clutter);
        const std::string wrong = outputFault(readPixelsFloat(out), pictures[size_t(picked)], kW);
        if (!wrong.empty()) {
            if (isNotFiniteFault(wrong))
                ++nanFrames;
            else
                ++otherFaults;
            fault("frame " + std::to_string(f) + ": " + wrong + " with " + describeValues(values));
        }
    }

    void destroyInstance() {
        bindHostTarget(out.fbo, kFull);
        expectSuccess(deinstantiate(module, id), "FF_DEINSTANTIATE_GL", framesRun);
        id = nullptr;
        checkCall("deinstantiate", framesRun);
        const std::vector<std::string> left = objects->added();
        if (left.size() > objectsLeft) {
            std::string text = "after frame " + std::to_string(framesRun) + ", GL objects left:";
            for (const std::string& l : left) text += " " + l;
            fault(text);
        }
        objectsLeft = std::max(objectsLeft, left.size());
    }

    Options o;
    std::mt19937 rng;
    PluginModule module;
    FFInstanceID id = nullptr;
    HostFramebuffer out;
    std::vector<std::vector<float>> pictures;
    std::vector<FFGLTextureStruct> inputs;
    int picked = 0;
    std::vector<Control> controls;
    std::vector<float> values;
    std::optional<GlObjectWatch> objects;  // from the start of the run

    long framesRun = 0, glErrors = 0, handBackMismatches = 0, nanFrames = 0, otherFaults = 0, heapGrowth = 0;
    size_t objectsLeft = 0;
    int shownFaults = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;
    rasterizeOnCallingThread();
    return Soak(options).run();
}
