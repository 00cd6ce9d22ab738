// What a long night in a host does to the module, driven through the headless
// host only: a soak of thousands of frames with a look switch and random
// control values (in range, out of range, not finite) every frame; several
// instances alive at once with interleaved frames; instance churn; and calls
// in orders hosts are not supposed to use.
//
// After every call: no GL error, the GL state handed back exactly, and for
// drawn frames an output whose alpha is the input's alpha, with finite,
// premultiplied colour (the host framebuffer is RGBA32F so a NaN would show).
// Across a run: heap use that stops growing after warm-up, and no GL object
// of ours alive after deinstantiate.
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "effect/controls.h"
#include "effect/looks.h"
#include "ffgl_host/hostile_gl_state.h"
#include "host/host_fixture.h"
#include "host/instance_calls.h"
#include "reliability/reliability_checks.h"

using namespace ffglhost;
using namespace hosting;
using namespace reliability;
using hosttest::InstanceCalls;
using hosttest::joinLines;

namespace {

constexpr FFUInt32 kW = 64, kH = 48;
constexpr FFGLViewportStruct kFull = {0, 0, kW, kH};

// Parameters the tests steer by index.
constexpr FFUInt32 kLook = lumivex::parameterNamed("Look"), kIntensity = lumivex::parameterNamed("Intensity"),
                   kAngle = lumivex::parameterNamed("Light Angle"), kSpeed = lumivex::parameterNamed("Speed"),
                   kFlash = lumivex::parameterNamed("Flash On Beat"), kDepth = lumivex::parameterNamed("Depth"),
                   kSmooth = lumivex::parameterNamed("Smooth");

const bool driverOnOneThread = rasterizeOnCallingThread();

// --- Fixture -----------------------------------------------------------------------

class Reliability : public hosttest::HostFixture {
protected:
    Reliability() : HostFixture(ModuleLifetime::Process) {}

    void TearDown() override {
        HostFixture::TearDown();
        for (auto& f : framebuffers) deleteFramebuffer(f);
    }

    // An RGBA32F host framebuffer, so that a NaN or an infinity survives to the read-back.
    HostFramebuffer target(FFUInt32 w, FFUInt32 h) {
        framebuffers.push_back(createFramebuffer(w, h, ColorFormat::RGBA32F));
        return framebuffers.back();
    }

    // The picture as a float input texture, sampled nearest so that output
    // pixels see exactly one input texel each.
    FFGLTextureStruct input(FFUInt32 w, FFUInt32 h, const std::vector<float>& rgba) {
        TextureOptions options;
        options.linearFilter = false;
        inputs.push_back(createInputTextureRGBA32F(w, h, rgba.data(), options));
        return inputs.back();
    }

    FFResult setControl(FFInstanceID id, FFUInt32 index, float value) {
        return setParameterFloat(module, id, index, value);
    }

    // One frame as a host sends it: target bound, then FF_PROCESS_OPENGL.
    FFResult frame(FFInstanceID id, const HostFramebuffer& out, const FFGLViewportStruct& vp,
                   const std::vector<FFGLTextureStruct>& frameInputs) {
        bindHostTarget(out.fbo, vp);
        return processFrame(module, id, frameInputs, out.fbo);
    }

    // Picture `variant` as an input, and a target of its own to draw into.
    struct Scene {
        HostFramebuffer out;
        std::vector<float> pixels;
        FFGLTextureStruct in{};
    };
    Scene scene(int variant) {
        Scene s;
        s.out = target(kW, kH);
        s.pixels = picture(kW, kH, variant);
        s.in = input(kW, kH, s.pixels);
        return s;
    }

    // The scene drawn by an instance with its animation frozen (Speed 0);
    // `first` is its first frame, which every later frame with the same
    // settings must repeat.
    struct Frozen : Scene {
        FFInstanceID id = nullptr;
        std::vector<float> first;
    };
    void frozen(int variant, Frozen& f) {
        static_cast<Scene&>(f) = scene(variant);
        bindHostTarget(f.out.fbo, kFull);
        f.id = instantiate(kFull);
        ASSERT_NE(f.id, nullptr);
        ASSERT_EQ(setControl(f.id, kSpeed, 0.0f), FF_SUCCESS);
        ASSERT_EQ(frame(f.id, f.out, kFull, {f.in}), FF_SUCCESS);
        f.first = readPixelsFloat(f.out);
        ASSERT_EQ(outputFault(f.first, f.pixels, kW), "");
    }

    // What must hold after any call: no GL error, the host's state handed back.
    ::testing::AssertionResult cleanAfter(const char* call, FFUInt32 fbo, const FFGLViewportStruct& vp) {
        const CallFaults faults = faultsAfterCall(fbo, vp);
        if (faults.clean()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "after " << call << ":" << joinLines(faults.lines());
    }

    std::vector<HostFramebuffer> framebuffers;
};

// --- Soak --------------------------------------------------------------------------

TEST_F(Reliability, SoakWithRandomControlsEveryFrame) {
    constexpr int kFrames = 4000;
    const Scene s = scene(0);
    const GlObjectWatch objects;

    bindHostTarget(s.out.fbo, kFull);
    FFInstanceID id = instantiate(kFull);
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(cleanAfter("instantiate", s.out.fbo, kFull));
    const std::vector<Control> list = controlsOf(module);
    ASSERT_EQ(list.size(), size_t(lumivex::kParameterCount));

    // A fixed seed: a failure names its frame and replays the same way.
    std::mt19937 rng(20261213u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> values(list.size());
    HeapTrend heap(kFrames, 500, 250);
    for (int f = 0; f < kFrames; ++f) {
        for (size_t i = 0; i < list.size(); ++i) {
            values[i] = randomValue(rng, list[i]);
            ASSERT_EQ(setControl(id, FFUInt32(i), values[i]), FF_SUCCESS) << "frame " << f << " control " << i;
        }
        if (f % 5 == 0) {
            const Control beat{FF_TYPE_STANDARD, -2.0f, 2.0f};
            ASSERT_EQ(setBeatInfo(module, id, 200.0f * unit(rng), randomValue(rng, beat)), FF_SUCCESS);
        }
        if (f % 13 == 0) {
            ASSERT_EQ(setTime(module, id, double(f) * (unit(rng) < 0.5f ? -1e9 : 0.016)), FF_SUCCESS);
        }

        const std::string context = "frame " + std::to_string(f) + ": " + describeValues(values);
        ASSERT_EQ(frame(id, s.out, kFull, {s.in}), FF_SUCCESS) << context;
        ASSERT_TRUE(cleanAfter("a frame", s.out.fbo, kFull)) << context;
        const std::string fault = outputFault(readPixelsFloat(s.out), s.pixels, kW);
        ASSERT_EQ(fault, "") << context;
        heap.sample();
    }
    ASSERT_TRUE(heap.enough());
    const long growth = heap.growth();

    ASSERT_EQ(deinstantiate(id), FF_SUCCESS);
    ASSERT_TRUE(cleanAfter("deinstantiate", s.out.fbo, kFull));
    const std::vector<std::string> leftovers = objects.added();
    std::printf("[ soak     ] %d frames, heap growth after warm-up %ld bytes, GL objects left %zu\n", kFrames, growth,
                leftovers.size());
    EXPECT_LT(growth, kHeapSlack);
    EXPECT_TRUE(leftovers.empty()) << joinLines(leftovers);
    EXPECT_TRUE(logLines().empty()) << joinLines(logLines());
}

// --- Several instances -------------------------------------------------------------

TEST_F(Reliability, InstancesSideBySideKeepTheirOwnOutputs) {
    // Each instance has its own size, picture and set of looks. Speed 0 and
    // no flash freeze the animation, so a configuration always draws the same
    // picture: the one it drew when its instance was alone.
    struct Slot {
        FFGLViewportStruct viewport;
        int variant;
    };
    const Slot slots[] = {{{0, 0, 64, 48}, 1}, {{0, 0, 48, 64}, 2}, {{0, 0, 32, 32}, 3}, {{0, 0, 96, 24}, 4}};
    constexpr size_t kSlots = sizeof(slots) / sizeof(slots[0]);
    constexpr int kConfigs = 3;
    constexpr int kRounds = 120;
    auto configure = [this](FFInstanceID id, size_t slot, int config) {
        const float s = float(slot), c = float(config);
        const std::pair<FFUInt32, float> settings[] = {
            {kLook, float((slot * 7 + size_t(config) * 5) % lumivex::kLookCount)},
            {kIntensity, 0.5f + 0.8f * c},
            {kAngle, -90.0f + 60.0f * c + 20.0f * s},
            {kDepth, 1.0f + 0.5f * c},
            {kSmooth, 0.2f + 0.3f * c},
            {kSpeed, 0.0f},
            {kFlash, 0.0f},
        };
        for (const auto& [index, value] : settings)
            if (setControl(id, index, value) != FF_SUCCESS) return false;
        return true;
    };

    std::vector<HostFramebuffer> outs;
    std::vector<std::vector<float>> pictures;
    std::vector<FFGLTextureStruct> ins;
    for (const Slot& s : slots) {
        outs.push_back(target(s.viewport.width, s.viewport.height));
        pictures.push_back(picture(s.viewport.width, s.viewport.height, s.variant));
        ins.push_back(input(s.viewport.width, s.viewport.height, pictures.back()));
    }
    const GlObjectWatch objects;

    // References: one instance at a time.
    std::vector<std::vector<std::vector<float>>> reference(kSlots);
    for (size_t s = 0; s < kSlots; ++s) {
        bindHostTarget(outs[s].fbo, slots[s].viewport);
        FFInstanceID alone = instantiate(slots[s].viewport);
        ASSERT_NE(alone, nullptr);
        for (int c = 0; c < kConfigs; ++c) {
            ASSERT_TRUE(configure(alone, s, c));
            ASSERT_EQ(frame(alone, outs[s], slots[s].viewport, {ins[s]}), FF_SUCCESS);
            reference[s].push_back(readPixelsFloat(outs[s]));
            ASSERT_EQ(outputFault(reference[s].back(), pictures[s], slots[s].viewport.width), "");
        }
        ASSERT_EQ(deinstantiate(alone), FF_SUCCESS);
    }

    // All alive at once, frames interleaved in a new order every round, each
    // instance switching between its configurations.
    std::vector<FFInstanceID> ids;
    for (const Slot& s : slots) {
        bindHostTarget(0, s.viewport);
        ids.push_back(instantiate(s.viewport));
        ASSERT_NE(ids.back(), nullptr);
    }
    std::mt19937 rng(7u);
    std::vector<size_t> order = {0, 1, 2, 3};
    int frames = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t s : order) {
            const int c = std::uniform_int_distribution<int>(0, kConfigs - 1)(rng);
            ASSERT_TRUE(configure(ids[s], s, c));
            clearFramebuffer(outs[s], 1.0f, 0.0f, 1.0f, 1.0f);
            ASSERT_EQ(frame(ids[s], outs[s], slots[s].viewport, {ins[s]}), FF_SUCCESS);
            ASSERT_TRUE(cleanAfter("an interleaved frame", outs[s].fbo, slots[s].viewport));
            const std::vector<float> got = readPixelsFloat(outs[s]);
            ASSERT_TRUE(got == reference[s][size_t(c)])
                << "instance " << s << " configuration " << c << " in round " << round
                << " differs from its picture drawn alone";
            ++frames;
        }
    }
    for (FFInstanceID id : ids) {
        bindHostTarget(0, kFull);
        ASSERT_EQ(deinstantiate(id), FF_SUCCESS);
        ASSERT_TRUE(cleanAfter("deinstantiate", 0, kFull));
    }
    const std::vector<std::string> leftovers = objects.added();
    std::printf("[ side by side ] %zu instances, %d interleaved frames, GL objects left %zu\n", kSlots, frames,
                leftovers.size());
    EXPECT_TRUE(leftovers.empty()) << joinLines(leftovers);
    EXPECT_TRUE(logLines().empty()) << joinLines(logLines());
}

// --- Churn -------------------------------------------------------------------------

TEST_F(Reliability, InstanceChurnLeavesNoGlObjectAndNoMemoryBehind) {
    // Every look has its turn, whatever their number.
    constexpr int kCycles = std::max(100, 2 * lumivex::kLookCount);
    const Scene s = scene(5);
    const GlObjectWatch objects;

    HeapTrend heap(kCycles, 10, 20);
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const std::string context = "cycle " + std::to_string(cycle);
        bindHostTarget(s.out.fbo, kFull);
        FFInstanceID id = instantiate(kFull);
        ASSERT_NE(id, nullptr) << context;
        ASSERT_TRUE(cleanAfter("instantiate", s.out.fbo, kFull)) << context;
        ASSERT_EQ(setControl(id, kLook, float(cycle % lumivex::kLookCount)), FF_SUCCESS);
        // Two frames: the first makes the maps, the second reuses them.
        for (int f = 0; f < 2; ++f) {
            ASSERT_EQ(frame(id, s.out, kFull, {s.in}), FF_SUCCESS) << context;
            ASSERT_TRUE(cleanAfter("a frame", s.out.fbo, kFull)) << context;
        }
        ASSERT_EQ(outputFault(readPixelsFloat(s.out), s.pixels, kW), "") << context;
        bindHostTarget(s.out.fbo, kFull);
        ASSERT_EQ(deinstantiate(id), FF_SUCCESS) << context;
        ASSERT_TRUE(cleanAfter("deinstantiate", s.out.fbo, kFull)) << context;
        heap.sample();
    }
    ASSERT_TRUE(heap.enough());
    const long growth = heap.growth();
    const std::vector<std::string> leftovers = objects.added();
    std::printf("[ churn    ] %d instances made and destroyed, heap growth after warm-up %ld bytes, GL objects left %zu\n",
                kCycles, growth, leftovers.size());
    EXPECT_LT(growth, kHeapSlack);
    EXPECT_TRUE(leftovers.empty()) << joinLines(leftovers);
    EXPECT_TRUE(logLines().empty()) << joinLines(logLines());
}

// --- Unusual call orders ---------------------------------------------------------------

TEST_F(Reliability, InstanceCallsWithoutALiveInstanceAreRefusedAndTouchNothing) {
    // Process before instantiate, calls after deinstantiate (twice), and IDs
    // that were never ours: refused, and neither GL nor the host's picture changes.
    const Scene s = scene(6);

    bindHostTarget(s.out.fbo, kFull);
    FFInstanceID stale = instantiate(kFull);
    ASSERT_NE(stale, nullptr);
    ASSERT_EQ(deinstantiate(stale), FF_SUCCESS);
    int notOurs = 0;
    const std::pair<const char*, FFInstanceID> ids[] = {
        {"null", nullptr}, {"stale", stale}, {"foreign", &notOurs}, {"odd value", reinterpret_cast<FFInstanceID>(0x10)}};

    const InstanceCalls calls(s.out.fbo, &s.in);

    clearFramebuffer(s.out, 0.25f, 0.5f, 0.75f, 1.0f);
    const std::vector<float> picture = readPixelsFloat(s.out);
    GlClutter clutter = clutterGlState();
    const GlStateSnapshot hostState = readGlState();
    for (const auto& [name, id] : ids)
        for (const InstanceCalls::Call& call : calls.calls()) {
            const FFMixed answer = module.call(call.code, call.input, id);
            EXPECT_EQ(answer.UIntValue, FF_FAIL) << "code " << call.code << " with a " << name << " instance";
            const std::vector<std::string> changed = diffGlState(readGlState(), hostState);
            EXPECT_TRUE(changed.empty()) << "code " << call.code << " with a " << name << " instance:"
                                         << joinLines(changed);
            EXPECT_TRUE(drainGlErrors().empty()) << "code " << call.code << " with a " << name << " instance";
        }
    deleteGlClutter(clutter);
    EXPECT_TRUE(readPixelsFloat(s.out) == picture) << "the host's picture changed";

    // The module still works afterwards.
    bindHostTarget(s.out.fbo, kFull);
    FFInstanceID id = instantiate(kFull);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(frame(id, s.out, kFull, {s.in}), FF_SUCCESS);
    EXPECT_TRUE(cleanAfter("a frame", s.out.fbo, kFull));
}

TEST_F(Reliability, ResizeToNothingAndBack) {
    Frozen s;
    ASSERT_NO_FATAL_FAILURE(frozen(7, s));

    const FFGLViewportStruct empties[] = {{0, 0, 0, 0}, {0, 0, kW, 0}, {0, 0, 0, kH}, {7, 9, 0, 0},
                                          {0, 0, 0x80000000u, kH}, {0, 0, kW, 0xFFFFFFFFu}};
    for (const FFGLViewportStruct& empty : empties) {
        const std::string context = "viewport " + std::to_string(empty.width) + "x" + std::to_string(empty.height);
        ASSERT_EQ(resize(module, s.id, empty), FF_SUCCESS) << context;
        clearFramebuffer(s.out, 1.0f, 0.0f, 1.0f, 1.0f);
        const std::vector<float> marker = readPixelsFloat(s.out);
        for (int f = 0; f < 3; ++f) {
            EXPECT_EQ(frame(s.id, s.out, kFull, {s.in}), FF_FAIL) << context;
            EXPECT_TRUE(cleanAfter("a refused frame", s.out.fbo, kFull)) << context;
        }
        EXPECT_TRUE(readPixelsFloat(s.out) == marker) << context << ": a refused frame drew";

        // Back to the full size: the same picture as before.
        ASSERT_EQ(resize(module, s.id, kFull), FF_SUCCESS) << context;
        ASSERT_EQ(frame(s.id, s.out, kFull, {s.in}), FF_SUCCESS) << context;
        EXPECT_TRUE(cleanAfter("a frame after resizing back", s.out.fbo, kFull)) << context;
        EXPECT_TRUE(readPixelsFloat(s.out) == s.first) << context;
    }
    // A null viewport changes nothing.
    EXPECT_EQ(module.callPtr(FF_RESIZE, nullptr, s.id).UIntValue, FF_SUCCESS);
    ASSERT_EQ(frame(s.id, s.out, kFull, {s.in}), FF_SUCCESS);
    EXPECT_TRUE(readPixelsFloat(s.out) == s.first);
}

TEST_F(Reliability, ViewportsFarTallerThanAnyTextureAreSurvived) {
    // Found by the fuzzer: a viewport of 400 x 1668180259 made the effect ask
    // for maps 133 texels wide and half a billion tall, and Mesa's llvmpipe
    // crashed the host process (it does for any texture side from 2^25).
    // Such a frame may fail to make its maps, but the host lives on and the
    // instance draws normally again once the viewport is sane.
    Frozen s;
    ASSERT_NO_FATAL_FAILURE(frozen(10, s));

    const FFGLViewportStruct tall[] = {{0, 0, 400, 1668180259u}, {0, 0, 16, 1u << 29}, {0, 0, 1, 0x7FFFFFFFu},
                                       {0, 0, 1200, 0x7FFFFFFFu}};
    for (const FFGLViewportStruct& viewport : tall) {
        const std::string context = std::to_string(viewport.width) + " x " + std::to_string(viewport.height);
        ASSERT_EQ(resize(module, s.id, viewport), FF_SUCCESS) << context;
        bindHostTarget(s.out.fbo, viewport);
        const GlStateSnapshot host = readGlState();  // GL holds the viewport to its own maximum
        const FFGLViewportStruct held = {FFUInt32(host.viewport[0]), FFUInt32(host.viewport[1]),
                                         FFUInt32(host.viewport[2]), FFUInt32(host.viewport[3])};
        EXPECT_EQ(processFrame(module, s.id, {s.in}, s.out.fbo), FF_SUCCESS) << context;
        drainGlErrors();  // the driver refuses maps that tall, as it may
        const std::vector<std::string> handBack = diffGlState(readGlState(), handBackState(s.out.fbo, held));
        EXPECT_TRUE(handBack.empty()) << context << joinLines(handBack);

        ASSERT_EQ(resize(module, s.id, kFull), FF_SUCCESS) << context;
        ASSERT_EQ(frame(s.id, s.out, kFull, {s.in}), FF_SUCCESS) << context;
        EXPECT_TRUE(cleanAfter("a frame at the normal size again", s.out.fbo, kFull)) << context;
        EXPECT_TRUE(readPixelsFloat(s.out) == s.first) << context;
    }
}

TEST_F(Reliability, FramesWithoutInputBetweenFramesWithInput) {
    Frozen s;
    ASSERT_NO_FATAL_FAILURE(frozen(8, s));

    // The ways a host says "no picture this frame".
    FFGLTextureStruct* nullEntry[1] = {nullptr};
    FFGLTextureStruct texture = s.in;
    FFGLTextureStruct* oneEntry[1] = {&texture};
    const ProcessOpenGLStruct noPicture[] = {
        {0, nullptr, s.out.fbo},    // no inputs
        {1, nullEntry, s.out.fbo},  // a null entry
        {1, nullptr, s.out.fbo},    // a count without an array
        {0, oneEntry, s.out.fbo},   // an array with a count of 0
    };
    for (int round = 0; round < 10; ++round)
        for (const ProcessOpenGLStruct& record : noPicture) {
            const std::string context = "round " + std::to_string(round) + ", record with " +
                                        std::to_string(record.numInputTextures) + " inputs";
            clearFramebuffer(s.out, 1.0f, 0.0f, 1.0f, 1.0f);
            const std::vector<float> marker = readPixelsFloat(s.out);
            bindHostTarget(s.out.fbo, kFull);
            ProcessOpenGLStruct copy = record;
            EXPECT_EQ(module.callPtr(FF_PROCESS_OPENGL, &copy, s.id).UIntValue, FF_SUCCESS) << context;
            EXPECT_TRUE(cleanAfter("a frame without input", s.out.fbo, kFull)) << context;
            EXPECT_TRUE(readPixelsFloat(s.out) == marker) << context << ": the host's picture changed";

            ASSERT_EQ(frame(s.id, s.out, kFull, {s.in}), FF_SUCCESS) << context;
            EXPECT_TRUE(cleanAfter("a frame with input", s.out.fbo, kFull)) << context;
            EXPECT_TRUE(readPixelsFloat(s.out) == s.first) << context;
        }
}

TEST_F(Reliability, LifecycleCallsInOddOrdersKeepInstancesWorking) {
    const Scene s = scene(9);
    bindHostTarget(s.out.fbo, kFull);
    FFInstanceID a = instantiate(kFull);
    FFInstanceID b = instantiate(kFull);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    auto drawsWell = [&](FFInstanceID id, const char* after) {
        clearFramebuffer(s.out, 0, 0, 0, 0);
        if (frame(id, s.out, kFull, {s.in}) != FF_SUCCESS) return ::testing::AssertionFailure() << "refused after " << after;
        if (::testing::AssertionResult r = cleanAfter(after, s.out.fbo, kFull); !r) return r;
        const std::string fault = outputFault(readPixelsFloat(s.out), s.pixels, kW);
        if (!fault.empty()) return ::testing::AssertionFailure() << "after " << after << ": " << fault;
        return ::testing::AssertionSuccess();
    };

    // Disconnect before any connect, connect twice, disconnect twice.
    EXPECT_EQ(disconnect(module, a), FF_SUCCESS);
    EXPECT_TRUE(drawsWell(a, "disconnect before connect"));
    EXPECT_EQ(connect(module, a), FF_SUCCESS);
    EXPECT_EQ(connect(module, a), FF_SUCCESS);
    EXPECT_TRUE(drawsWell(a, "connect twice"));
    EXPECT_EQ(disconnect(module, a), FF_SUCCESS);
    EXPECT_EQ(disconnect(module, a), FF_SUCCESS);
    EXPECT_TRUE(drawsWell(a, "disconnect twice"));

    // FF_DEINITIALISE while instances live: they keep working, and the
    // global queries come back with a new prototype.
    EXPECT_EQ(deinitialise(module), FF_SUCCESS);
    EXPECT_TRUE(drawsWell(a, "deinitialise with live instances"));
    EXPECT_EQ(getNumParameters(module), FFUInt32(lumivex::kParameterCount));
    EXPECT_EQ(deinitialise(module), FF_SUCCESS);
    EXPECT_EQ(deinitialise(module), FF_SUCCESS);
    EXPECT_TRUE(drawsWell(b, "deinitialise twice"));

    // Double deinstantiate: the second is refused, the other instance and a
    // new one are unaffected.
    bindHostTarget(s.out.fbo, kFull);
    EXPECT_EQ(deinstantiate(a), FF_SUCCESS);
    EXPECT_EQ(hosting::deinstantiate(module, a), FF_FAIL);
    EXPECT_TRUE(cleanAfter("double deinstantiate", s.out.fbo, kFull));
    EXPECT_TRUE(drawsWell(b, "another instance's double deinstantiate"));
    FFInstanceID c = instantiate(kFull);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(drawsWell(c, "instantiate after double deinstantiate"));
    EXPECT_TRUE(logLines().empty()) << joinLines(logLines());
}

}  // namespace
