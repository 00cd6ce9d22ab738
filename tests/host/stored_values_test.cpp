// Whatever a host stores in a control, every look draws a frame with finite,
// non-negative colour. Hosts that ignore ranges send anything a float holds;
// the registry stores NaN and infinities as 0. The frames go into a float
// framebuffer so a NaN or an infinity would reach the read-back.
//
// On Mesa's llvmpipe the final clamp turns a NaN into 0 (on a GPU its result
// is undefined), so a NaN inside the final stage shows here only as black;
// the values the shaders get are checked exactly, without GL, in
// tests/unit/uniform_values_test.cpp.

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "effect/controls.h"
#include "effect/looks.h"
#include "host/host_fixture.h"

namespace {

using hosttest::HostFixture;

class StoredValues : public HostFixture {
protected:
    static constexpr FFUInt32 W = 32, H = 24;

    void SetUp() override {
        HostFixture::SetUp();
        target = ffglhost::createFramebuffer(W, H, ffglhost::ColorFormat::RGBA32F);
        ASSERT_NE(target.fbo, 0u);
        // Something to relight: slopes in both directions and a keyed corner.
        std::vector<uint8_t> px(size_t(W) * H * 4);
        for (FFUInt32 y = 0; y < H; ++y)
            for (FFUInt32 x = 0; x < W; ++x) {
                uint8_t* p = &px[(size_t(y) * W + x) * 4];
                const uint8_t a = (x > 24 && y > 16) ? 96 : 255;
                p[0] = uint8_t(x * 8 * a / 255);
                p[1] = uint8_t(((x / 4 + y / 4) % 2 ? 200 : 40) * a / 255);
                p[2] = uint8_t(y * 10 * a / 255);
                p[3] = a;
            }
        inputs.push_back(ffglhost::createInputTextureRGBA8(W, H, px.data()));
    }
    void TearDown() override {
        ffglhost::deleteFramebuffer(target);
        HostFixture::TearDown();
    }

    // "" when every pixel is finite, non-negative and premultiplied.
    static std::string fault(const std::vector<float>& px) {
        for (size_t i = 0; i < px.size(); i += 4)
            for (int c = 0; c < 4; ++c)
                if (!std::isfinite(px[i + c]) || px[i + c] < 0.0f || (c < 3 && px[i + c] > px[i + 3]))
                    return "pixel " + std::to_string(i / 4) + " channel " + std::to_string(c) + " is " +
                           std::to_string(px[i + c]);
        return "";
    }

    ffglhost::HostFramebuffer target;
};

TEST_F(StoredValues, EveryLookDrawsFiniteNonNegativeFramesForHostileValuesOfEachControl) {
    const float hostile[] = {0.0f, -1.0f, NAN, INFINITY, -INFINITY, 1e30f, -1e30f, FLT_MAX, -FLT_MAX};
    const FFGLViewportStruct vp = {0, 0, W, H};
    ffglhost::bindHostTarget(target.fbo, vp);
    FFInstanceID id = instantiate(vp);
    ASSERT_NE(id, nullptr);
    const FFUInt32 count = hosting::getNumParameters(module);
    ASSERT_EQ(count, FFUInt32(lumivex::kParameterCount));
    constexpr FFUInt32 kFlash = lumivex::parameterNamed("Flash On Beat"), kColors = lumivex::parameterNamed("Colors"),
                       kFirstColor = lumivex::parameterNamed("Key Color"),
                       kLastColor = lumivex::parameterNamed("Fill Color") + 2;
    ASSERT_EQ(hosting::setBeatInfo(module, id, 120.0f, 0.0f), FF_SUCCESS);
    for (int look = 0; look < lumivex::kLookCount; ++look)
        for (FFUInt32 control = 1; control < count; ++control) {
            const float standard = hosting::getParameterDefaultFloat(module, control);
            // The beat's flash on, and the custom colours in use while a colour is the one under test.
            ASSERT_EQ(hosting::setParameterFloat(module, id, kFlash, 1.0f), FF_SUCCESS);
            const bool colour = control >= kFirstColor && control <= kLastColor;
            ASSERT_EQ(hosting::setParameterFloat(module, id, kColors, colour ? 1.0f : 0.0f), FF_SUCCESS);
            for (float value : hostile) {
                ASSERT_EQ(hosting::setParameterFloat(module, id, 0, float(look)), FF_SUCCESS);
                ASSERT_EQ(hosting::setParameterFloat(module, id, control, value), FF_SUCCESS);
                ffglhost::clearFramebuffer(target, 0, 0, 0, 0);
                ffglhost::bindHostTarget(target.fbo, vp);
                ASSERT_EQ(hosting::processFrame(module, id, {inputs[0]}, target.fbo), FF_SUCCESS);
                EXPECT_EQ(fault(ffglhost::readPixelsFloat(target)), "")
                    << "look " << look << ", control " << control << " ("
                    << hosting::str(hosting::getParameterName(module, control)) << ") = " << value;
            }
            ASSERT_EQ(hosting::setParameterFloat(module, id, control, standard), FF_SUCCESS);
        }
    EXPECT_TRUE(ffglhost::logLines().empty()) << hosttest::joinLines(ffglhost::logLines());
}

TEST_F(StoredValues, PatternLooksStillDrawTheirLightAtAPatternSizeOfZeroOrBelow) {
    // A division by a pattern size of 0 or -1 made these looks fully black
    // ("Club Laser" at -1: an infinite beam, black where it met a 0).
    // ("Stage Spotlight" is left out: its cone at the smallest size is a
    // fraction of a pixel here, and the look is black outside its cone.)
    constexpr FFUInt32 kLook = lumivex::parameterNamed("Look"), kPattern = lumivex::parameterNamed("Pattern Size"),
                       kSpeed = lumivex::parameterNamed("Speed");
    const int looks[] = {9, 13, 20};  // Disco Ball, Underwater, Club Laser
    const FFGLViewportStruct vp = {0, 0, W, H};
    ffglhost::bindHostTarget(target.fbo, vp);
    FFInstanceID id = instantiate(vp);
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(hosting::setParameterFloat(module, id, kSpeed, 0.0f), FF_SUCCESS);
    for (int look : looks)
        for (float size : {0.0f, -1.0f, -1e30f}) {
            ASSERT_EQ(hosting::setParameterFloat(module, id, kLook, float(look)), FF_SUCCESS);
            ASSERT_EQ(hosting::setParameterFloat(module, id, kPattern, size), FF_SUCCESS);
            ffglhost::bindHostTarget(target.fbo, vp);
            ASSERT_EQ(hosting::processFrame(module, id, {inputs[0]}, target.fbo), FF_SUCCESS);
            const std::vector<float> px = ffglhost::readPixelsFloat(target);
            ASSERT_EQ(fault(px), "") << "look " << look << ", Pattern Size " << size;
            // Opaque pixels of the input all have some colour, and every look keeps some light on them.
            int dark = 0, opaque = 0;
            for (size_t i = 0; i < px.size(); i += 4)
                if (px[i + 3] == 1.0f) {
                    ++opaque;
                    if (px[i] + px[i + 1] + px[i + 2] == 0.0f) ++dark;
                }
            EXPECT_LT(dark, opaque / 2) << "look " << look << ", Pattern Size " << size << ": " << dark << " of "
                                        << opaque << " opaque pixels black";
        }
}

}  // namespace
