// The surface-and-light model and the looks, as a host sees them: flat
// and ramp inputs through plugMain into a float framebuffer, read back exactly.
// "Speed" 0 before the first frame holds the look time at 0, so every
// pattern is deterministic.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effect/controls.h"
#include "effect/looks.h"
#include "host/host_fixture.h"
#include "support/mid_grey_centres.h"

namespace {

using hosttest::HostFixture;

// Host parameter indices, from the control table.
constexpr FFUInt32 kLook = lumivex::parameterNamed("Look");
constexpr FFUInt32 kAmount = lumivex::parameterNamed("Amount");
constexpr FFUInt32 kIntensity = lumivex::parameterNamed("Intensity");
constexpr FFUInt32 kAngle = lumivex::parameterNamed("Light Angle");
constexpr FFUInt32 kHeight = lumivex::parameterNamed("Light Height");
constexpr FFUInt32 kSoftness = lumivex::parameterNamed("Softness");
constexpr FFUInt32 kAmbient = lumivex::parameterNamed("Ambient");
constexpr FFUInt32 kSpeed = lumivex::parameterNamed("Speed");
constexpr FFUInt32 kFlash = lumivex::parameterNamed("Flash On Beat");
constexpr FFUInt32 kColors = lumivex::parameterNamed("Colors");
constexpr FFUInt32 kKeyR = lumivex::parameterNamed("Key Color");
constexpr FFUInt32 kFillR = lumivex::parameterNamed("Fill Color");
constexpr FFUInt32 kSaturation = lumivex::parameterNamed("Saturation");
constexpr FFUInt32 kContrast = lumivex::parameterNamed("Contrast");
constexpr FFUInt32 kVignette = lumivex::parameterNamed("Vignette");
constexpr FFUInt32 kGlow = lumivex::parameterNamed("Glow");
constexpr FFUInt32 kDepth = lumivex::parameterNamed("Depth");
constexpr FFUInt32 kSmooth = lumivex::parameterNamed("Smooth");
constexpr FFUInt32 kPattern = lumivex::parameterNamed("Pattern Size");
constexpr FFUInt32 kSpotX = lumivex::parameterNamed("Spot X");
constexpr FFUInt32 kSpotY = lumivex::parameterNamed("Spot Y");

struct Rgba {
    float r, g, b, a;
};

class Looks : public HostFixture {
protected:
    static constexpr FFUInt32 W = 160, H = 90;  // 16:9

    void SetUp() override {
        HostFixture::SetUp();
        target = ffglhost::createFramebuffer(W, H, ffglhost::ColorFormat::RGBA32F);
        ASSERT_NE(target.fbo, 0u);
    }
    void TearDown() override {
        ffglhost::deleteFramebuffer(target);
        HostFixture::TearDown();
    }

    // An RGBA32F input from a function of the pixel (x right, y up).
    FFGLTextureStruct floatInput(const std::function<Rgba(FFUInt32, FFUInt32)>& f) {
        std::vector<float> px(size_t(W) * H * 4);
        for (FFUInt32 y = 0; y < H; ++y)
            for (FFUInt32 x = 0; x < W; ++x) {
                const Rgba c = f(x, y);
                float* p = &px[(size_t(y) * W + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        inputs.push_back(ffglhost::createInputTextureRGBA32F(W, H, px.data()));
        return inputs.back();
    }
    FFGLTextureStruct flat(Rgba c) {
        return floatInput([c](FFUInt32, FFUInt32) { return c; });
    }

    // Renders one frame of `look` with the given parameters (Speed 0 first).
    std::vector<float> render(FFGLTextureStruct in, float look,
                              const std::vector<std::pair<FFUInt32, float>>& params = {}, float barPhase = 0.0f) {
        const FFGLViewportStruct vp = {0, 0, W, H};
        ffglhost::bindHostTarget(target.fbo, vp);
        FFInstanceID id = instantiate(vp);
        EXPECT_NE(id, nullptr);
        if (!id) return {};
        hosting::setParameterFloat(module, id, kSpeed, 0.0f);
        hosting::setParameterFloat(module, id, kLook, look);
        for (const auto& p : params) hosting::setParameterFloat(module, id, p.first, p.second);
        hosting::setBeatInfo(module, id, 120.0f, barPhase);
        EXPECT_EQ(hosting::processFrame(module, id, {in}, target.fbo), FF_SUCCESS);
        deinstantiate(id);
        EXPECT_TRUE(ffglhost::drainGlErrors().empty());
        return ffglhost::readPixelsFloat(target);
    }

    static Rgba at(const std::vector<float>& px, FFUInt32 x, FFUInt32 y) {
        const float* p = &px[(size_t(y) * W + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static Rgba centre(const std::vector<float>& px) { return at(px, W / 2, H / 2); }
    static float luma(Rgba c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

    ffglhost::HostFramebuffer target;
};

#define EXPECT_RGBA_NEAR(actual, er, eg, eb, ea, tol)     \
    do {                                                  \
        const Rgba a_ = (actual);                         \
        EXPECT_NEAR(a_.r, er, tol);                       \
        EXPECT_NEAR(a_.g, eg, tol);                       \
        EXPECT_NEAR(a_.b, eb, tol);                       \
        EXPECT_NEAR(a_.a, ea, tol);                       \
    } while (0)

TEST_F(Looks, FlatMidGreyAtTheCentre) {
    const FFGLTextureStruct grey = flat({0.5f, 0.5f, 0.5f, 1.0f});
    for (const looktest::MidGreyCentre& c : looktest::kMidGreyCentres) {
        SCOPED_TRACE(c.look);
        EXPECT_RGBA_NEAR(centre(render(grey, float(c.look))), c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3], 0.002f);
    }
}

TEST_F(Looks, OutOfRangeLookValuesSelectTheEnds) {
    const FFGLTextureStruct grey = flat({0.5f, 0.5f, 0.5f, 1.0f});
    const float last = float(lumivex::kLookCount - 1);
    const Rgba lastLook = centre(render(grey, last));
    const Rgba first = centre(render(grey, 0.0f));
    for (float v : {last + 0.4f, last - 0.5f, last + 7.0f, 1e9f})
        EXPECT_RGBA_NEAR(centre(render(grey, v)), lastLook.r, lastLook.g, lastLook.b, 1, 1e-6f);
    for (float v : {-3.0f, 0.4f, -1e9f}) EXPECT_RGBA_NEAR(centre(render(grey, v)), first.r, first.g, first.b, 1, 1e-6f);
}

TEST_F(Looks, AlphaAndAmount) {
    // Transparent input stays transparent black, whatever the look.
    const FFGLTextureStruct clear = flat({0, 0, 0, 0});
    for (int look : {0, 5, 7, 22}) EXPECT_RGBA_NEAR(centre(render(clear, float(look))), 0, 0, 0, 0, 0.0f);

    // Amount 0 gives back a valid premultiplied input unchanged, alpha included.
    const FFGLTextureStruct half = floatInput([](FFUInt32 x, FFUInt32 y) {
        const float a = 0.25f + 0.5f * float(x) / W;
        return Rgba{0.8f * a, 0.3f * a, float(y) / H * a, a};
    });
    const std::vector<float> out = render(half, 9.0f, {{kAmount, 0.0f}});
    for (FFUInt32 y : {3u, 45u, 80u})
        for (FFUInt32 x : {2u, 80u, 150u}) {
            const float a = 0.25f + 0.5f * float(x) / W;
            EXPECT_RGBA_NEAR(at(out, x, y), 0.8f * a, 0.3f * a, float(y) / H * a, a, 2e-6f);
        }
}

// The input is read texel for texel when its frame has the output's size,
// and scaled to the output when it has not; either way only the frame's part
// of a larger texture is read (the padding is magenta).
TEST_F(Looks, InputIsReadTexelForTexelOrScaledToTheOutput) {
    struct Case {
        FFUInt32 w, h;  // the input frame
        const char* what;
    };
    for (const Case c : {Case{W, H, "the output's size"}, Case{W / 2, H / 2, "half the output's size"}}) {
        SCOPED_TRACE(c.what);
        // A one-pixel checkerboard in green, ramps in red and blue.
        auto texel = [&](FFUInt32 x, FFUInt32 y) {
            return Rgba{float(x) / float(c.w - 1), float((x + y) % 2), float(y) / float(c.h - 1), 1.0f};
        };
        std::vector<float> px(size_t(c.w) * c.h * 4);
        for (FFUInt32 y = 0; y < c.h; ++y)
            for (FFUInt32 x = 0; x < c.w; ++x) {
                const Rgba t = texel(x, y);
                float* p = &px[(size_t(y) * c.w + x) * 4];
                p[0] = t.r, p[1] = t.g, p[2] = t.b, p[3] = t.a;
            }
        ffglhost::TextureOptions padded;
        padded.hardwareWidth = 256;
        padded.hardwareHeight = 128;
        inputs.push_back(ffglhost::createInputTextureRGBA32F(c.w, c.h, px.data(), padded));
        const std::vector<float> out = render(inputs.back(), 9.0f, {{kAmount, 0.0f}});
        for (FFUInt32 y : {0u, 1u, 44u, H - 1})
            for (FFUInt32 x : {0u, 1u, 79u, 80u, W - 1}) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                if (c.w == W) {
                    const Rgba t = texel(x, y);
                    EXPECT_RGBA_NEAR(at(out, x, y), t.r, t.g, t.b, 1.0f, 0.0f);
                } else {
                    // Linear filtering keeps the ramps; the pixel's centre lies
                    // at (x + 0.5) / 2 - 0.5 input texels, held to the edges.
                    const float ix = std::clamp((float(x) + 0.5f) / 2.0f - 0.5f, 0.0f, float(c.w - 1));
                    const float iy = std::clamp((float(y) + 0.5f) / 2.0f - 0.5f, 0.0f, float(c.h - 1));
                    const Rgba got = at(out, x, y);
                    EXPECT_NEAR(got.r, ix / float(c.w - 1), 1e-4f);
                    EXPECT_NEAR(got.b, iy / float(c.h - 1), 1e-4f);
                    EXPECT_EQ(got.a, 1.0f);
                }
            }
    }
}

TEST_F(Looks, MonochromeIsGreyWhateverTheSaturation) {
    const FFGLTextureStruct warm = flat({0.9f, 0.5f, 0.2f, 1.0f});
    for (float sat : {0.0f, 1.0f, 2.0f})
        for (float custom : {0.0f, 1.0f}) {
            const Rgba c = centre(render(warm, 18.0f, {{kSaturation, sat}, {kColors, custom}}));
            EXPECT_NEAR(c.r, c.g, 1e-5f) << sat;
            EXPECT_NEAR(c.g, c.b, 1e-5f) << sat;
        }
}

TEST_F(Looks, VignetteLeavesTheCentreAndDarkensTheCorners) {
    const FFGLTextureStruct grey = flat({0.5f, 0.5f, 0.5f, 1.0f});
    const std::vector<float> none = render(grey, 7.0f, {{kVignette, 0.0f}});
    // High Key has no vignette of its own; Stage Spotlight's strength is 0.5,
    // so "Vignette" 2 reaches full strength. Low Key: 0.6 × 2 ≥ 1 as well.
    const std::vector<float> full = render(grey, 8.0f, {{kVignette, 2.0f}});
    const std::vector<float> lowKeyNone = render(grey, 8.0f, {{kVignette, 0.0f}});
    const Rgba c0 = centre(lowKeyNone), c1 = centre(full);
    EXPECT_RGBA_NEAR(c1, c0.r, c0.g, c0.b, 1, 1e-6f);
    // r = 0.9 × distance in output heights: the corner of 16:9 is at 0.9 × 1.02 ≥ 0.85.
    EXPECT_RGBA_NEAR(at(full, 0, 0), 0, 0, 0, 1, 0.0f);
    EXPECT_RGBA_NEAR(at(full, W - 1, H - 1), 0, 0, 0, 1, 0.0f);
    EXPECT_GT(luma(at(none, 0, 0)), 0.5f);
}

TEST_F(Looks, StageSpotlightConeCentreAndEdge) {
    const FFGLTextureStruct grey = flat({0.5f, 0.5f, 0.5f, 1.0f});
    // Spot at the middle of the picture; 0.42 output heights to the side the
    // cone is gone and only the ambient light remains.
    const std::vector<float> px = render(grey, 3.0f, {{kSpotY, 0.5f}, {kVignette, 0.0f}});
    const FFUInt32 side = W / 2 + FFUInt32(std::ceil(0.42f * H)) + 1;
    const Rgba lit = at(px, W / 2, H / 2), dark = at(px, side, H / 2);
    EXPECT_GT(luma(lit), 0.4f);
    EXPECT_LT(luma(dark), 0.02f);
    // The same picture with a bigger pattern lights that pixel again.
    const std::vector<float> wide = render(grey, 3.0f, {{kSpotY, 0.5f}, {kVignette, 0.0f}, {kPattern, 3.0f}});
    EXPECT_GT(luma(at(wide, side, H / 2)), 0.4f);
}

TEST_F(Looks, BeatDrivenLooksAtTimeZero) {
    const FFGLTextureStruct grey = flat({0.5f, 0.5f, 0.5f, 1.0f});
    const std::vector<std::pair<FFUInt32, float>> base = {{kVignette, 0.0f}};
    auto withFlash = base;
    withFlash.push_back({kFlash, 1.0f});

    // Lightning Storm at t = 0: only the weak second flash (exp(-2.7)); the
    // beat flash at the start of a beat lifts it to full strength.
    const float stormQuiet = luma(centre(render(grey, 4.0f, base)));
    const float stormFlash = luma(centre(render(grey, 4.0f, withFlash, 0.0f)));
    const float stormLate = luma(centre(render(grey, 4.0f, withFlash, 0.2499f)));  // end of a beat
    EXPECT_GT(stormFlash, stormQuiet + 0.1f);
    EXPECT_GT(stormFlash, stormLate);
    EXPECT_GE(stormLate, stormQuiet - 1e-6f);

    // Police Lights at t = 0: blue at full strength, red off; the beat flash
    // lifts red even in the blue half.
    const Rgba police = centre(render(grey, 19.0f, base));
    EXPECT_GT(police.b, 2.0f * police.r);
    const Rgba policeFlash = centre(render(grey, 19.0f, withFlash, 0.0f));
    EXPECT_GT(policeFlash.r, police.r + 0.1f);
}

TEST_F(Looks, CustomColoursKeepThePatterns) {
    const FFGLTextureStruct grey = flat({0.5f, 0.5f, 0.5f, 1.0f});
    // Venetian Blinds: the stripes stay where they are, only their colour changes.
    const std::vector<std::pair<FFUInt32, float>> green = {
        {kColors, 1.0f}, {kKeyR, 0.0f}, {kKeyR + 1, 1.0f}, {kKeyR + 2, 0.0f}, {kVignette, 0.0f}};
    const std::vector<float> look = render(grey, 14.0f, {{kVignette, 0.0f}});
    const std::vector<float> custom = render(grey, 14.0f, green);
    int agree = 0, total = 0, litCount = 0;
    for (FFUInt32 x = 0; x < W; x += 3) {
        const bool litLook = luma(at(look, x, H / 2)) > 0.15f;
        const bool litCustom = luma(at(custom, x, H / 2)) > 0.15f;
        agree += litLook == litCustom;
        litCount += litLook;
        ++total;
        const Rgba c = at(custom, x, H / 2);
        if (litCustom) {
            EXPECT_GT(c.g, c.r + 0.1f) << x;
        }
    }
    EXPECT_EQ(agree, total);
    EXPECT_GT(litCount, 0);  // both stripes and gaps are on the row
    EXPECT_LT(litCount, total);
}

TEST_F(Looks, ReliefSignFollowsTheLight) {
    // Luma rising to the right: the slope faces left, so a light from the
    // left lights it more than a light from the right. Likewise for a ramp
    // rising towards the top with lights from above and below.
    const FFGLTextureStruct right = floatInput([](FFUInt32 x, FFUInt32) {
        const float v = 0.1f + 0.8f * float(x) / W;
        return Rgba{v, v, v, 1};
    });
    const FFGLTextureStruct up = floatInput([](FFUInt32, FFUInt32 y) {  // y counts up from the bottom row
        const float v = 0.1f + 0.8f * float(y) / H;
        return Rgba{v, v, v, 1};
    });
    auto lit = [&](FFGLTextureStruct in, float angle) {
        return luma(centre(render(in, 0.0f, {{kAngle, angle}, {kVignette, 0.0f}, {kDepth, 3.0f}})));
    };
    EXPECT_GT(lit(right, 180.0f), lit(right, 0.0f) + 0.02f);
    EXPECT_GT(lit(up, -90.0f), lit(up, 90.0f) + 0.02f);  // yaw turns counter-clockwise on screen: 90 is above
}

}  // namespace
