// The GLSL texts on the real driver: the common prelude against its CPU copy,
// the analysis and blur stages on known maps, the final stage on flat maps,
// and all three programs compiling and linking.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "fx/gl_program.h"
#include "fx/gl_texture.h"
#include "fx/shader_texts.h"
#include "gl_fixture.h"
#include "prelude_reference.h"

namespace {

const char* const analysisBody =
#include "effect/shaders/analysis.glsl.inc"
    ;
const char* const blurBody =
#include "effect/shaders/blur.glsl.inc"
    ;
const char* const finalBody =
#include "effect/shaders/final.glsl.inc"
    ;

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
        for (auto& p : programs) p.release();
        if (vao) glDeleteVertexArrays(1, &vao);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        fxtest::GlTest::TearDown();
    }

    fx::GlProgram& build(const char* body, const char* name) {
        programs.emplace_back();
        fx::GlProgram& program = programs.back();
        const size_t linesBefore = logLines().size();
        EXPECT_TRUE(program.build(fx::fullscreenVertexShader, fragmentStage(body).c_str(), name));
        // A build that succeeds says nothing; anything logged is the driver's complaint.
        for (size_t i = linesBefore; i < logLines().size(); ++i) ADD_FAILURE() << logLines()[i];
        return program;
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
    std::vector<Texel> draw(fx::GlProgram& program, int w, int h, const std::vector<SamplerBinding>& samplers) {
        EXPECT_TRUE(target.ensure(w, h, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
        target.bind();
        for (const SamplerBinding& b : samplers) program.bindTexture(b.name, b.unit, b.texture);
        program.setVec2("uRes", static_cast<float>(w), static_cast<float>(h));
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        std::vector<Texel> out(static_cast<size_t>(w) * h);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.data());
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

// --- Analysis and blur ----------------------------------------------------

TEST_F(ShaderTest, AllThreeProgramsBuildAndKeepTheirUniforms) {
    struct Stage {
        const char* body;
        const char* name;
        std::vector<const char*> uniforms;
    };
    // The final stage reads every one of its 25 uniforms, so each must still
    // be active after linking; a misspelt name would quietly stay unset.
    const Stage stages[] = {
        {analysisBody, "lumivex-ana", {"uIn", "uMaxUV"}},
        {blurBody, "lumivex-blur", {"uSrc", "uDir"}},
        {finalBody,
         "lumivex-final",
         {"uIn", "uCoarse", "uFine", "uMaxUV", "uRes", "uTex", "uPreset", "uAmount", "uTime", "uBeatFlash", "uAngle",
          "uHeight", "uIntensity", "uSoft", "uAmbient", "uCustom", "uKeyCol", "uFillCol", "uPattern", "uShape",
          "uContrast", "uSat", "uVignette", "uGlow", "uSpot"}},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        fx::GlProgram& program = build(s.body, s.name);
        ASSERT_NE(program.id, 0u);
        for (const char* u : s.uniforms) EXPECT_GE(program.uniformLocation(u), 0) << u;
    }
    // Each text is the version line's continuation: it starts on a new line.
    for (const char* text : {fx::shaderPrelude, analysisBody, blurBody, finalBody}) EXPECT_EQ(text[0], '\n');
}

TEST_F(ShaderTest, AnalysisKeepsLumaOfStoredColourAndAlpha) {
    fx::GlProgram& ana = build(analysisBody, "lumivex-ana");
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
        // rest holds a colour that must never be read.
        std::vector<Texel> texels(64, Texel{1, 1, 1, 1});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) texels[y * 8 + x] = c.input;
        const GLuint input = texture(8, 8, texels);
        glUseProgram(ana.id);
        ana.setVec2("uMaxUV", 0.5f, 0.5f);
        for (const Texel& t : draw(ana, 6, 5, {{"uIn", 0, input}})) {
            EXPECT_NEAR(t[0], c.luma, 1e-6f);
            EXPECT_EQ(t[1], c.input[3]);
            EXPECT_EQ(t[2], 0.0f);
            EXPECT_EQ(t[3], 1.0f);
        }
    }
}

TEST_F(ShaderTest, BlurScalesAFlatMapByTheWeightSum) {
    fx::GlProgram& blur = build(blurBody, "lumivex-blur");
    ASSERT_NE(blur.id, 0u);
    const int w = 24, h = 14;
    const float v = 0.6f;
    const GLuint flat = flatTexture(w, h, {v, 1, 0, 0}, GL_LINEAR);
    glUseProgram(blur.id);
    // Steps that are not whole texels, so the linear filter blends.
    blur.setVec2("uDir", 1.7f / w, 0.0f);
    const std::vector<Texel> once = draw(blur, w, h, {{"uSrc", 0, flat}});
    for (const Texel& t : once) {
        EXPECT_NEAR(t[0], 0.9961845f * v, 1e-6f);
        EXPECT_NEAR(t[1], 0.9961845f, 1e-6f);
    }
    // The vertical pass of the same map: about 0.9923836 in all.
    const GLuint horizontal = texture(w, h, once, GL_LINEAR);
    blur.setVec2("uDir", 0.0f, 2.4f / h);
    for (const Texel& t : draw(blur, w, h, {{"uSrc", 0, horizontal}})) {
        EXPECT_NEAR(t[0], 0.9923836f * v, 2e-6f);
        EXPECT_NEAR(t[1], 0.9923836f, 2e-6f);
    }
}

TEST_F(ShaderTest, BlurOfAnImpulseGivesTheKernel) {
    fx::GlProgram& blur = build(blurBody, "lumivex-blur");
    ASSERT_NE(blur.id, 0u);
    const float weights[] = {0.1964825f, 0.1747059f, 0.1209853f, 0.0653198f, 0.0275049f, 0.0090262f, 0.0023089f};
    const int w = 17, centre = 8;
    std::vector<Texel> row(w, Texel{0, 0, 0, 0});
    row[centre] = {1, 2, 0, 0};
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        // The same line of texels laid out as a row or as a column.
        const GLuint source = vertical ? texture(1, w, row) : texture(w, 1, row);
        glUseProgram(blur.id);
        // One whole texel per tap: each output texel picks up one weight.
        if (vertical) {
            blur.setVec2("uDir", 0.0f, 1.0f / w);
        } else {
            blur.setVec2("uDir", 1.0f / w, 0.0f);
        }
        const std::vector<Texel> out =
            vertical ? draw(blur, 1, w, {{"uSrc", 0, source}}) : draw(blur, w, 1, {{"uSrc", 0, source}});
        for (int x = 0; x < w; ++x) {
            const int distance = std::abs(x - centre);
            const float expected = distance <= 6 ? weights[distance] : 0.0f;
            EXPECT_NEAR(out[x][0], expected, 1e-7f) << "texel " << x;
            EXPECT_NEAR(out[x][1], 2.0f * expected, 2e-7f) << "texel " << x;
        }
    }
}

// --- Final stage on flat maps ---------------------------------------------

// A flat, opaque frame: all slopes are 0 and the normal faces the viewer.
// The maps hold what two blur passes make of the frame's luma and alpha.
class ShaderFinalTest : public ShaderTest {
protected:
    static constexpr int outW = 64;
    static constexpr int outH = 36;  // 16:9

    void SetUp() override {
        ShaderTest::SetUp();
        if (HasFatalFailure()) return;
        program = &build(finalBody, "lumivex-final");
        ASSERT_NE(program->id, 0u);
    }

    void setDefaults() {
        fx::GlProgram& p = *program;
        glUseProgram(p.id);
        p.setVec2("uMaxUV", 1.0f, 1.0f);
        p.setVec2("uTex", 1.0f / 21.0f, 1.0f / 12.0f);
        p.setInt("uPreset", 0);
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
        p.setFloat("uShape", 1.0f);
        p.setFloat("uContrast", 1.0f);
        p.setFloat("uSat", 1.0f);
        p.setFloat("uVignette", 1.0f);
        p.setFloat("uGlow", 1.0f);
        p.setVec2("uSpot", 0.5f, 0.45f);
    }

    // Draws a frame of one premultiplied colour at the default settings, with
    // `tweak` applied after the defaults.
    template <typename Tweak>
    std::vector<Texel> drawFlat(Texel input, Tweak tweak) {
        const float luma = 0.2126f * input[0] + 0.7152f * input[1] + 0.0722f * input[2];
        const float twoPasses = 0.9923836f;
        const Texel map{luma * twoPasses, input[3] * twoPasses, 0, 0};
        const GLuint in = flatTexture(4, 4, input);
        const GLuint coarse = flatTexture(21, 12, map, GL_LINEAR);
        const GLuint fine = flatTexture(21, 12, map, GL_LINEAR);
        setDefaults();
        tweak(*program);
        return draw(*program, outW, outH, {{"uIn", 0, in}, {"uCoarse", 1, coarse}, {"uFine", 2, fine}});
    }

    // Pixel (x, y) counted from the top-left corner.
    static Texel at(const std::vector<Texel>& image, int x, int y) { return image[(outH - 1 - y) * outW + x]; }
    static Texel centre(const std::vector<Texel>& image) { return at(image, outW / 2, outH / 2); }

    fx::GlProgram* program = nullptr;
};

void expectColour(const Texel& got, const Texel& expected, float tolerance) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], expected[c], tolerance) << "channel " << c;
}

TEST_F(ShaderFinalTest, MidGreyAtTheCentreForKnownLooks) {
    struct Case {
        int preset;
        Texel expected;
    };
    const Case cases[] = {
        {0, {0.085f, 0.079f, 0.0715f, 1}},     // "Split Lighting"
        {7, {0.874f, 0.874f, 0.874f, 1}},      // "High Key"
        {8, {0.174f, 0.159f, 0.143f, 1}},      // "Low Key"
        {23, {0.239f, 0.285f, 0.492f, 1}},     // "Blue Hour"
        {5, {1, 1, 1, 1}},                     // "Direct Flash"
        {-1, {0.239f, 0.285f, 0.492f, 1}},     // out of range: "Blue Hour"
        {99, {0.239f, 0.285f, 0.492f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "look " << c.preset);
        const auto image = drawFlat({0.5f, 0.5f, 0.5f, 1}, [&](fx::GlProgram& p) { p.setInt("uPreset", c.preset); });
        expectColour(centre(image), c.expected, 1e-3f);  // the figures have 3 digits
    }
}

TEST_F(ShaderFinalTest, AmountZeroAndTransparentPixelsPassTheInputThrough) {
    for (int preset = 0; preset < 24; ++preset) {
        SCOPED_TRACE(testing::Message() << "look " << preset);
        const Texel input{0.3f, 0.15f, 0.05f, 0.6f};
        const auto kept = drawFlat(input, [&](fx::GlProgram& p) {
            p.setInt("uPreset", preset);
            p.setFloat("uAmount", 0.0f);
            p.setFloat("uTime", 3.7f);
        });
        expectColour(at(kept, 3, 30), input, 1e-6f);
        expectColour(centre(kept), input, 1e-6f);

        const auto clear = drawFlat({0, 0, 0, 0}, [&](fx::GlProgram& p) { p.setInt("uPreset", preset); });
        expectColour(centre(clear), {0, 0, 0, 0}, 0.0f);
    }
}

TEST_F(ShaderFinalTest, SpotlightCentreIsMeasuredFromTheTop) {
    // Spot near the top: the upper part of the picture is lit, the lower
    // part only by the ambient light.
    const auto image = drawFlat({0.5f, 0.5f, 0.5f, 1}, [](fx::GlProgram& p) {
        p.setInt("uPreset", 3);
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
        const auto image = drawFlat({0.5f, 0.5f, 0.5f, 1}, [&](fx::GlProgram& p) {
            p.setInt("uPreset", 19);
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
    const auto mono = drawFlat({0.5f, 0.5f, 0.5f, 1}, [](fx::GlProgram& p) {
        p.setInt("uPreset", 18);
        p.setInt("uCustom", 1);
    });
    const Texel m = centre(mono);
    EXPECT_NEAR(m[0], m[1], 1e-5f);
    EXPECT_NEAR(m[1], m[2], 1e-5f);

    const auto custom = drawFlat({0.5f, 0.5f, 0.5f, 1}, [](fx::GlProgram& p) {
        p.setInt("uPreset", 7);
        p.setInt("uCustom", 1);
        p.setVec3("uKeyCol", 0.0f, 0.0f, 1.0f);
        p.setVec3("uFillCol", 0.0f, 0.0f, 1.0f);
    });
    const Texel k = centre(custom);
    EXPECT_GT(k[2], k[0] + 0.3f);
}

}  // namespace
