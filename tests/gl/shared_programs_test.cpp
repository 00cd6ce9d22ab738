// Instances drawing in one context share the effect's programs: the second
// builds nothing, the last one out deletes them, and an instance whose
// context the host destroyed leaves every other context's objects alone.

#include <memory>

#include "effect/lumivex.h"
#include "counters/gl_call_counter.h"
#include "ffgl_host/gl_images.h"
#include "ffgl_host/gl_state.h"
#include "fx/context_objects.h"
#include "fx/gl_context_key.h"
#include "gl/gl_fixture.h"

namespace {

// Every test gets a 64x36 target and input made in the process's own context, and a count of the
// object sets alive before it ran. Tests compare with that count, not with zero, so sets held
// elsewhere in the process don't upset them.
class SharedPrograms : public fxtest::GlTest {
protected:
    void SetUp() override {
        fxtest::GlTest::SetUp();
        setsBefore = fx::contextObjectSetCount();
        target = ffglhost::createFramebuffer(64, 36);
        std::vector<uint8_t> px(64 * 36 * 4);
        // i counts bytes, not pixels: the pixel at byte 252 gets red 252 % 251 = 1 and green 252 %
        // 113 = 26, so red and green soon drift apart.
        for (size_t i = 0; i < px.size(); i += 4)
            px[i] = uint8_t(i % 251), px[i + 1] = uint8_t(i % 113), px[i + 2] = 60, px[i + 3] = 255;
        input = ffglhost::createInputTextureRGBA8(64, 36, px.data());
    }
    void TearDown() override {
        // GL deletes act on the current context and a test may have left another one or none
        // current, so the context that owns these two comes back first.
        ffglhost::processGlContext()->makeCurrent();
        ffglhost::deleteTexture(input);
        ffglhost::deleteFramebuffer(target);
        // By now the instances local to the test body are destroyed, so a set still counted here
        // has lost its users.
        EXPECT_EQ(fx::contextObjectSetCount(), setsBefore) << "a set of programs outlived its instances";
        fxtest::GlTest::TearDown();
    }
    // ASSERT returns from this helper only; the calling test goes on after a failure.
    void init(Lumivex& fx) {
        ffglhost::bindHostTarget(target.fbo, viewport);
        ASSERT_EQ(fx.InitGL(&viewport), FF_SUCCESS);
        ASSERT_FALSE(fx.hasGlFailed());
    }
    std::vector<uint8_t> frame(Lumivex& fx) {
        FFGLTextureStruct* inputs[1] = {&input};
        ProcessOpenGLStruct record = {1, inputs, target.fbo};
        EXPECT_EQ(fx.ProcessOpenGL(&record), FF_SUCCESS);
        return ffglhost::readPixelsBytes(target);
    }

    const FFGLViewportStruct viewport = {0, 0, 64, 36};
    size_t setsBefore = 0;
    ffglhost::HostFramebuffer target;
    FFGLTextureStruct input = {};
};

TEST_F(SharedPrograms, OurContextIsToldApartFromNone) {
    const fx::GlContextKey ours = fx::currentGlContext();
    EXPECT_TRUE(ours.known()) << "the test context's interface is not recognised";
    EXPECT_EQ(fx::currentGlContext(), ours);
    EXPECT_NE(ours, fx::GlContextKey{});
}

TEST_F(SharedPrograms, TheSecondInstanceBuildsNothingAndTheLastOneOutDeletesThem) {
    Lumivex first, second;
    init(first);
    // Drawn before the second instance exists, as the reference for the frames it draws later.
    const std::vector<uint8_t> alone = frame(first);
    {
        // Counted in a block of its own, so that only the second instance's InitGL enters the
        // count.
        counters::GlCallCounter calls;
        init(second);
        EXPECT_EQ(calls.count("glCompileShader"), 0);
        EXPECT_EQ(calls.count("glLinkProgram"), 0);
    }
    EXPECT_EQ(frame(second), alone) << "the shared programs draw another picture";
    // Two instances, one context: one set more than before, not two.
    EXPECT_EQ(fx::contextObjectSetCount(), setsBefore + 1);
    {
        counters::GlCallCounter calls;
        first.DeInitGL();
        EXPECT_EQ(calls.count("glDeleteProgram"), 0) << "the second instance still draws with them";
    }
    EXPECT_EQ(frame(second), alone);
    {
        counters::GlCallCounter calls;
        second.DeInitGL();
        // The map passes (analysis, two blurs, surface), the caustic grid's
        // (drawn once in the set's first frame) and the look shown.
        EXPECT_EQ(calls.count("glDeleteProgram"), 6);
    }
}

TEST_F(SharedPrograms, AnInstanceInAnotherContextBuildsItsOwn) {
    Lumivex here;
    init(here);
    ffglhost::GlContext other;
    std::string error;
    ASSERT_TRUE(other.create(error)) << error;
    Lumivex there;
    {
        counters::GlCallCounter calls;
        const FFGLViewportStruct vp = {0, 0, 16, 16};
        ASSERT_EQ(there.InitGL(&vp), FF_SUCCESS);
        EXPECT_GT(calls.count("glLinkProgram"), 0);
    }
    // One set for each of the two contexts.
    EXPECT_EQ(fx::contextObjectSetCount(), setsBefore + 2);
    // This instance goes while its context still exists and is current; the process's context is
    // then made current for the other one.
    there.DeInitGL();
    other.destroy();
    ffglhost::processGlContext()->makeCurrent();
    here.DeInitGL();
}

TEST_F(SharedPrograms, AnInstanceWhoseContextWasDestroyedTouchesNoOtherContext) {
    ffglhost::GlContext doomed;
    std::string error;
    ASSERT_TRUE(doomed.create(error)) << error;
    Lumivex orphan;
    const FFGLViewportStruct vp = {0, 0, 16, 16};
    ASSERT_EQ(orphan.InitGL(&vp), FF_SUCCESS);
    doomed.destroy();

    // The host tears the instance down later, from its own context.
    ffglhost::processGlContext()->makeCurrent();
    // Contexts hand out program names independently, so this one may well equal a name the orphan
    // still remembers. A stray delete would then hit it, which glIsProgram below would show.
    const GLuint ours = glCreateProgram();
    {
        counters::GlCallCounter calls;
        EXPECT_EQ(orphan.DeInitGL(), FF_SUCCESS);
        EXPECT_EQ(calls.total(), 0u) << "GL calls into a context that is not the instance's";
    }
    EXPECT_EQ(glIsProgram(ours), GL_TRUE);
    glDeleteProgram(ours);
}

TEST_F(SharedPrograms, AnInstanceDestroyedWithoutDeinitialisingLetsGoOfItsSetWithoutAGlCall) {
    Lumivex kept;
    init(kept);
    {
        // Held by pointer so that the destructor runs while the counter is watching.
        auto dropped = std::make_unique<Lumivex>();
        init(*dropped);
        counters::GlCallCounter calls;
        dropped.reset();
        EXPECT_EQ(calls.total(), 0u);
    }
    EXPECT_EQ(fx::contextObjectSetCount(), setsBefore + 1);
    counters::GlCallCounter calls;
    kept.DeInitGL();
    // No frame is drawn in this test, so the caustic grid's program was never built: 6 - 1 = 5.
    EXPECT_EQ(calls.count("glDeleteProgram"), 5) << "the set is still the kept instance's to delete";
}

}  // namespace
