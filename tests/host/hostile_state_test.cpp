// Hosts do not always call a plugin with OpenGL's default state: seen in the
// wild are the scissor, depth and stencil tests on, face culling on, a colour
// mask with channels off, polygons drawn as lines, sRGB conversion on and
// sampler objects bound on texture units. Each row leaves one of them (or
// all) set when the host calls for a frame; the frame must draw exactly the
// picture it draws under the default state, and leave the state it had to
// neutralise at its default.
#include <GL/glew.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effect/controls.h"
#include "host_fixture.h"

using namespace ffglhost;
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

        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);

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
        defaults();
        glDeleteSamplers(1, &sampler);
        glDeleteFramebuffers(1, &target.fbo);
        glDeleteRenderbuffers(1, &depthStencil);
        glDeleteTextures(1, &color);
        HostFixture::TearDown();
    }

    // Every setting the rows touch, back at the OpenGL default.
    void defaults() {
        glDisable(GL_SCISSOR_TEST);
        glScissor(0, 0, kWidth, kHeight);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_FRAMEBUFFER_SRGB);
        for (int u = 0; u < kSampledUnits; ++u) glBindSampler(GLuint(u), 0);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }

    // One frame into `into` with `hostile` applied just before the call; the
    // picture read back. The target is cleared under the default state first
    // (depth 0 and stencil 0, which the depth and stencil rows test against).
    std::vector<uint8_t> frameUnder(const std::function<void()>& hostile, const HostFramebuffer& into) {
        defaults();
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

    GLuint color = 0, depthStencil = 0, sampler = 0;
    HostFramebuffer target;
    FFInstanceID id = nullptr;
};

TEST_F(HostileState, FramesDrawTheSamePictureAsUnderTheDefaultState) {
    const GLuint s = sampler;
    const struct Row {
        const char* name;
        std::function<void()> apply;
    } rows[] = {
        {"scissor test on a small box", [] { glEnable(GL_SCISSOR_TEST); glScissor(4, 4, 8, 8); }},
        {"depth test against a depth buffer at 0", [] { glEnable(GL_DEPTH_TEST); }},
        {"stencil test that passes nothing", [] { glEnable(GL_STENCIL_TEST); glStencilFunc(GL_EQUAL, 1, 0xFF); }},
        {"culling front and back faces", [] { glEnable(GL_CULL_FACE); glCullFace(GL_FRONT_AND_BACK); }},
        {"culling front faces", [] { glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); }},
        {"culling back faces with clockwise front faces", [] { glEnable(GL_CULL_FACE); glFrontFace(GL_CW); }},
        {"colour mask with green and alpha off", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); }},
        {"polygons drawn as lines", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
        {"sRGB conversion on (linear target)", [] { glEnable(GL_FRAMEBUFFER_SRGB); }},
        // Blending would mix every pass with what its target held before:
        // the maps would carry the previous frames along.
        {"blending over", [] { glEnable(GL_BLEND); glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }},
        {"additive blending", [] { glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ONE); }},
        {"nearest, repeating sampler on units 0-2",
         [s] {
             for (int u = 0; u < kSampledUnits; ++u) glBindSampler(GLuint(u), s);
         }},
        {"all of them at once",
         [s] {
             glEnable(GL_SCISSOR_TEST);
             glScissor(4, 4, 8, 8);
             glEnable(GL_DEPTH_TEST);
             glEnable(GL_STENCIL_TEST);
             glStencilFunc(GL_EQUAL, 1, 0xFF);
             glEnable(GL_CULL_FACE);
             glCullFace(GL_FRONT_AND_BACK);
             glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
             glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
             glEnable(GL_FRAMEBUFFER_SRGB);
             for (int u = 0; u < kSampledUnits; ++u) glBindSampler(GLuint(u), s);
             glEnable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ONE);
         }},
    };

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
