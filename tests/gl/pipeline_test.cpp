// The effect's render pipeline in-process: what a frame without input does,
// where the final pass draws, when the maps are reallocated, and that a
// steady-state frame neither allocates nor asks GL for anything.

#include "effect/lumivex.h"
#include "ffgl_host/gl_images.h"
#include "ffgl_host/gl_state.h"
#include "counters/allocation_counter.h"
#include "counters/gl_call_counter.h"
#include "gl/gl_fixture.h"

namespace {

// Google Test builds a new fixture for each test, so every test starts with a fresh effect whose
// clock and maps are untouched. A test calls init() before its first frame(), and pixel() then
// reads what the frame left in the target.
class Pipeline : public fxtest::GlTest {
protected:
    void SetUp() override {
        fxtest::GlTest::SetUp();
        target = ffglhost::createFramebuffer(200, 120);
        ASSERT_NE(target.fbo, 0u);
        std::vector<uint8_t> px(16 * 16 * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = 200, px[i + 1] = 120, px[i + 2] = 60, px[i + 3] = 255;
        input = ffglhost::createInputTextureRGBA8(16, 16, px.data());
    }
    void TearDown() override {
        // Released before the base TearDown, whose pending-error check then also covers the GL
        // calls made here.
        fx.DeInitGL();
        ffglhost::deleteTexture(input);
        ffglhost::deleteFramebuffer(target);
        fxtest::GlTest::TearDown();
    }
    void init(const FFGLViewportStruct& vp) {
        ffglhost::bindHostTarget(target.fbo, vp);
        ASSERT_EQ(fx.InitGL(&vp), FF_SUCCESS);
        // InitGL reports success even when the programs fail to build, and frames would then only
        // come out clear, so the failure flag is checked too.
        ASSERT_FALSE(fx.hasGlFailed()) << "programs did not build";
    }
    FFResult frame(bool withInput = true) {
        FFGLTextureStruct* inputs[1] = {&input};
        ProcessOpenGLStruct record = {withInput ? 1u : 0u, withInput ? inputs : nullptr, target.fbo};
        return fx.ProcessOpenGL(&record);
    }
    std::vector<uint8_t> pixel(int x, int y) {
        const std::vector<uint8_t> all = ffglhost::readPixelsBytes(target);
        // Four bytes per pixel, row after row: (65, 5) in the 200-wide target starts at byte (5 *
        // 200 + 65) * 4 = 4260.
        const size_t i = (size_t(y) * target.width + size_t(x)) * 4;
        return {all[i], all[i + 1], all[i + 2], all[i + 3]};
    }

    Lumivex fx;
    ffglhost::HostFramebuffer target;
    FFGLTextureStruct input = {};
};

TEST_F(Pipeline, AFrameWithoutInputLeavesTheHostFramebufferAndClockAlone) {
    init({0, 0, 200, 120});
    ffglhost::clearFramebuffer(target, 0.2f, 0.4f, 0.6f, 0.8f);
    const std::vector<uint8_t> before = ffglhost::readPixelsBytes(target);
    ASSERT_EQ(frame(false), FF_SUCCESS);
    EXPECT_EQ(ffglhost::readPixelsBytes(target), before);
    EXPECT_EQ(fx.animationTime(), 0.0);

    ASSERT_EQ(frame(true), FF_SUCCESS);
    EXPECT_NE(ffglhost::readPixelsBytes(target), before);
    EXPECT_GT(fx.animationTime(), 0.0);
    // The driver limits one frame's step to 0.25 s, so a slow machine cannot push a single counted
    // step past this.
    EXPECT_LE(fx.animationTime(), 0.25);
}

TEST_F(Pipeline, TheFinalPassDrawsAtTheOriginWhateverTheViewportOrigin) {
    init({0, 0, 200, 120});
    ffglhost::clearFramebuffer(target, 0, 0, 1, 1);
    const FFGLViewportStruct offset = {100, 60, 60, 40};
    fx.Resize(&offset);
    ASSERT_EQ(frame(), FF_SUCCESS);
    // Drawn: (0, 0) .. (60, 40). Untouched: the viewport's own area beyond it.
    EXPECT_NE(pixel(5, 5), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_NE(pixel(55, 35), (std::vector<uint8_t>{0, 0, 255, 255}));
    // x = 65 lies just right of the 60-pixel drawn width, while (130, 80) below is inside the
    // viewport's own rectangle, 100..160 by 60..100.
    EXPECT_EQ(pixel(65, 5), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(130, 80), (std::vector<uint8_t>{0, 0, 255, 255}));
    // Although the pass drew at the origin, the host must get its offset viewport back.
    EXPECT_TRUE(ffglhost::diffGlState(ffglhost::readGlState(), ffglhost::handBackState(target.fbo, offset)).empty());
}

TEST_F(Pipeline, MapsAreReallocatedOnlyWhenTheMapSizeChanges) {
    init({0, 0, 200, 120});
    // Order matters: each count is relative to the maps left by the row before. The first three
    // sizes are all 16:9; 4:3 gives 256 * 4 / 3, cut to 341. That change remakes 1 analysis, 4
    // blurred and 1 surface map, but not the caustic grid, hence 6 instead of 7.
    const struct {
        FFUInt32 w, h;
        int allocations;
    } steps[] = {
        // First frame: the analysis map, two pairs of blurred maps, the
        // surface map and the one-texel caustic grid its program first draws into.
        {1920, 1080, 7},
        {2560, 1440, 0},  // same map size
        {1280, 720, 0},
        {1024, 768, 6},   // 341 x 256
        {1024, 768, 0},
    };
    for (const auto& s : steps) {
        const FFGLViewportStruct vp = {0, 0, s.w, s.h};
        fx.Resize(&vp);
        // Only one counter may be alive at a time; the loop body's scope ends each before the next
        // starts from zero.
        counters::GlCallCounter calls;
        ASSERT_EQ(frame(), FF_SUCCESS);
        EXPECT_EQ(calls.count("glTexImage2D"), s.allocations) << s.w << "x" << s.h;
    }
}

TEST_F(Pipeline, SteadyStateFramesMakeNoAllocationNoQueryAndNoUniformLookup) {
    init({0, 0, 200, 120});
    ASSERT_EQ(frame(), FF_SUCCESS);  // warm-up: maps made, uniform locations cached
    ASSERT_EQ(frame(), FF_SUCCESS);
    counters::GlCallCounter calls;
    counters::AllocationCounter allocations;
    ASSERT_EQ(frame(), FF_SUCCESS);
    // Read before the table below is built, since building it may itself allocate.
    EXPECT_EQ(allocations.count(), 0);
    const counters::GlCallCounter::Counts want = {
        {"glGetUniformLocation", 0}, {"glGetIntegerv", 0}, {"glGetFloatv", 0},
        {"glGetBooleanv", 0},        {"glGetError", 0},    {"glTexImage2D", 0},
        {"glCheckFramebufferStatus", 0},
        {"glDrawArrays", 5},  // analysis, two blurs (both maps each), surface, final
    };
    EXPECT_EQ(calls.counts(want), want);
}

}  // namespace
