// Hosts do not always call a plugin with OpenGL's default state. Each row of
// the host library's list (ffgl_host/hostile_gl_state.h) is left set when
// the host calls for a frame, and then all of them at once; the frame must
// draw exactly the picture it draws under the default state, and leave the
// state it had to neutralise at its default.
#include <GL/glew.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effect/controls.h"
#include "ffgl_host/hostile_gl_state.h"
#include "host_fixture.h"

using namespace ffglhost;
using namespace hosting;
using hosttest::HostFixture;
using hosttest::joinLines;

namespace {

constexpr FFUInt32 kLook = lumivex::parameterNamed("Look"), kSmooth = lumivex::parameterNamed("Smooth"),
                   kSpeed = lumivex::parameterNamed("Speed");
constexpr int kSampledUnits = 2;  // the effect's passes sample from units 0 and 1

class HostileState : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        if (HasFatalFailure()) return;
        // A host target with depth and stencil, so that those tests have
        // something to reject fragments with.
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &target.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        target.texture = color;
        target.width = kWidth;
        target.height = kHeight;

        hostObjects = createHostGlObjects();

        // An input smaller than the output and padded in its allocation, so
        // that filtering and wrapping show in the picture.
        std::vector<uint8_t> px(40 * 30 * 4);
        for (FFUInt32 y = 0; y < 30; ++y)
            for (FFUInt32 x = 0; x < 40; ++x) {
                uint8_t* p = &px[(y * 40 + x) * 4];
                p[0] = uint8_t(x * 6);
                p[1] = uint8_t(((x / 5 + y / 5) % 2) * 200 + 20);
                p[2] = uint8_t(y * 8);
                p[3] = 255;
            }
        TextureOptions padded;
        padded.hardwareWidth = 64;
        padded.hardwareHeight = 32;
        inputs.push_back(createInputTextureRGBA8(40, 30, px.data(), padded));

        bindHost();
        id = instantiate();
        ASSERT_NE(id, nullptr);
        // Frozen animation: every frame draws the same picture.
        ASSERT_EQ(setParameterFloat(module, id, kSpeed, 0.0f), FF_SUCCESS);
        ASSERT_EQ(setParameterFloat(module, id, kLook, 14.0f), FF_SUCCESS);  // Venetian Blinds: lines to lose
        ASSERT_EQ(setParameterFloat(module, id, kSmooth, 0.2f), FF_SUCCESS);
    }

    void TearDown() override {
        resetHostileGlSettings();
        deleteHostGlObjects(hostObjects);
        glDeleteFramebuffers(1, &target.fbo);
        glDeleteRenderbuffers(1, &depthStencil);
        glDeleteTextures(1, &color);
        HostFixture::TearDown();
    }

    // One frame into `into` with `hostile` applied just before the call; the
    // picture read back. The target is cleared under the default state first
    // (depth 0 and stencil 0, which the depth and stencil rows test against).
    std::vector<uint8_t> frameUnder(const std::function<void()>& hostile, const HostFramebuffer& into) {
        resetHostileGlSettings();
        glBindFramebuffer(GL_FRAMEBUFFER, into.fbo);
        glClearColor(0, 0, 0, 0);
        glClearDepth(0.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glClearDepth(1.0);
        bindHostTarget(into.fbo, fullViewport());
        hostile();
        EXPECT_EQ(processFrame(module, id, {inputs[0]}, into.fbo), FF_SUCCESS);
        return readPixelsBytes(into);
    }

    // The settings the frame driver neutralises, where they are not at their default.
    static std::vector<std::string> drawingStateLeft() {
        std::vector<std::string> left;
        const std::pair<GLenum, const char*> caps[] = {{GL_SCISSOR_TEST, "scissor test"},
                                                       {GL_DEPTH_TEST, "depth test"},
                                                       {GL_STENCIL_TEST, "stencil test"},
                                                       {GL_CULL_FACE, "face culling"}};
        for (const auto& [cap, name] : caps)
            if (glIsEnabled(cap)) left.push_back(std::string(name) + " still on");
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        if (!mask[0] || !mask[1] || !mask[2] || !mask[3]) left.push_back("colour mask not all on");
        GLint polygonMode[2] = {GL_FILL, GL_FILL};
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        if (polygonMode[0] != GL_FILL) left.push_back("polygons not filled");
        for (int u = 0; u < kSampledUnits; ++u) {
            GLint bound = 0;
            glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glGetIntegerv(GL_SAMPLER_BINDING, &bound);
            if (bound != 0) left.push_back("sampler still bound on unit " + std::to_string(u));
        }
        glActiveTexture(GL_TEXTURE0);
        return left;
    }

    GLuint color = 0, depthStencil = 0;
    HostGlObjects hostObjects;
    HostFramebuffer target;
    FFInstanceID id = nullptr;
};

TEST_F(HostileState, FramesDrawTheSamePictureAsUnderTheDefaultState) {
    struct Row {
        std::string name;
        std::function<void()> apply;
    };
    std::vector<Row> rows;
    for (const HostileGlSetting& setting : hostileGlSettings())
        rows.push_back({setting.name, [&setting, this] { setting.apply(hostObjects); }});
    rows.push_back({"all of them at once", [this] {
                        for (const HostileGlSetting& setting : hostileGlSettings()) setting.apply(hostObjects);
                    }});

    const std::vector<uint8_t> reference = frameUnder([] {}, target);
    ASSERT_TRUE(diffGlState(readGlState(), handBackState(target.fbo, fullViewport())).empty());
    const std::vector<uint8_t> cleared(reference.size(), 0);
    ASSERT_NE(reference, cleared) << "the reference frame drew nothing";

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> got = frameUnder(row.apply, target);
        size_t differing = 0;
        for (size_t i = 0; i < got.size(); ++i) differing += got[i] != reference[i];
        EXPECT_EQ(differing, 0u) << "bytes that differ from the frame under the default state";
        const std::vector<std::string> left = drawingStateLeft();
        EXPECT_TRUE(left.empty()) << joinLines(left);
        std::vector<std::string> handBack = diffGlState(readGlState(), handBackState(target.fbo, fullViewport()));
        EXPECT_TRUE(handBack.empty()) << joinLines(handBack);
        EXPECT_TRUE(drainGlErrors().empty());
    }
    EXPECT_TRUE(logLines().empty()) << joinLines(logLines());
}

TEST_F(HostileState, APixelUnpackBufferDoesNotFeedTheMapAllocations) {
    // The maps are allocated without data; with a host's unpack buffer bound,
    // GL would read their "data" from it (or refuse: a small buffer).
    const std::vector<uint8_t> reference = frameUnder([] {}, target);
    FFInstanceID fresh = instantiate();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(setParameterFloat(module, fresh, kSpeed, 0.0f), FF_SUCCESS);
    ASSERT_EQ(setParameterFloat(module, fresh, kLook, 14.0f), FF_SUCCESS);
    ASSERT_EQ(setParameterFloat(module, fresh, kSmooth, 0.2f), FF_SUCCESS);
    std::swap(id, fresh);

    GLuint unpack = 0;
    glGenBuffers(1, &unpack);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    const std::vector<uint8_t> got = frameUnder([unpack] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack); }, target);
    std::swap(id, fresh);
    glDeleteBuffers(1, &unpack);

    EXPECT_EQ(got, reference);
    EXPECT_TRUE(drainGlErrors().empty());
    EXPECT_TRUE(logLines().empty()) << joinLines(logLines());
}

TEST_F(HostileState, SrgbConversionOnlyEncodesThePictureForAnSrgbTarget) {
    // Hosts working in linear light draw into sRGB textures with conversion
    // on and read them back decoded. The effect's own maps are float, so the
    // conversion touches only the final write: decoded, the sRGB target
    // holds the picture a linear target gets under the default state.
    const std::vector<uint8_t> linear = frameUnder([] {}, target);

    GLuint srgbTexture = 0;
    glGenTextures(1, &srgbTexture);
    glBindTexture(GL_TEXTURE_2D, srgbTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    HostFramebuffer srgb;
    glGenFramebuffers(1, &srgb.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, srgb.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, srgbTexture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    srgb.texture = srgbTexture;
    srgb.width = kWidth;
    srgb.height = kHeight;

    const std::vector<uint8_t> encoded = frameUnder([] { glEnable(GL_FRAMEBUFFER_SRGB); }, srgb);
    GLboolean stillOn = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    EXPECT_TRUE(stillOn) << "the host's conversion setting is its own";
    glDisable(GL_FRAMEBUFFER_SRGB);
    deleteFramebuffer(srgb);

    auto decode = [](uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    double worst = 0.0;
    bool encodedSomething = false;
    for (size_t i = 0; i < linear.size(); ++i) {
        const bool isAlpha = i % 4 == 3;
        const double got = isAlpha ? encoded[i] / 255.0 : decode(encoded[i]);
        worst = std::max(worst, std::fabs(got - linear[i] / 255.0));
        encodedSomething = encodedSomething || (!isAlpha && encoded[i] != linear[i]);
    }
    EXPECT_TRUE(encodedSomething) << "the sRGB target was not encoded: the test does not see conversion";
    // Two 8-bit quantisations, the sRGB one stretched by the curve's slope near 1.
    EXPECT_LE(worst, 2.0 / 255.0);
}

}  // namespace
