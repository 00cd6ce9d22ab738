// The frame driver in-process with a real context: GL set-up and tear-down,
// frame refusal, clock and beat, the hand-back of the host's GL state, and
// the transparent output after a failed effect set-up.

#include <chrono>
#include <cmath>
#include <thread>

#include "ffgl_host/gl_images.h"
#include "ffgl_host/gl_state.h"
#include "ffgl_host/hostile_gl_state.h"
#include "fx/fx_plugin.h"
#include "counters/gl_call_counter.h"
#include "gl/gl_fixture.h"

namespace {

const fx::EffectDescriptor kDescriptor = {"TDRV", "Driver Test", 0, "frame driver test effect"};

// Records what the driver hands its hooks.
class ProbeEffect : public fx::FxPlugin {
public:
    explicit ProbeEffect(bool buildOk = true) : fx::FxPlugin(kDescriptor), buildOk(buildOk) {
        value = addFloatParam("Value", 0.5f, 0.0f, 1.0f);
    }
    bool buildPrograms() override {
        ++builds;
        return buildOk;
    }
    void releaseGL() override { ++releases; }
    void render() override {
        ++renders;
        changedDuringRender = paramChanged(value);
        GLint fbo = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        framebufferDuringRender = fbo;
        // Leave some clutter behind: the driver must clean it up.
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, clutterTexture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
    FFGLViewportStruct viewport() const { return currentViewport; }
    float valueNow() const { return paramValue(value); }

    bool buildOk;
    int value = -1;
    int builds = 0, releases = 0, renders = 0;
    bool changedDuringRender = false;
    GLint framebufferDuringRender = -1;
    GLuint clutterTexture = 0;
};

class FrameDriver : public fxtest::GlTest {
protected:
    void SetUp() override {
        fxtest::GlTest::SetUp();
        target = ffglhost::createFramebuffer(64, 36, ffglhost::ColorFormat::RGBA32F);
        ASSERT_NE(target.fbo, 0u);
        uint8_t px[4] = {128, 128, 128, 255};
        input = ffglhost::createInputTextureRGBA8(1, 1, px);
        glGenTextures(1, &effect.clutterTexture);
    }
    void TearDown() override {
        glDeleteTextures(1, &effect.clutterTexture);
        ffglhost::deleteTexture(input);
        ffglhost::deleteFramebuffer(target);
        fxtest::GlTest::TearDown();
    }

    FFResult frame(ProbeEffect& fx, bool withInput = true) {
        FFGLTextureStruct* inputs[1] = {&input};
        ProcessOpenGLStruct record = {withInput ? 1u : 0u, withInput ? inputs : nullptr, target.fbo};
        return fx.ProcessOpenGL(&record);
    }

    ffglhost::HostFramebuffer target;
    FFGLTextureStruct input = {};
    ProbeEffect effect;
    const FFGLViewportStruct viewport = {0, 0, 64, 36};
};

TEST_F(FrameDriver, RefusesFramesWithoutGlAndMakesNoGlCall) {
    ProbeEffect fx;
    counters::GlCallCounter calls;
    EXPECT_EQ(frame(fx), FF_FAIL);  // before InitGL
    ProcessOpenGLStruct* none = nullptr;
    EXPECT_EQ(fx.ProcessOpenGL(none), FF_FAIL);
    EXPECT_EQ(calls.total(), 0u);
    EXPECT_EQ(fx.frameCount, 0u);
}

TEST_F(FrameDriver, InitFrameAndDeInitHandTheHostStateBack) {
    ffglhost::bindHostTarget(target.fbo, viewport);
    ffglhost::GlClutter clutter = ffglhost::clutterGlState();
    ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
    EXPECT_TRUE(ffglhost::diffGlState(ffglhost::readGlState(), ffglhost::handBackState(target.fbo, viewport)).empty());
    EXPECT_EQ(effect.builds, 1);
    EXPECT_NE(effect.emptyVertexArray, 0u);
    ffglhost::deleteGlClutter(clutter);

    // A frame with a viewport origin: the driver binds the host framebuffer
    // and gives back the host's viewport, whatever render left behind.
    const FFGLViewportStruct offset = {10, 20, 40, 10};
    effect.Resize(&offset);
    ASSERT_EQ(frame(effect), FF_SUCCESS);
    EXPECT_EQ(effect.renders, 1);
    EXPECT_EQ(effect.framebufferDuringRender, static_cast<GLint>(target.fbo));
    EXPECT_EQ(effect.outputWidth, 40);
    EXPECT_EQ(effect.outputHeight, 10);
    for (const std::string& d : ffglhost::diffGlState(ffglhost::readGlState(), ffglhost::handBackState(target.fbo, offset)))
        ADD_FAILURE() << "after a frame: " << d;

    ffglhost::bindHostTarget(0, viewport);
    ASSERT_EQ(effect.DeInitGL(), FF_SUCCESS);
    EXPECT_EQ(effect.releases, 1);
    EXPECT_EQ(effect.emptyVertexArray, 0u);
    EXPECT_TRUE(ffglhost::diffGlState(ffglhost::readGlState(), ffglhost::handBackState(0, viewport)).empty());
    EXPECT_EQ(frame(effect), FF_FAIL);  // released: refused
    EXPECT_EQ(effect.DeInitGL(), FF_SUCCESS);  // a second DeInitGL does nothing
    EXPECT_EQ(effect.releases, 1);
}

TEST_F(FrameDriver, InputRecordAndEmptyViewport) {
    ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
    FFGLTextureStruct padded = {30, 10, 40, 0, input.Handle};
    FFGLTextureStruct* inputs[1] = {&padded};
    ProcessOpenGLStruct record = {1, inputs, target.fbo};
    ASSERT_EQ(effect.ProcessOpenGL(&record), FF_SUCCESS);
    EXPECT_EQ(effect.inputTexture, input.Handle);
    EXPECT_EQ(effect.inputWidth, 30u);
    EXPECT_FLOAT_EQ(effect.inputMaxUV[0], 0.75f);
    EXPECT_FLOAT_EQ(effect.inputMaxUV[1], 1.0f);  // hardware height 0 → scale 1

    // A null first entry or no inputs at all: no input texture, render still runs.
    FFGLTextureStruct* nullEntry[1] = {nullptr};
    ProcessOpenGLStruct noInput = {1, nullEntry, target.fbo};
    ASSERT_EQ(effect.ProcessOpenGL(&noInput), FF_SUCCESS);
    EXPECT_EQ(effect.inputTexture, 0u);
    EXPECT_FLOAT_EQ(effect.inputMaxUV[0], 1.0f);
    EXPECT_EQ(effect.renders, 2);

    // An empty viewport refuses the frame before any GL call; the clock stands.
    const double elapsed = effect.elapsedTime;
    const FFGLViewportStruct empty = {0, 0, 0, 36};
    effect.Resize(&empty);
    {
        counters::GlCallCounter calls;
        EXPECT_EQ(frame(effect), FF_FAIL);
        EXPECT_EQ(calls.total(), 0u);
    }
    EXPECT_EQ(effect.elapsedTime, elapsed);
    EXPECT_EQ(effect.Resize(nullptr), FF_SUCCESS);  // null changes nothing
    EXPECT_EQ(effect.viewport().width, 0u);
    effect.DeInitGL();
}

TEST_F(FrameDriver, ClockStepsAreMeasuredAndLimited) {
    ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // construction-to-frame time is not counted
    ASSERT_EQ(frame(effect), FF_SUCCESS);
    EXPECT_EQ(effect.frameTimeStep, 0.016666668f);
    EXPECT_EQ(effect.elapsedTime, 0.01666666753590107);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(frame(effect), FF_SUCCESS);
    EXPECT_EQ(effect.frameTimeStep, 0.25f);  // a stall is limited

    ASSERT_EQ(frame(effect), FF_SUCCESS);
    EXPECT_GE(effect.frameTimeStep, 0.0f);
    EXPECT_LT(effect.frameTimeStep, 0.25f);
    effect.SetTime(123.0);  // the host's time is stored, never used for frames
    EXPECT_EQ(effect.hostTimeSeconds(), 123.0);
    ASSERT_EQ(frame(effect), FF_SUCCESS);
    EXPECT_LT(effect.elapsedTime, 1.0);
    EXPECT_EQ(effect.frameCount, 4u);
    effect.DeInitGL();
}

TEST_F(FrameDriver, BeatFollowsTheHostBarPhase) {
    ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
    // Each row: bar phase sent before a frame, then what that frame sees.
    const struct {
        float bar;
        float storedBar;
        float beatPhase;
        int beatIndex;
        bool changed;
        double count;
    } rows[] = {
        {0.1f, 0.1f, 0.4f, 0, false, 0},    // the first frame never counts a change
        {0.3f, 0.3f, 0.2f, 1, true, 1},
        {0.3f, 0.3f, 0.2f, 1, false, 1},
        {0.75f, 0.75f, 0.0f, 3, true, 2},
        {1.25f, 0.25f, 0.0f, 1, true, 3},   // 3 → 1 skipping beats counts one change
        {-0.25f, 0.75f, 0.0f, 3, true, 4},  // negative phases wrap into [0, 1)
        {NAN, 0.75f, 0.0f, 3, false, 4},    // not finite: the old phase stays
        {1e9f, 0.0f, 0.0f, 0, true, 5},     // every float that large is whole
    };
    for (const auto& r : rows) {
        effect.SetBeatInfo(120.0f, r.bar);
        ASSERT_EQ(frame(effect), FF_SUCCESS);
        EXPECT_EQ(effect.barPhase, r.storedBar) << r.bar;
        EXPECT_NEAR(effect.beatPhase, r.beatPhase, 1e-6) << r.bar;
        EXPECT_EQ(effect.beatIndex, r.beatIndex) << r.bar;
        EXPECT_EQ(effect.beatChanged, r.changed) << r.bar;
        EXPECT_EQ(effect.beatCount, r.count) << r.bar;
        EXPECT_DOUBLE_EQ(effect.beatPosition, effect.beatPhase + r.count) << r.bar;
    }
    // Tiny negative phases round to 1 in float; they stay inside [0, 1).
    effect.SetBeatInfo(120.0f, -1e-10f);
    EXPECT_LT(effect.barPhase, 1.0f);

    const struct {
        float bpm;
        float tempo;
    } tempos[] = {{999.0f, 999.0f}, {1.0f, 999.0f}, {1000.0f, 999.0f}, {INFINITY, 999.0f}, {60.0f, 60.0f}};
    for (const auto& t : tempos) {
        effect.SetBeatInfo(t.bpm, 0.0f);
        EXPECT_EQ(effect.tempo, t.tempo) << t.bpm;
    }
    effect.DeInitGL();
}

TEST_F(FrameDriver, ParamChangedSeesOnlyTheLastFramesChanges) {
    ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
    ASSERT_EQ(frame(effect), FF_SUCCESS);
    EXPECT_FALSE(effect.changedDuringRender);
    effect.SetFloatParameter(0, 0.9f);
    ASSERT_EQ(frame(effect), FF_SUCCESS);
    EXPECT_TRUE(effect.changedDuringRender);
    ASSERT_EQ(frame(effect), FF_SUCCESS);
    EXPECT_FALSE(effect.changedDuringRender);
    effect.DeInitGL();
    EXPECT_EQ(effect.valueNow(), 0.9f);  // values survive GL de-initialisation
}

TEST_F(FrameDriver, FailedBuildLogsOnceAndClearsEveryFrame) {
    ProbeEffect broken(false);
    ASSERT_EQ(broken.InitGL(&viewport), FF_SUCCESS);  // not an error towards the host
    EXPECT_TRUE(broken.isGlReady());
    EXPECT_TRUE(broken.hasGlFailed());
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_EQ(logLines()[0], "Vando Driver Test: GL init failed - output stays clear");

    ffglhost::clearFramebuffer(target, 0.2f, 0.4f, 0.6f, 1.0f);
    ASSERT_EQ(frame(broken), FF_SUCCESS);
    EXPECT_EQ(broken.renders, 0);
    const std::vector<float> px = ffglhost::readPixelsFloat(target);
    const size_t centre = (18 * 64 + 32) * 4;
    EXPECT_EQ(std::vector<float>(px.begin() + centre, px.begin() + centre + 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(broken.frameCount, 1u);
    broken.DeInitGL();
    EXPECT_EQ(broken.releases, 1);  // released also after a failed build
}

}  // namespace
