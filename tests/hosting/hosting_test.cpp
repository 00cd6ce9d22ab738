// The host core: what every bridge relies on, without any host program.
// Plain logic (the stream clock, module folders, descriptions as text),
// then the core in a GL context of our own as a host's would be: a frame
// drawn through it leaves the host's GL state exactly as the host had it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "ffgl_host/gl_context.h"
#include "ffgl_host/gl_images.h"
#include "ffgl_host/gl_state.h"
#include "ffgl_host/hostile_gl_state.h"
#include "hosting/core/hosted_effect.h"
#include "hosting/core/isolated_description.h"
#include "hosting/core/look_time.h"
#include "hosting/core/module_search.h"
#include "hosting/core/stream_clock.h"

namespace {

using hosting::ClockStep;
using hosting::StreamClock;

constexpr int64_t kSecond = 1000000000;

double lookAfter(const std::vector<ClockStep>& steps, double look, int64_t& lastReading, bool first) {
    // What the module does with the steps: 1/60 on its first frame, else
    // the reading's step held to 0 .. 0.25, times Speed.
    for (size_t i = 0; i < steps.size(); ++i) {
        float step = (first && i == 0) ? hosting::kFirstFrameStep
                                       : std::min(float(double(steps[i].reading - lastReading) * 1e-9), 0.25f);
        look += double(step * steps[i].speed);
        lastReading = steps[i].reading;
    }
    return look;
}

TEST(StreamClock, TheLookFollowsStreamTimeWhateverTheGaps) {
    struct Case {
        const char* name;
        float speed;
        double startLook;
        std::vector<double> times;  // stream seconds of the frames
    } cases[] = {
        {"30 fps at speed 1", 1.0f, 0.0, {0.0, 1 / 30.0, 2 / 30.0, 3 / 30.0}},
        {"a jump of a second at speed 1", 1.0f, 0.0, {0.0, 1.0, 2.5}},
        {"a jump of a minute at speed 2", 2.0f, 0.0, {0.0, 0.04, 60.0, 60.04}},
        {"a start look, then 25 fps", 0.5f, 3.2, {5.0, 5.04, 5.08}},
    };
    for (const Case& c : cases) {
        StreamClock clock(4.0f);
        clock.setSpeed(c.speed);
        clock.setStartLook(c.startLook);
        std::vector<ClockStep> steps;
        double look = 0.0;
        int64_t last = 0;
        for (size_t i = 0; i < c.times.size(); ++i) {
            const int64_t ns = int64_t(std::llround(c.times[i] * 1e9));
            clock.plan(ns, steps);
            ASSERT_FALSE(steps.empty());
            EXPECT_TRUE(steps.back().kept) << c.name;
            look = lookAfter(steps, look, last, i == 0);
            const double want = c.startLook + c.speed * (c.times[i] - c.times[0]);
            EXPECT_NEAR(look, want, 1e-5) << c.name << ", frame " << i;
            EXPECT_NEAR(clock.look(), look, 1e-9) << c.name;
            for (const ClockStep& s : steps) EXPECT_LE(s.speed, 4.0f) << c.name;
        }
    }
}

TEST(StreamClock, FramesThatFollowOnAreOneCallAtTheUsersSpeedAndTimeGoingBackRestarts) {
    StreamClock clock(4.0f);
    clock.setSpeed(1.5f);
    std::vector<ClockStep> steps;
    clock.plan(0, steps);
    ASSERT_EQ(steps.size(), 1u);  // look time 0: one frame at speed 0
    EXPECT_EQ(steps[0].speed, 0.0f);
    clock.plan(kSecond / 30, steps);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].speed, 1.5f);
    EXPECT_FALSE(clock.restartNeeded(kSecond / 30));
    EXPECT_TRUE(clock.restartNeeded(0));
    // A new instance after time went back starts at that time's look...
    clock.restart();
    clock.plan(kSecond / 2, steps);
    int64_t last = 0;
    EXPECT_NEAR(lookAfter(steps, 0.0, last, true), 0.75, 1e-5);
    // ...and a new stream at its start look.
    clock.forgetStream();
    clock.plan(3 * kSecond, steps);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].speed, 0.0f);
    // Without a speed to steer, every frame is one call at the stream's reading.
    StreamClock plain(0.0f);
    plain.plan(5 * kSecond, steps);
    const int64_t first = steps[0].reading;
    plain.plan(7 * kSecond, steps);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].reading - first, 2 * kSecond);
}

TEST(ModuleSearch, FoldersInOrderAndTheFirstModuleOfANameWins) {
    EXPECT_EQ(hosting::moduleFolders("/a:relative::/b:/a", "/home/u", "/pkg"),
              (std::vector<std::string>{"/a", "/b", "/home/u/.local/lib/ffgl", "/usr/local/lib/ffgl", "/usr/lib/ffgl",
                                        "/pkg"}));
    EXPECT_EQ(hosting::moduleFolders(nullptr, "", ""),
              (std::vector<std::string>{"/usr/local/lib/ffgl", "/usr/lib/ffgl"}));
    const std::vector<std::string> found = hosting::findModules({LUMIVEX_TEST_MODULES, LUMIVEX_TEST_MODULES "/.."});
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), std::string(LUMIVEX_TEST_MODULES) + "/CrashingModule.so");
}

TEST(IsolatedDescription, ModulesThatCrashOrAreNoneAreToldApartFromEffects) {
    struct Case {
        const char* file;
        const char* why;  // "" for an effect that can be hosted
    } cases[] = {
        {"ProbeEffect.so", ""},
        {"ProbeSource.so", "it is a source, not an effect"},
        {"CrashingModule.so", "it crashed (signal 11)"},
        {"NotAnEffect.so", "exports no plugMain"},
    };
    for (const Case& c : cases) {
        hosting::ModuleDescription d;
        std::string why;
        const bool described = hosting::describeInChild(std::string(LUMIVEX_TEST_MODULES) + "/" + c.file, d, why);
        if (described) why = hosting::whyNotHostableEffect(d);
        if (*c.why == 0) {
            EXPECT_EQ(why, "") << c.file;
            EXPECT_EQ(d.name, "Probe Effect");
            EXPECT_TRUE(d.takesTime);
            ASSERT_EQ(d.params.size(), 10u);
            EXPECT_EQ(d.params[4].elements.size(), 3u);
            EXPECT_EQ(d.params[8].defaultText, "hello");
            // What the child wrote reads back as it was.
            hosting::ModuleDescription again;
            ASSERT_TRUE(hosting::descriptionFromText(hosting::descriptionToText(d), again));
            EXPECT_EQ(hosting::descriptionToText(again), hosting::descriptionToText(d));
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.file << ": " << why;
        }
    }
}

// The state a host has bound when it calls a bridge, read back field by
// field: everything the hostile list sets, plus what the guard keeps that
// the list does not reach.
struct HostState {
    ffglhost::GlStateSnapshot snapshot;
    GLint scissor[4] = {}, unpackAlignment = 0, samplerOnUnit1 = 0;
    GLfloat clear[4] = {};
    GLboolean enabled[4] = {};
    bool operator==(const HostState& o) const {
        return ffglhost::diffGlState(snapshot, o.snapshot).empty() && std::equal(scissor, scissor + 4, o.scissor) &&
               unpackAlignment == o.unpackAlignment && samplerOnUnit1 == o.samplerOnUnit1 &&
               std::equal(clear, clear + 4, o.clear) && std::equal(enabled, enabled + 4, o.enabled);
    }
};

HostState readHostState() {
    HostState s;
    s.snapshot = ffglhost::readGlState();
    glGetIntegerv(GL_SCISSOR_BOX, s.scissor);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_SAMPLER_BINDING, &s.samplerOnUnit1);
    glActiveTexture(GLenum(active));
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear);
    const GLenum switches[4] = {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_CULL_FACE};
    for (int i = 0; i < 4; ++i) s.enabled[i] = glIsEnabled(switches[i]);
    return s;
}

TEST(HostedEffect, AFrameLeavesTheHostsStateExactlyAsItWas) {
    std::string error;
    ffglhost::GlContext* context = ffglhost::processGlContext(&error);
    ASSERT_TRUE(context) << error;
    ASSERT_TRUE(hosting::prepareHostContext(error)) << error;
    auto module = hosting::openSharedModule(LUMIVEX_PLUGIN_PATH, error);
    ASSERT_TRUE(module) << error;
    const int w = 64, h = 48;
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 200);
    FFGLTextureStruct picture = ffglhost::createInputTextureRGBA8(w, h, pixels.data());
    ffglhost::HostFramebuffer target = ffglhost::createFramebuffer(w, h);
    ffglhost::HostFramebuffer hostOwn = ffglhost::createFramebuffer(8, 8);

    // A host mid-frame: its own framebuffer bound, the hostile settings on.
    ffglhost::GlClutter clutter = ffglhost::clutterGlState();
    ffglhost::HostGlObjects objects = ffglhost::createHostGlObjects();
    for (const ffglhost::HostileGlSetting& s : ffglhost::hostileGlSettings()) s.apply(objects);
    glBindFramebuffer(GL_FRAMEBUFFER, hostOwn.fbo);
    glViewport(1, 2, 5, 6);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glScissor(1, 1, 3, 3);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    const HostState before = readHostState();

    hosting::HostedEffect effect(module);
    hosting::HostPicture in{picture.Handle, w, h, hosting::Alpha::Straight};
    hosting::HostTarget out{target.fbo, w, h, hosting::Alpha::Straight};
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(effect.draw(in, out, frame * kSecond / 30, error)) << error;
        EXPECT_TRUE(readHostState() == before) << "after frame " << frame;
    }
    effect.releaseGL();
    EXPECT_TRUE(readHostState() == before) << "after the release";
    EXPECT_TRUE(ffglhost::drainGlErrors().empty());
    const std::vector<uint8_t> underHostileState = ffglhost::readPixelsBytes(target);

    // The same frames with nothing set draw the same picture.
    ffglhost::resetHostileGlSettings();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    hosting::HostedEffect clean(module);
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(clean.draw(in, out, frame * kSecond / 30, error)) << error;
    clean.releaseGL();
    EXPECT_EQ(ffglhost::readPixelsBytes(target), underHostileState);

    ffglhost::deleteHostGlObjects(objects);
    ffglhost::deleteGlClutter(clutter);
    ffglhost::deleteTexture(picture);
    ffglhost::deleteFramebuffer(target);
    ffglhost::deleteFramebuffer(hostOwn);
}

}  // namespace
