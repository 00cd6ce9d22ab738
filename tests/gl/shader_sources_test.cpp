// The GLSL texts on the real driver: the common prelude against its CPU copy,
// the analysis, blur and surface stages on known maps, the looks' final
// programs on flat maps, and every program compiling and linking.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "effect/looks.h"
#include "effect/stage_texts.h"
#include "effect/uniform_values.h"
#include "fx/gl_program.h"
#include "fx/gl_texture.h"
#include "fx/shader_texts.h"
#include "gl_fixture.h"
#include "prelude_reference.h"
#include "support/mid_grey_centres.h"

namespace {

// Writes one prelude function's result per texel; the arguments come per
// texel from two float textures, so the GPU sees exactly the CPU's inputs.
const char* const probeBody = R"glsl(
uniform sampler2D uArgA;
uniform sampler2D uArgB;
uniform int uFunc;
uniform int uOct;

in vec2 vUV;
in vec2 vPix;
out vec4 fragColor;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 a = texelFetch(uArgA, texel, 0);
    vec4 b = texelFetch(uArgB, texel, 0);
    vec4 r = vec4(0.0);
    if (uFunc == 0) r.x = hash11(a.x);
    else if (uFunc == 1) r.x = hash12(a.xy);
    else if (uFunc == 2) r.xy = hash22(a.xy);
    else if (uFunc == 3) r.xyz = hash32(a.xy);
    else if (uFunc == 4) r.x = vnoise(a.xy);
    else if (uFunc == 5) r.x = fbm(a.xy, uOct);
    else if (uFunc == 6) r.xyz = hsv2rgb(a.xyz);
    else if (uFunc == 7) r.x = luma(a.xyz);
    else if (uFunc == 8) r.x = sdSeg(a.xy, b.xy, b.zw);
    fragColor = r;
}
)glsl";

enum class Func { hash11, hash12, hash22, hash32, vnoise, fbm, hsv2rgb, luma, sdSeg };

std::string fragmentStage(const char* body) { return std::string("#version 410 core\n") + fx::shaderPrelude + body; }

using Texel = std::array<float, 4>;

uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Deterministic arguments over several magnitudes: the hashes lose
// fractional bits as their input grows, which is where slips show.
std::vector<Texel> sweepArguments(size_t count) {
    uint32_t state = 0x2545F491u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    const float scales[] = {1.0f, 100.0f, 1.0e4f, 1.0e6f, 3.0e7f};
    std::vector<Texel> out;
    for (size_t i = 0; i < count; ++i) {
        const float scale = scales[i % 5];
        out.push_back({(next() * 2.0f - 1.0f) * scale, (next() * 2.0f - 1.0f) * scale, next(), next()});
    }
    return out;
}

struct SamplerBinding {
    const char* name;
    unsigned unit;
    GLuint texture;
};

class ShaderTest : public fxtest::GlTest {
protected:
    void SetUp() override {
        fxtest::GlTest::SetUp();
        if (HasFatalFailure()) return;
        glGenVertexArrays(1, &vao);
    }

    void TearDown() override {
        for (auto& t : textures) t.release();
        target.release();
        pairTarget.release();
        for (auto& p : programs) p.release();
        if (vao) glDeleteVertexArrays(1, &vao);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        fxtest::GlTest::TearDown();
    }

    fx::GlProgram& build(const char* body, const char* name) { return buildStages(fragmentStage(body), name); }

    // A program from a complete fragment stage text, and the full-screen
    // vertex stage unless another is given.
    fx::GlProgram& buildStages(const std::string& fragment, const char* name,
                               const std::string& vertex = fx::fullscreenVertexShader) {
        programs.emplace_back();
        fx::GlProgram& program = programs.back();
        const size_t linesBefore = logLines().size();
        EXPECT_TRUE(program.build(vertex.c_str(), fragment.c_str(), name));
        // A build that succeeds says nothing; anything logged is the driver's
        // complaint.
        for (size_t i = linesBefore; i < logLines().size(); ++i) ADD_FAILURE() << logLines()[i];
        return program;
    }

    // A blur program with its steps (in texels) over a map of `rows` rows.
    fx::GlProgram& blurProgram(bool alongY, float fineStep, float coarseStep, int rows) {
        fx::GlProgram& blur =
            buildStages(lumivex::blurFragmentStage(alongY), "lumivex-blur", lumivex::blurVertexStage());
        glUseProgram(blur.id);
        blur.setFloat("uFineStep", fineStep);
        blur.setFloat("uCoarseStep", coarseStep);
        blur.setInt("uRows", rows);
        return blur;
    }

    // A float texture of w x h texels, row 0 at the bottom. Making a texture
    // leaves unit 0 empty, so textures are made before anything is bound.
    GLuint texture(int w, int h, const std::vector<Texel>& texels, GLenum filter = GL_NEAREST) {
        textures.emplace_back();
        fx::GlTexture& t = textures.back();
        t.ensure(w, h, GL_RGBA32F, filter, GL_CLAMP_TO_EDGE);
        std::vector<Texel> data(texels);
        data.resize(static_cast<size_t>(w) * h, Texel{0, 0, 0, 0});
        glBindTexture(GL_TEXTURE_2D, t.id);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, data.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return t.id;
    }

    GLuint flatTexture(int w, int h, Texel value, GLenum filter = GL_NEAREST) {
        return texture(w, h, std::vector<Texel>(static_cast<size_t>(w) * h, value), filter);
    }

    // Draws the program's full-screen triangle into a w x h float target with
    // the given samplers and reads it back, row 0 at the bottom. The program
    // is current; its other uniforms are set already.
    // uRes is the target's size unless `res` gives another.
    std::vector<Texel> draw(fx::GlProgram& program, int w, int h, const std::vector<SamplerBinding>& samplers,
                            const float* res = nullptr) {
        EXPECT_TRUE(target.ensure(w, h, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
        target.bind();
        for (const SamplerBinding& b : samplers) program.bindTexture(b.name, b.unit, b.texture);
        program.setVec2("uRes", res ? res[0] : static_cast<float>(w), res ? res[1] : static_cast<float>(h));
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        std::vector<Texel> out(static_cast<size_t>(w) * h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);  // targets are bound for drawing only
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.data());
        for (const SamplerBinding& b : samplers) {
            glActiveTexture(GL_TEXTURE0 + b.unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        return out;
    }

    // The same into a target with two colour attachments: both outputs.
    struct TwoOutputs {
        std::vector<Texel> first, second;
    };
    TwoOutputs drawTwo(fx::GlProgram& program, int w, int h, const std::vector<SamplerBinding>& samplers) {
        EXPECT_TRUE(pairTarget.ensure(w, h, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_RGBA32F));
        pairTarget.bind();
        for (const SamplerBinding& b : samplers) program.bindTexture(b.name, b.unit, b.texture);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        TwoOutputs out{std::vector<Texel>(static_cast<size_t>(w) * h), std::vector<Texel>(static_cast<size_t>(w) * h)};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, pairTarget.fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.second.data());
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.first.data());
        for (const SamplerBinding& b : samplers) {
            glActiveTexture(GL_TEXTURE0 + b.unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        return out;
    }

    // Deques: references handed out stay valid as more are added.
    std::deque<fx::GlProgram> programs;
    std::deque<fx::GlTexture> textures;
    fx::RenderTarget target;
    fx::RenderTarget pairTarget;
    GLuint vao = 0;
};

// --- Prelude --------------------------------------------------------------

class ShaderPreludeTest : public ShaderTest {
protected:
    static constexpr int gridW = 16;
    static constexpr int gridH = 16;

    void SetUp() override {
        ShaderTest::SetUp();
        if (HasFatalFailure()) return;
        probe = &build(probeBody, "prelude-probe");
        ASSERT_NE(probe->id, 0u);
    }

    // Runs one prelude function on up to gridW x gridH argument texels.
    std::vector<Texel> run(Func func, const std::vector<Texel>& argA, const std::vector<Texel>& argB = {},
                           int oct = 0) {
        EXPECT_LE(argA.size(), static_cast<size_t>(gridW * gridH));
        const GLuint a = texture(gridW, gridH, argA);
        const GLuint b = texture(gridW, gridH, argB);
        glUseProgram(probe->id);
        probe->setInt("uFunc", static_cast<int>(func));
        probe->setInt("uOct", oct);
        std::vector<Texel> out = draw(*probe, gridW, gridH, {{"uArgA", 0, a}, {"uArgB", 1, b}});
        out.resize(argA.size());
        return out;
    }

    fx::GlProgram* probe = nullptr;
};

// Chosen points (lattice corners, negatives, halves, large magnitudes) and a
// sweep; the hashes must agree bit for bit.
std::vector<Texel> hashArguments() {
    std::vector<Texel> args = {
        {0, 0, 0, 0},           {1, 0, 0, 0},           {0, 1, 0, 0},          {7, 1, 0, 0},
        {-1, -1, 0, 0},         {0.5f, -0.25f, 0, 0},   {3, -7, 0, 0},         {12.5f, 99.75f, 0, 0},
        {123, 456, 0, 0},       {-1024, 77, 0, 0},      {4096, 8192, 0, 0},    {65536.5f, -3.0f, 0, 0},
        {1.0e5f, -2.0e5f, 0, 0}, {654321, 123456, 0, 0}, {-3.5e6f, 2.25e6f, 0, 0}, {1.5e7f, -1.2e7f, 0, 0},
        {1.0e8f, 5.0e8f, 0, 0},
    };
    const std::vector<Texel> sweep = sweepArguments(16 * 16 - args.size());
    args.insert(args.end(), sweep.begin(), sweep.end());
    return args;
}

TEST_F(ShaderPreludeTest, HashesMatchTheCpuCopyBitForBit) {
    using namespace preluderef;
    const std::vector<Texel> args = hashArguments();
    const auto h11 = run(Func::hash11, args);
    const auto h12 = run(Func::hash12, args);
    const auto h22 = run(Func::hash22, args);
    const auto h32 = run(Func::hash32, args);
    for (size_t i = 0; i < args.size(); ++i) {
        const Vec2 p{args[i][0], args[i][1]};
        SCOPED_TRACE(testing::Message() << "p = (" << p.x << ", " << p.y << ")");
        const Vec2 r22 = hash22(p);
        const Vec3 r32 = hash32(p);
        const float expected[][3] = {{hash11(p.x)}, {hash12(p)}, {r22.x, r22.y}, {r32.x, r32.y, r32.z}};
        const std::vector<Texel>* got[] = {&h11, &h12, &h22, &h32};
        const int channels[] = {1, 1, 2, 3};
        for (int f = 0; f < 4; ++f) {
            for (int c = 0; c < channels[f]; ++c) {
                const float g = (*got[f])[i][c];
                EXPECT_EQ(bitsOf(g), bitsOf(expected[f][c])) << "function " << f << " channel " << c << ": gpu " << g
                                                             << ", cpu " << expected[f][c];
                EXPECT_GE(g, 0.0f);
                EXPECT_LT(g, 1.0f);
            }
        }
    }
}

TEST_F(ShaderPreludeTest, HashAnchors) {
    // Slot 0 of "Lightning Storm": hash11(0) is 0, hash11(7) about 0.872.
    const auto got = run(Func::hash11, {{0, 0, 0, 0}, {7, 0, 0, 0}});
    EXPECT_EQ(got[0][0], 0.0f);
    EXPECT_NEAR(got[1][0], 0.872f, 0.0005f);
}

TEST_F(ShaderPreludeTest, ValueNoiseAndFbmMatchTheCpuCopy) {
    using namespace preluderef;
    std::vector<Texel> args = {{0, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {-2.75f, 3.125f, 0, 0}, {7.5f, 1.0f, 0, 0},
                               {30.0f, 3.0f, 0, 0}};
    const std::vector<Texel> sweep = sweepArguments(200);
    for (size_t i = 0; i < sweep.size(); i += 5) {
        // Moderate magnitudes only: beyond 1e6 a float has no fractional
        // part left and the noise is its lattice values alone.
        for (size_t k = i; k < i + 3; ++k) args.push_back(sweep[k]);
    }
    // The noise is continuous and its hashes are exact, so a few ulps cover
    // the driver's choice of mix form.
    const float tolerance = 2e-6f;

    const auto noise = run(Func::vnoise, args);
    for (size_t i = 0; i < args.size(); ++i) {
        const Vec2 p{args[i][0], args[i][1]};
        EXPECT_NEAR(noise[i][0], vnoise(p), tolerance) << "vnoise(" << p.x << ", " << p.y << ")";
        EXPECT_GE(noise[i][0], 0.0f);
        EXPECT_LT(noise[i][0], 1.0f);
    }

    struct Case {
        int oct;
        int octavesSummed;
    };
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {3, 3}, {4, 4}, {6, 6}, {9, 6}};
    std::vector<std::vector<Texel>> byOct;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "oct " << c.oct);
        const auto got = run(Func::fbm, args, {}, c.oct);
        const float upper = 1.0f - std::ldexp(1.0f, -c.octavesSummed);
        for (size_t i = 0; i < args.size(); ++i) {
            const Vec2 p{args[i][0], args[i][1]};
            if (c.octavesSummed == 0) {
                EXPECT_EQ(got[i][0], 0.0f);
                continue;
            }
            EXPECT_NEAR(got[i][0], fbm(p, c.octavesSummed), tolerance) << "fbm(" << p.x << ", " << p.y << ")";
            EXPECT_GE(got[i][0], 0.0f);
            EXPECT_LT(got[i][0], upper);
        }
        byOct.push_back(got);
    }
    // 9 octaves asked, 6 summed: the same bits on the GPU.
    for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(bitsOf(byOct[6][i][0]), bitsOf(byOct[5][i][0]));
}

TEST_F(ShaderPreludeTest, ColourHelpersMatchTheCpuCopy) {
    using namespace preluderef;
    // (hue, saturation, value); hues outside [0, 1) wrap.
    std::vector<Texel> args = {{0, 0, 0.7f, 0},   {0.3f, 0, 0.25f, 0}, {0, 1, 1, 0},        {1.0f / 3.0f, 1, 1, 0},
                               {2.0f / 3.0f, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0}, {-0.3f, 0.75f, 1, 0}, {2.7f, 0.75f, 1, 0},
                               {0.9f, 0.2f, 0.8f, 0}};
    for (const Texel& t : sweepArguments(100)) args.push_back({t[2] * 3.0f - 1.0f, t[3], t[2], 0});

    const auto rgb = run(Func::hsv2rgb, args);
    const auto lum = run(Func::luma, args);
    for (size_t i = 0; i < args.size(); ++i) {
        const Vec3 c{args[i][0], args[i][1], args[i][2]};
        SCOPED_TRACE(testing::Message() << "hsv (" << c.x << ", " << c.y << ", " << c.z << ")");
        const Vec3 e = hsv2rgb(c);
        EXPECT_NEAR(rgb[i][0], e.x, 1e-6f);
        EXPECT_NEAR(rgb[i][1], e.y, 1e-6f);
        EXPECT_NEAR(rgb[i][2], e.z, 1e-6f);
        EXPECT_NEAR(lum[i][0], luma(c), 1e-6f);
    }
    // Saturation 0 is the value in all channels; hue 0 at full saturation
    // and value is pure red.
    for (int ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(rgb[0][ch], 0.7f);
    for (int ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(rgb[1][ch], 0.25f);
    EXPECT_FLOAT_EQ(rgb[2][0], 1.0f);
    EXPECT_FLOAT_EQ(rgb[2][1], 0.0f);
    EXPECT_FLOAT_EQ(rgb[2][2], 0.0f);
}

TEST_F(ShaderPreludeTest, SegmentDistance) {
    using namespace preluderef;
    struct Case {
        Vec2 p, a, b;
        float expected;  // by geometry
    };
    const Case cases[] = {
        {{0, 1}, {-1, 0}, {1, 0}, 1.0f},           // above the middle
        {{3, 4}, {0, 0}, {0, 0}, 5.0f},            // a == b: distance to the point
        {{-1, -1}, {2, 2}, {2, 2}, std::sqrt(18.0f)},
        {{5, 0}, {0, 0}, {2, 0}, 3.0f},            // beyond the end b
        {{-4, 3}, {0, 0}, {2, 0}, 5.0f},           // before the start a
        {{1, 0}, {0, 0}, {2, 0}, 0.0f},            // on the segment
        {{0.5f, 0.5f}, {0, 0}, {1, 1}, 0.0f},      // on a diagonal segment
        {{1, 0}, {0, 0}, {1, 1}, std::sqrt(0.5f)},
    };
    std::vector<Texel> argA, argB;
    for (const Case& c : cases) {
        argA.push_back({c.p.x, c.p.y, 0, 0});
        argB.push_back({c.a.x, c.a.y, c.b.x, c.b.y});
    }
    const auto got = run(Func::sdSeg, argA, argB);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_NEAR(got[i][0], sdSeg(c.p, c.a, c.b), 1e-6f);
        EXPECT_NEAR(got[i][0], c.expected, 1e-5f);
    }
}

// --- Programs --------------------------------------------------------------

// Uniforms a look's final program reads besides those every look reads. A
// misspelt or lost name would quietly stay unset, and a look that reads a
// control it should not would move with it.
struct LookInputs {
    bool time, beatFlash, pattern, spot, softness, lightAngle, glow, vignette, saturation;
};

LookInputs lookInputs(int look) {
    auto in = [look](std::initializer_list<int> looks) {
        for (int l : looks)
            if (l == look) return true;
        return false;
    };
    // Underwater's time and pattern size reach it through the caustics' grid.
    return {in({4, 9, 16, 19, 20, 22}), in({4, 19}),   in({3, 9, 14, 20}),
            in({3}),
            !in({5, 7, 13}),
            !in({5}),
            in({1, 2, 7, 11, 16, 17, 20, 21, 22}),  // a glow of their own
            !in({7}),                               // a vignette of their own
            !in({18})};                             // grey whatever the saturation
}

TEST_F(ShaderTest, EveryProgramBuildsAndKeepsItsUniforms) {
    struct Stage {
        std::string text;
        const char* name;
        std::vector<const char*> uniforms;
    };
    const Stage stages[] = {
        {lumivex::analysisFragmentStage(), "lumivex-ana", {"uIn", "uMaxUV", "uTexelUV", "uColumns"}},
        {lumivex::blurFragmentStage(false), "lumivex-blur", {"uSrc", "uFineStep", "uCoarseStep"}},
        {lumivex::blurFragmentStage(true), "lumivex-blur", {"uFineSrc", "uCoarseSrc", "uFineStep", "uCoarseStep", "uRows"}},
        {lumivex::surfaceFragmentStage(), "lumivex-surface", {"uFine", "uCoarse", "uMapSize", "uShape"}},
    };
    {
        fx::GlProgram& caustics =
            buildStages(lumivex::causticsFragmentStage(), "lumivex-caustics", lumivex::causticsVertexStage());
        ASSERT_NE(caustics.id, 0u);
        for (const char* u : {"uRes", "uGrid", "uStep", "uTime", "uPattern"})
            EXPECT_GE(caustics.uniformLocation(u), 0) << u;
    }
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        const bool blur = std::string(s.name) == "lumivex-blur";  // its own vertex stage
        fx::GlProgram& program =
            blur ? buildStages(s.text, s.name, lumivex::blurVertexStage()) : buildStages(s.text, s.name);
        ASSERT_NE(program.id, 0u);
        for (const char* u : s.uniforms) EXPECT_GE(program.uniformLocation(u), 0) << u;
    }

    const char* const everyLook[] = {"uIn",      "uSurface", "uSurfaceUV", "uAmount",  "uIntensity",
                                     "uAmbient", "uCustom",  "uKeyCol",    "uFillCol", "uContrast"};
    for (int look = 0; look < lumivex::kLookCount; ++look)
        for (lumivex::InputFit fit : {lumivex::InputFit::fillsOutput, lumivex::InputFit::scaled}) {
            SCOPED_TRACE(lumivex::kLooks[look].name);
            const bool scaled = fit == lumivex::InputFit::scaled;
            SCOPED_TRACE(scaled ? "scaled input" : "input fills the output");
            fx::GlProgram& program =
                buildStages(lumivex::finalFragmentStage(look, fit), "lumivex-final", lumivex::finalVertexStage(look));
            ASSERT_NE(program.id, 0u);
            for (const char* u : everyLook) EXPECT_GE(program.uniformLocation(u), 0) << u;
            // Only a scaled input needs the frame's corner in its texture.
            EXPECT_EQ(program.uniformLocation("uMaxUV") >= 0, scaled);
            const LookInputs in = lookInputs(look);
            const bool caustics = lumivex::kLooks[look].caustics;
            EXPECT_EQ(program.uniformLocation("uCaustics") >= 0, caustics);
            EXPECT_EQ(program.uniformLocation("uCausticsUV") >= 0, caustics);
            EXPECT_EQ(program.uniformLocation("uTime") >= 0, in.time);
            EXPECT_EQ(program.uniformLocation("uBeatFlash") >= 0, in.beatFlash);
            EXPECT_EQ(program.uniformLocation("uPattern") >= 0, in.pattern);
            EXPECT_EQ(program.uniformLocation("uSpot") >= 0, in.spot);
            EXPECT_EQ(program.uniformLocation("uSoft") >= 0, in.softness);
            EXPECT_EQ(program.uniformLocation("uAngle") >= 0, in.lightAngle);
            EXPECT_EQ(program.uniformLocation("uHeight") >= 0, in.lightAngle);
            EXPECT_EQ(program.uniformLocation("uGlow") >= 0, in.glow);
            EXPECT_EQ(program.uniformLocation("uVignette") >= 0, in.vignette);
            EXPECT_EQ(program.uniformLocation("uSat") >= 0, in.saturation);
            // The output's aspect ratio places the vignette and the patterns.
            EXPECT_EQ(program.uniformLocation("uRes") >= 0, in.vignette);
        }

    // The prelude continues the version line (and the defines) on a line of
    // its own.
    EXPECT_EQ(fx::shaderPrelude[0], '\n');
    for (const std::string& text : {lumivex::analysisFragmentStage(), lumivex::finalVertexStage(0)})
        EXPECT_EQ(text.rfind("#version 410 core\n", 0), 0u);
}

TEST(ShaderTexts, ALooksProgramHoldsOnlyItsOwnLook) {
    // Less text for the driver to parse and check when a look is first shown.
    for (int look = 0; look < lumivex::kLookCount; ++look)
        for (const std::string& text :
             {lumivex::finalVertexStage(look), lumivex::finalFragmentStage(look, lumivex::InputFit::scaled)}) {
            SCOPED_TRACE(lumivex::kLooks[look].name);
            for (int other = 0; other < lumivex::kLookCount; ++other) {
                const std::string shading = std::string("void ") + lumivex::kLooks[other].function + "()";
                EXPECT_EQ(text.find(shading) != std::string::npos, other == look) << shading;
            }
            EXPECT_NE(text.find("void main()"), std::string::npos);
        }
}

TEST_F(ShaderTest, TheFinalFragmentStageReadsNoUniformValue) {
    // Every pixel of a look reads its textures and what the vertex stage
    // hands it, never a uniform value: drivers that shade on the CPU pay for
    // each uniform read in each pixel. The stage alone, as a separable
    // program, lists exactly what it reads.
    for (int look = 0; look < lumivex::kLookCount; ++look)
        for (lumivex::InputFit fit : {lumivex::InputFit::fillsOutput, lumivex::InputFit::scaled}) {
            SCOPED_TRACE(lumivex::kLooks[look].name);
            const std::string text = lumivex::finalFragmentStage(look, fit);
            const char* source = text.c_str();
            const GLuint stage = glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &source);
            GLint linked = GL_FALSE;
            glGetProgramiv(stage, GL_LINK_STATUS, &linked);
            ASSERT_TRUE(linked);
            GLint count = 0;
            glGetProgramiv(stage, GL_ACTIVE_UNIFORMS, &count);
            for (GLint i = 0; i < count; ++i) {
                char name[64] = {};
                GLint size = 0;
                GLenum type = 0;
                glGetActiveUniform(stage, GLuint(i), sizeof(name), nullptr, &size, &type, name);
                EXPECT_EQ(type, GLenum(GL_SAMPLER_2D)) << name << " is read by every pixel";
            }
            glDeleteProgram(stage);
        }
}

// A control's uniform, and its flat value where the pixels read it, are
// declared from the control table: each one the table names is in the texts,
// and some look reads it (a control nothing reads would do nothing).
TEST_F(ShaderTest, TheControlTableDeclaresTheFinalStagesControlValues) {
    std::vector<std::string> read;
    for (int look = 0; look < lumivex::kLookCount; ++look) {
        fx::GlProgram& program = buildStages(lumivex::finalFragmentStage(look, lumivex::InputFit::scaled),
                                             "lumivex-final", lumivex::finalVertexStage(look));
        ASSERT_NE(program.id, 0u);
        for (const lumivex::Control& c : lumivex::kControls)
            if (c.uniform && program.uniformLocation(c.uniform) >= 0) read.push_back(c.uniform);
    }
    const std::string vertex = lumivex::finalVertexStage(0);
    const std::string fragment = lumivex::finalFragmentStage(0, lumivex::InputFit::scaled);
    fx::GlProgram& program = buildStages(fragment, "lumivex-final", vertex);
    for (const lumivex::Control& c : lumivex::kControls) {
        if (!c.uniform) continue;
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(program.declares(c.uniform));
        EXPECT_NE(std::find(read.begin(), read.end(), c.uniform), read.end()) << "no look reads " << c.uniform;
        const std::string handed = lumivex::pixelValueName(c.uniform);
        EXPECT_EQ(fragment.find(" " + handed + ";") != std::string::npos, c.toPixels) << handed;
        EXPECT_EQ(vertex.find(handed + " = " + c.uniform) != std::string::npos, c.toPixels) << handed;
    }
}

// --- Map passes ------------------------------------------------------------

TEST_F(ShaderTest, AnalysisKeepsLumaOfStoredColourAndAlpha) {
    fx::GlProgram& ana = buildStages(lumivex::analysisFragmentStage(), "lumivex-ana");
    ASSERT_NE(ana.id, 0u);
    struct Case {
        Texel input;   // premultiplied
        float luma;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0.5f},  // white at half coverage
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0.2126f * 0.2f + 0.7152f * 0.4f + 0.0722f * 0.6f},
        {{1, 0, 0, 1}, 0.2126f},
        {{0, 0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input alpha " << c.input[3]);
        // The frame fills only the lower-left 4 x 4 of an 8 x 8 texture; the
        // rest holds a colour that must never be read, not even blended in by
        // the filter where the map is finer than the frame.
        std::vector<Texel> texels(64, Texel{1, 1, 1, 1});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) texels[y * 8 + x] = c.input;
        const GLuint input = texture(8, 8, texels, GL_LINEAR);
        glUseProgram(ana.id);
        ana.setVec2("uMaxUV", 0.5f, 0.5f);
        ana.setVec2("uTexelUV", 1.0f / 8.0f, 1.0f / 8.0f);
        // A map of 6 x 5, two texels to a texel, with the border columns.
        ana.setInt("uColumns", 6);
        const int pairs = (6 + 2 * lumivex::kAnalysisBorder + 1) / 2;
        for (const Texel& t : draw(ana, pairs, 5, {{"uIn", 0, input}})) {
            EXPECT_NEAR(t[0], c.luma, 1e-6f);
            EXPECT_EQ(t[1], c.input[3]);
            EXPECT_EQ(t[2], t[0]);
            EXPECT_EQ(t[3], t[1]);
        }
    }
}

// Columns past the frame's edges repeat the edge columns, so that the blur
// along x reads the frame held to its edges without clamping.
TEST_F(ShaderTest, AnalysisRepeatsTheEdgeColumnsIntoItsBorder) {
    fx::GlProgram& ana = buildStages(lumivex::analysisFragmentStage(), "lumivex-ana");
    ASSERT_NE(ana.id, 0u);
    const int w = 5;
    std::vector<Texel> ramp;
    for (int x = 0; x < w; ++x) ramp.push_back({0.1f + 0.2f * x, 0.1f + 0.2f * x, 0.1f + 0.2f * x, 1.0f});
    const GLuint input = texture(w, 1, ramp);
    glUseProgram(ana.id);
    ana.setVec2("uMaxUV", 1.0f, 1.0f);
    ana.setVec2("uTexelUV", 1.0f / w, 1.0f);
    ana.setInt("uColumns", w);
    const int border = lumivex::kAnalysisBorder;
    const int pairs = (w + 2 * border + 1) / 2;
    const std::vector<Texel> out = draw(ana, pairs, 1, {{"uIn", 0, input}});
    for (int column = -border; column < 2 * pairs - border; ++column) {
        const int packed = column + border;
        const float got = out[packed / 2][packed % 2 == 0 ? 0 : 2];
        EXPECT_NEAR(got, 0.1f + 0.2f * std::clamp(column, 0, w - 1), 1e-6f) << "column " << column;
    }
}

TEST_F(ShaderTest, BlurScalesAFlatMapByTheWeightSum) {
    const int pairs = 12, h = 14;
    const float v = 0.6f;
    // Along x from an analysis map (luma, alpha) x 2, with its border.
    const GLuint flat = flatTexture(pairs + lumivex::kAnalysisBorder, h, {v, 1, v, 1});
    fx::GlProgram& alongX = blurProgram(false, 0.7f, 2.4f, h);
    ASSERT_NE(alongX.id, 0u);
    const TwoOutputs once = drawTwo(alongX, pairs, h, {{"uSrc", 0, flat}});
    for (size_t i = 0; i < once.first.size(); ++i) {
        for (int c : {0, 1}) EXPECT_NEAR(once.first[i][c], 0.9961845f * v, 1e-6f);
        for (int c : {0, 2}) EXPECT_NEAR(once.second[i][c], 0.9961845f * v, 1e-6f);
        for (int c : {1, 3}) EXPECT_NEAR(once.second[i][c], 0.9961845f, 1e-6f);
    }
    // Along y on those: about 0.9923836 in all.
    fx::GlProgram& alongY = blurProgram(true, 1.3f, 2.4f, h);
    const TwoOutputs twice = drawTwo(alongY, pairs, h,
                                     {{"uFineSrc", 0, texture(pairs, h, once.first)},
                                      {"uCoarseSrc", 1, texture(pairs, h, once.second)}});
    for (size_t i = 0; i < twice.first.size(); ++i) {
        for (int c : {0, 1}) EXPECT_NEAR(twice.first[i][c], 0.9923836f * v, 2e-6f);
        for (int c : {0, 2}) EXPECT_NEAR(twice.second[i][c], 0.9923836f * v, 2e-6f);
        for (int c : {1, 3}) EXPECT_NEAR(twice.second[i][c], 0.9923836f, 2e-6f);
    }
}

// Each tap i lies i x step texels out and is the linear mix of the two
// texels around it, texels past the edges being the edge texel. The programs
// fold the overlapping fine taps into whole-texel weights, mix the coarse
// ones themselves and read two texels at a time: all must give what those
// taps give, at the ends of "Smooth"'s range and in between, along x (an odd
// number of columns, so the last pair is half outside) and along y, near the
// edges too.
TEST_F(ShaderTest, BlurGivesTheLinearlyFilteredTapsHeldAtTheEdges) {
    const int n = 37;
    const int border = lumivex::kAnalysisBorder;
    // Two lines of texels: (luma, alpha) for the first and second texel of a
    // pair when laid along y; the first alone along x.
    std::vector<std::array<float, 2>> lines[2];
    for (int x = 0; x < n; ++x) {
        const float f = static_cast<float>(x);
        lines[0].push_back({0.5f + 0.4f * std::sin(1.7f * f), x % 5 == 0 ? 0.2f : 1.0f});
        lines[1].push_back({0.5f + 0.45f * std::cos(0.9f * f + 1.0f), x % 3 == 0 ? 0.6f : 0.9f});
    }
    auto tap = [&](int line, int channel, int centre, float at) {
        const float near = std::floor(at);
        const float frac = at - near;
        const int a = std::clamp(centre + static_cast<int>(near), 0, n - 1);
        const int b = std::clamp(centre + static_cast<int>(near) + 1, 0, n - 1);
        return lines[line][a][channel] * (1.0f - frac) + lines[line][b][channel] * frac;
    };
    // The blurred value of channel (0 luma, 1 alpha) of a line at texel x.
    auto blurred = [&](int line, int channel, int x, float step) {
        const float w0[7] = {0.1964825f, 0.1747059f, 0.1209853f, 0.0653198f, 0.0275049f, 0.0090262f, 0.0023089f};
        float sum = w0[0] * lines[line][x][channel];
        for (int i = 1; i < 7; ++i) sum += w0[i] * (tap(line, channel, x, i * step) + tap(line, channel, x, -i * step));
        return sum;
    };
    struct Steps {
        float fine, coarse;
    };
    for (const Steps steps : {Steps{0.4f, 1.2f}, Steps{0.7f, 2.4f}, Steps{1.0f, 3.6f}, Steps{0.55f, 1.9f}}) {
        SCOPED_TRACE(testing::Message() << "steps " << steps.fine << ", " << steps.coarse);
        {
            SCOPED_TRACE("along x");
            // The analysis map: pair p holds columns 2p - border and the next.
            const int pairs = (n + 2 * border + 1) / 2;
            std::vector<Texel> analysis;
            for (int p = 0; p < pairs; ++p) {
                const auto& a = lines[0][std::clamp(2 * p - border, 0, n - 1)];
                const auto& b = lines[0][std::clamp(2 * p - border + 1, 0, n - 1)];
                analysis.push_back({a[0], a[1], b[0], b[1]});
            }
            const GLuint source = texture(pairs, 1, analysis);
            const int outPairs = (n + 1) / 2;
            const TwoOutputs out =
                drawTwo(blurProgram(false, steps.fine, steps.coarse, 1), outPairs, 1, {{"uSrc", 0, source}});
            const std::vector<Texel>& fine = out.first;
            const std::vector<Texel>& coarse = out.second;
            for (int x = 0; x < n; ++x) {
                const int half = x % 2;
                EXPECT_NEAR(fine[x / 2][half], blurred(0, 0, x, steps.fine), 2e-6f) << "fine, texel " << x;
                for (int c : {0, 1})
                    EXPECT_NEAR(coarse[x / 2][2 * half + c], blurred(0, c, x, steps.coarse), 2e-6f)
                        << "coarse, texel " << x << " channel " << c;
            }
        }
        {
            SCOPED_TRACE("along y");
            std::vector<Texel> fineIn, coarseIn;
            for (int y = 0; y < n; ++y) {
                fineIn.push_back({lines[0][y][0], lines[1][y][0], 0, 0});
                coarseIn.push_back({lines[0][y][0], lines[0][y][1], lines[1][y][0], lines[1][y][1]});
            }
            const TwoOutputs out = drawTwo(blurProgram(true, steps.fine, steps.coarse, n), 1, n,
                                           {{"uFineSrc", 0, texture(1, n, fineIn)},
                                            {"uCoarseSrc", 1, texture(1, n, coarseIn, GL_LINEAR)}});
            const std::vector<Texel>& fine = out.first;
            const std::vector<Texel>& coarse = out.second;
            for (int y = 0; y < n; ++y)
                for (int line : {0, 1}) {
                    EXPECT_NEAR(fine[y][line], blurred(line, 0, y, steps.fine), 2e-6f) << "fine, row " << y;
                    for (int c : {0, 1})
                        EXPECT_NEAR(coarse[y][2 * line + c], blurred(line, c, y, steps.coarse), 2e-6f)
                            << "coarse, row " << y << " line " << line << " channel " << c;
                }
        }
    }
}

// The surface pass against the same sums on the CPU: one texel of border all
// round, neighbours held to the edge, the alpha term only where keyed.
TEST_F(ShaderTest, SurfaceHoldsTheReliefTiltWithABorder) {
    fx::GlProgram& surface = buildStages(lumivex::surfaceFragmentStage(), "lumivex-surface");
    ASSERT_NE(surface.id, 0u);
    const int w = 5, h = 4;
    for (float alpha : {0.9f, 1.0f}) {  // keyed, not keyed
        std::vector<Texel> maps;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                maps.push_back({0.1f * x + 0.03f * y * y, 0.05f * x * x + 0.2f * y, alpha - 0.02f * x * y, 0});
        // Packed two texels to a texel; the last pair's second half lies
        // past the edge and holds what must never be read.
        const int pairs = (w + 1) / 2;
        std::vector<Texel> fine, coarse;
        for (int y = 0; y < h; ++y)
            for (int p = 0; p < pairs; ++p) {
                const Texel a = maps[y * w + 2 * p];
                const Texel b = 2 * p + 1 < w ? maps[y * w + 2 * p + 1] : Texel{99, 99, 99, 99};
                fine.push_back({a[0], b[0], 0, 0});
                coarse.push_back({a[1], a[2], b[1], b[2]});
            }
        const GLuint fineMap = texture(pairs, h, fine);
        const GLuint coarseMap = texture(pairs, h, coarse);
        for (float shape : {0.0f, 1.0f, 2.5f}) {
            SCOPED_TRACE(testing::Message() << "alpha " << alpha << " depth " << shape);
            glUseProgram(surface.id);
            surface.setFloat("uShape", shape);
            surface.setIVec2("uMapSize", w, h);
            const std::vector<Texel> out =
                draw(surface, w + 2, h + 2, {{"uFine", 0, fineMap}, {"uCoarse", 1, coarseMap}});
            auto at = [&](int x, int y) { return maps[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)]; };
            for (int y = -1; y <= h; ++y)
                for (int x = -1; x <= w; ++x) {
                    const Texel c = at(x, y), r = at(x + 1, y), l = at(x - 1, y), u = at(x, y + 1), d = at(x, y - 1);
                    const float keyed = c[2] < 0.999f ? 1.0f : 0.0f;
                    const float gx = 7.0f * (r[1] - l[1]) + 9.0f * keyed * (r[2] - l[2]) + 3.0f * (r[0] - l[0]);
                    const float gy = -(7.0f * (u[1] - d[1]) + 9.0f * keyed * (u[2] - d[2]) + 3.0f * (u[0] - d[0]));
                    const Texel got = out[(y + 1) * (w + 2) + (x + 1)];
                    EXPECT_NEAR(got[0], -2.5f * shape * gx, 2e-6f) << x << "," << y;
                    EXPECT_NEAR(got[1], -2.5f * shape * gy, 2e-6f) << x << "," << y;
                    EXPECT_EQ(got[2], c[0]) << x << "," << y;
                }
        }
    }
}

// The caustic waves' products on their grid against the waves worked out on
// the CPU, in radians and doubles, at the pixel each grid point stands for:
// at step 1 (every pixel) and coarser, at several times and pattern sizes.
TEST_F(ShaderTest, CausticGridHoldsTheWavesAtItsPixels) {
    fx::GlProgram& caustics =
        buildStages(lumivex::causticsFragmentStage(), "lumivex-caustics", lumivex::causticsVertexStage());
    ASSERT_NE(caustics.id, 0u);
    const struct {
        int w, h;
        float pattern, time;
    } cases[] = {{40, 30, 1.0f, 0.0f}, {1920, 1080, 1.0f, 12.5f}, {1280, 720, 0.3f, 999.0f}, {960, 540, 3.0f, 3.0f}};
    for (const auto& c : cases) {
        const lumivex::CausticGrid grid = lumivex::causticGrid(c.w, c.h, c.pattern);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pattern " << c.pattern << " step " << grid.step);
        glUseProgram(caustics.id);
        caustics.setVec2("uGrid", float(grid.width), float(grid.height));
        caustics.setFloat("uStep", float(grid.step));
        caustics.setFloat("uTime", c.time);
        caustics.setFloat("uPattern", c.pattern);
        const float res[2] = {float(c.w), float(c.h)};
        const std::vector<Texel> out = draw(caustics, grid.width, grid.height, {}, res);
        for (int j : {0, 1, grid.height / 2, grid.height - 1})
            for (int i : {0, 1, grid.width / 3, grid.width - 1}) {
                // Texel i lies on pixel (i - 1) * step, y up like the texels.
                const double x = (i - 1.0) * grid.step + 0.5, y = (j - 1.0) * grid.step + 0.5;
                const double px = x / c.h, py = (c.h - y) / c.h;  // output heights, y down
                double qx = px * 6.0 / c.pattern, qy = py * 6.0 / c.pattern;
                const double t = 1.2 * c.time;
                for (int round = 0; round < 3; ++round) {
                    const double nx = qx + 0.6 * std::sin(1.7 * qy + 0.9 * t + round);
                    const double ny = qy + 0.6 * std::cos(1.3 * qx - 0.7 * t + 1.7 * round);
                    qx = nx, qy = ny;
                    const double product = std::sin(qx + 0.6 * qy + t) * std::cos(qy - 0.4 * qx - 0.6 * t);
                    EXPECT_NEAR(out[size_t(j) * grid.width + i][round], product, 2e-4)
                        << "texel " << i << "," << j << " round " << round;
                }
            }
    }
}

// --- Final programs on flat maps ------------------------------------------

// A flat, opaque frame: all slopes are 0 and the normal faces the viewer.
// The surface map holds no tilt and the fine luma that two blur passes make
// of the frame.
class ShaderFinalTest : public ShaderTest {
protected:
    static constexpr int outW = 64;
    static constexpr int outH = 36;  // 16:9
    static constexpr int mapW = 21;
    static constexpr int mapH = 12;

    fx::GlProgram& look(int index) {
        if (!lookPrograms[index])
            // A 4 x 4 input frame: scaled to the output.
            lookPrograms[index] = &buildStages(lumivex::finalFragmentStage(index, lumivex::InputFit::scaled),
                                               lumivex::kLooks[index].name, lumivex::finalVertexStage(index));
        return *lookPrograms[index];
    }

    void setDefaults(fx::GlProgram& p) {
        glUseProgram(p.id);
        p.setVec2("uMaxUV", 1.0f, 1.0f);
        const float sw = mapW + 2.0f, sh = mapH + 2.0f;
        p.setVec4("uSurfaceUV", mapW / sw, mapH / sh, 1.0f / sw, 1.0f / sh);
        p.setFloat("uAmount", 1.0f);
        p.setFloat("uTime", 0.0f);
        p.setFloat("uBeatFlash", 0.0f);
        p.setFloat("uAngle", 0.0f);
        p.setFloat("uHeight", 0.0f);
        p.setFloat("uIntensity", 1.0f);
        p.setFloat("uSoft", 0.4f);
        p.setFloat("uAmbient", 1.0f);
        p.setInt("uCustom", 0);
        p.setVec3("uKeyCol", 1.0f, 0.6f, 0.3f);
        p.setVec3("uFillCol", 0.1f, 0.3f, 0.6f);
        p.setFloat("uPattern", 1.0f);
        p.setFloat("uContrast", 1.0f);
        p.setFloat("uSat", 1.0f);
        p.setFloat("uVignette", 1.0f);
        p.setFloat("uGlow", 1.0f);
        p.setVec2("uSpot", 0.5f, 0.45f);
    }

    // Draws a frame of one premultiplied colour with the look at the default
    // settings, with `tweak` applied after the defaults.
    template <typename Tweak>
    std::vector<Texel> drawFlat(int lookIndex, Texel input, Tweak tweak) {
        const float luma = 0.2126f * input[0] + 0.7152f * input[1] + 0.0722f * input[2];
        const float twoPasses = 0.9923836f;
        const GLuint in = flatTexture(4, 4, input);
        const GLuint surface = flatTexture(mapW + 2, mapH + 2, {0, 0, luma * twoPasses, 0}, GL_LINEAR);
        fx::GlProgram& p = look(lookIndex);
        setDefaults(p);
        tweak(p);
        return draw(p, outW, outH, {{"uIn", 0, in}, {"uSurface", 1, surface}});
    }
    std::vector<Texel> drawFlat(int lookIndex, Texel input) {
        return drawFlat(lookIndex, input, [](fx::GlProgram&) {});
    }

    // Pixel (x, y) counted from the top-left corner.
    static Texel at(const std::vector<Texel>& image, int x, int y) { return image[(outH - 1 - y) * outW + x]; }
    static Texel centre(const std::vector<Texel>& image) { return at(image, outW / 2, outH / 2); }

    fx::GlProgram* lookPrograms[lumivex::kLookCount] = {};
};

void expectColour(const Texel& got, const Texel& expected, float tolerance) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], expected[c], tolerance) << "channel " << c;
}

TEST_F(ShaderFinalTest, MidGreyAtTheCentreForKnownLooks) {
    for (const looktest::MidGreyCentre& c : looktest::kMidGreyCentres) {
        SCOPED_TRACE(lumivex::kLooks[c.look].name);
        const Texel expected = {c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]};
        expectColour(centre(drawFlat(c.look, {0.5f, 0.5f, 0.5f, 1})), expected, 1e-3f);  // the figures have 3 digits
    }
}

TEST_F(ShaderFinalTest, AmountZeroAndTransparentPixelsPassTheInputThrough) {
    for (int index = 0; index < lumivex::kLookCount; ++index) {
        SCOPED_TRACE(lumivex::kLooks[index].name);
        const Texel input{0.3f, 0.15f, 0.05f, 0.6f};
        const auto kept = drawFlat(index, input, [&](fx::GlProgram& p) {
            p.setFloat("uAmount", 0.0f);
            p.setFloat("uTime", 3.7f);
        });
        expectColour(at(kept, 3, 30), input, 1e-6f);
        expectColour(centre(kept), input, 1e-6f);
        expectColour(centre(drawFlat(index, {0, 0, 0, 0})), {0, 0, 0, 0}, 0.0f);
    }
}

TEST_F(ShaderFinalTest, SpotlightCentreIsMeasuredFromTheTop) {
    // Spot near the top: the upper part of the picture is lit, the lower
    // part only by the ambient light.
    const auto image = drawFlat(3, {0.5f, 0.5f, 0.5f, 1}, [](fx::GlProgram& p) {
        p.setVec2("uSpot", 0.5f, 0.2f);
        p.setFloat("uVignette", 0.0f);
    });
    const Texel top = at(image, outW / 2, outH / 5);
    const Texel bottom = at(image, outW / 2, outH - 4);
    EXPECT_GT(top[0], 0.2f);
    EXPECT_LT(bottom[0], 0.02f);
}

TEST_F(ShaderFinalTest, PoliceLightsAlternate) {
    struct Case {
        float time;
        float beatFlash;
        bool redLeads;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false},  // blue half of the cycle
        {0.4f, 0.0f, true},   // red half
        {0.0f, 1.0f, true},   // the beat lifts red even in the blue half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.time << " flash " << c.beatFlash);
        const auto image = drawFlat(19, {0.5f, 0.5f, 0.5f, 1}, [&](fx::GlProgram& p) {
            p.setFloat("uTime", c.time);
            p.setFloat("uBeatFlash", c.beatFlash);
        });
        const Texel px = centre(image);
        if (c.redLeads) {
            EXPECT_GT(px[0], px[2]);
        } else {
            EXPECT_GT(px[2], px[0]);
        }
    }
}

TEST_F(ShaderFinalTest, CustomColoursRecolourTheLook) {
    // "Monochrome" keeps its grey whatever the colours; "High Key" takes the
    // key colour's hue.
    const Texel m = centre(drawFlat(18, {0.5f, 0.5f, 0.5f, 1}, [](fx::GlProgram& p) { p.setInt("uCustom", 1); }));
    EXPECT_NEAR(m[0], m[1], 1e-5f);
    EXPECT_NEAR(m[1], m[2], 1e-5f);

    const Texel k = centre(drawFlat(7, {0.5f, 0.5f, 0.5f, 1}, [](fx::GlProgram& p) {
        p.setInt("uCustom", 1);
        p.setVec3("uKeyCol", 0.0f, 0.0f, 1.0f);
        p.setVec3("uFillCol", 0.0f, 0.0f, 1.0f);
    }));
    EXPECT_GT(k[2], k[0] + 0.3f);
}

}  // namespace
