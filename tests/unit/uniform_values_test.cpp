// How controls, clock and beat become the final stage's uniform values, and
// the map size and blur steps of the pipeline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "effect/uniform_values.h"

using namespace lumivex;

TEST(UniformValues, DefaultsReachTheFinalStageUnchanged) {
    LookControls c;
    double clock = 0.0;
    const FinalUniforms u = finalUniforms(c, 1.0f / 60.0f, 0.0f, clock);
    EXPECT_EQ(u.preset, 0);
    EXPECT_EQ(u.amount, 1.0f);
    EXPECT_EQ(u.angle, 0.0f);
    EXPECT_EQ(u.height, 0.0f);
    EXPECT_EQ(u.intensity, 1.0f);
    EXPECT_EQ(u.soft, 0.4f);
    EXPECT_EQ(u.ambient, 1.0f);
    EXPECT_EQ(u.custom, 0);
    EXPECT_EQ(u.keyCol[0], 1.0f);
    EXPECT_EQ(u.keyCol[1], 0.6f);
    EXPECT_EQ(u.keyCol[2], 0.3f);
    EXPECT_EQ(u.fillCol[0], 0.1f);
    EXPECT_EQ(u.fillCol[1], 0.3f);
    EXPECT_EQ(u.fillCol[2], 0.6f);
    EXPECT_EQ(u.pattern, 1.0f);
    EXPECT_EQ(u.shape, 1.0f);
    EXPECT_EQ(u.contrast, 1.0f);
    EXPECT_EQ(u.sat, 1.0f);
    EXPECT_EQ(u.vignette, 1.0f);
    EXPECT_EQ(u.glow, 1.0f);
    EXPECT_EQ(u.spot[0], 0.5f);
    EXPECT_EQ(u.spot[1], 0.45f);
    EXPECT_EQ(u.beatFlash, 0.0f);
    EXPECT_EQ(u.time, static_cast<float>(1.0f / 60.0f));
}

TEST(UniformValues, LookIndexRoundsHalvesAwayAndHoldsToTheList) {
    const struct {
        float v;
        int index;
    } cases[] = {{0.4f, 0}, {0.5f, 1}, {22.5f, 23}, {23.4f, 23}, {30.0f, 23}, {-0.6f, 0}, {-3.0f, 0},
                 {1e9f, 23}, {-1e9f, 0}, {1e8f, 23}, {NAN, 0}, {INFINITY, 23}, {-INFINITY, 0}, {7.0f, 7}};
    for (const auto& c : cases) EXPECT_EQ(lookIndex(c.v), c.index) << c.v;
}

TEST(UniformValues, CustomColorSwitch) {
    const struct {
        float v;
        int on;
    } cases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {1.0f, 1}, {1.49f, 1}, {1.5f, 0}, {2.0f, 0}, {-1.0f, 0},
                 {1e20f, 0}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(customColorSwitch(c.v), c.on) << c.v;
}

TEST(UniformValues, BeatFlashAndAngle) {
    EXPECT_EQ(beatFlash(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(beatFlash(1.0f, 0.0f), 1.0f);
    EXPECT_NEAR(beatFlash(1.0f, 0.2f), 0.367879f, 1e-6);
    EXPECT_NEAR(beatFlash(1.0f, 0.9999f), std::exp(-5.0f), 1e-4);
    EXPECT_NEAR(angleRadians(45.0f), 0.785398f, 1e-6);
    EXPECT_EQ(angleRadians(-180.0f), -3.1415927f);
    EXPECT_EQ(angleRadians(90.0f), (3.1415927f * 90.0f) / 180.0f);
}

TEST(UniformValues, AnimationClockAdvancesBySpeedAndWraps) {
    double clock = 0.0;
    LookControls c;
    c.speed = 0.0f;
    for (int i = 0; i < 10; ++i) finalUniforms(c, 0.25f, 0.0f, clock);
    EXPECT_EQ(clock, 0.0);  // speed 0 stands still

    c.speed = 4.0f;
    FinalUniforms u = finalUniforms(c, 1.0f / 60.0f, 0.0f, clock);
    EXPECT_NEAR(u.time, 0.0667, 1e-4);
    u = finalUniforms(c, 0.25f, 0.0f, clock);  // a long frame is already limited to 0.25 s
    EXPECT_NEAR(u.time - 0.0667f, 1.0f, 1e-4);

    // 250 s of drawing at speed 4 wraps from just under 1000 to near 0.
    clock = 999.99;
    u = finalUniforms(c, 1.0f / 60.0f, 0.0f, clock);
    EXPECT_NEAR(u.time, 0.0567, 1e-3);
    EXPECT_EQ(wrappedTime(999.5), 999.5f);
}

TEST(Pipeline, MapSizeTable) {
    const struct {
        int w, h, mw, mh;
    } cases[] = {
        {1920, 1080, 400, 225}, {1280, 720, 400, 225}, {2560, 1440, 400, 225}, {640, 480, 213, 160},
        {1024, 768, 341, 256},  {64, 96, 21, 32},      {30, 1000, 16, 533},    {100, 10, 33, 16},
        {3, 3, 16, 16},         {1199, 600, 399, 200}, {1200, 600, 400, 200},  {50, 50, 16, 16},
    };
    for (const auto& c : cases) {
        const MapSize m = mapSize(c.w, c.h);
        EXPECT_EQ(m.width, c.mw) << c.w << "x" << c.h;
        EXPECT_EQ(m.height, c.mh) << c.w << "x" << c.h;
    }
}

TEST(Pipeline, BlurStepsFollowSmooth) {
    const struct {
        float smooth, fine, coarse;
    } cases[] = {{0.0f, 0.4f, 1.2f}, {0.5f, 0.7f, 2.4f}, {1.0f, 1.0f, 3.6f}};
    for (const auto& c : cases) {
        const BlurSteps s = blurSteps(c.smooth);
        EXPECT_FLOAT_EQ(s.fine, c.fine);
        EXPECT_FLOAT_EQ(s.coarse, c.coarse);
    }
}

// --- Stored values outside the ranges ------------------------------------------

namespace {

// Every control the host stores, with its range (the toggles' and option
// lists' ranges as the registry stores them).
struct ControlSlot {
    const char* name;
    float& (*at)(LookControls&);
    float lo, hi;
};
const ControlSlot kControls[] = {
    {"Look", [](LookControls& c) -> float& { return c.look; }, 0.0f, 23.0f},
    {"Amount", [](LookControls& c) -> float& { return c.amount; }, 0.0f, 1.0f},
    {"Intensity", [](LookControls& c) -> float& { return c.intensity; }, 0.0f, 3.0f},
    {"Light Angle", [](LookControls& c) -> float& { return c.lightAngle; }, -180.0f, 180.0f},
    {"Light Height", [](LookControls& c) -> float& { return c.lightHeight; }, -1.0f, 1.0f},
    {"Softness", [](LookControls& c) -> float& { return c.softness; }, 0.0f, 1.0f},
    {"Ambient", [](LookControls& c) -> float& { return c.ambient; }, 0.0f, 3.0f},
    {"Speed", [](LookControls& c) -> float& { return c.speed; }, 0.0f, 4.0f},
    {"Flash On Beat", [](LookControls& c) -> float& { return c.flashOnBeat; }, 0.0f, 1.0f},
    {"Colors", [](LookControls& c) -> float& { return c.colors; }, 0.0f, 1.0f},
    {"Key Color red", [](LookControls& c) -> float& { return c.keyColor[0]; }, 0.0f, 1.0f},
    {"Key Color green", [](LookControls& c) -> float& { return c.keyColor[1]; }, 0.0f, 1.0f},
    {"Key Color blue", [](LookControls& c) -> float& { return c.keyColor[2]; }, 0.0f, 1.0f},
    {"Fill Color red", [](LookControls& c) -> float& { return c.fillColor[0]; }, 0.0f, 1.0f},
    {"Fill Color green", [](LookControls& c) -> float& { return c.fillColor[1]; }, 0.0f, 1.0f},
    {"Fill Color blue", [](LookControls& c) -> float& { return c.fillColor[2]; }, 0.0f, 1.0f},
    {"Saturation", [](LookControls& c) -> float& { return c.saturation; }, 0.0f, 2.0f},
    {"Contrast", [](LookControls& c) -> float& { return c.contrast; }, 0.5f, 2.0f},
    {"Vignette", [](LookControls& c) -> float& { return c.vignette; }, 0.0f, 2.0f},
    {"Glow", [](LookControls& c) -> float& { return c.glow; }, 0.0f, 3.0f},
    {"Depth", [](LookControls& c) -> float& { return c.depth; }, 0.0f, 3.0f},
    {"Smooth", [](LookControls& c) -> float& { return c.smooth; }, 0.0f, 1.0f},
    {"Pattern Size", [](LookControls& c) -> float& { return c.patternSize; }, 0.3f, 3.0f},
    {"Spot X", [](LookControls& c) -> float& { return c.spotX; }, 0.0f, 1.0f},
    {"Spot Y", [](LookControls& c) -> float& { return c.spotY; }, 0.0f, 1.0f},
};

const float kHostile[] = {0.0f, -1.0f, NAN, INFINITY, -INFINITY, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, 1e-40f};

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Why the uniforms of one frame (and the passes before the final one) could
// give a non-finite or undefined pixel, or "" when they cannot. The checks
// redo, in single precision, what the stages compute from the values.
std::string unsafe(const LookControls& held, const FinalUniforms& u, double clock) {
    const float values[] = {u.amount, u.time,      u.beatFlash, u.angle,     u.height,     u.intensity, u.soft,
                            u.ambient, u.keyCol[0], u.keyCol[1], u.keyCol[2], u.fillCol[0], u.fillCol[1],
                            u.fillCol[2], u.pattern, u.shape,    u.contrast,  u.sat,        u.vignette,  u.glow,
                            u.spot[0], u.spot[1]};
    for (float v : values)
        if (!std::isfinite(v)) return "a uniform is not finite";
    if (!std::isfinite(clock)) return "the animation clock is not finite";
    if (u.preset < 0 || u.preset > 23) return "look index outside the list";
    // The vertex stage's divisions by the pattern size; length(), products
    // and exp() of them must not overflow either.
    const float p = u.pattern;
    const float quotients[] = {9.0f / p, 6.0f / p, 14.0f / p, 160.0f / p, 1.0f / (0.42f * p - 0.22f * p)};
    for (float q : quotients)
        if (!(std::isfinite(q) && q > 0.0f && q * 1e4f < FLT_MAX)) return "a division by the pattern size";
    // lightFrom divides by 1 + wrap, wrap scaled per look by 0.35 .. 1.
    const float wrap = 0.15f * (1.0f - u.soft) + 0.9f * u.soft;
    for (float scale : {0.35f, 0.5f, 0.6f, 1.0f})
        if (!(1.0f + scale * wrap >= 0.25f && std::isfinite(1.0f / (1.0f + scale * wrap))))
            return "1 + wrap is near or below 0";
    // cos/sin are only accurate near the circle.
    if (!(std::fabs(u.angle) <= 3.1415927f)) return "the light angle is far from the circle";
    // The final stage's chain of gains for the brightest light (5.4), the
    // strongest straight colour of an 8-bit input (255 x 1.31), the looks'
    // own grade, saturation, contrast and glow: no overflow, so no inf x 0.
    const float key = std::max({std::fabs(u.keyCol[0]), std::fabs(u.keyCol[1]), std::fabs(u.keyCol[2]), 1.0f});
    const float fill = std::max({std::fabs(u.fillCol[0]), std::fabs(u.fillCol[1]), std::fabs(u.fillCol[2]), 1.0f});
    float lit = 255.0f * 1.31f * (fill * 0.7f * std::fabs(u.ambient) + key * 5.4f * std::fabs(u.intensity)) * 1.33f;
    lit *= 1.0f + 1.35f * std::fabs(u.sat);
    lit *= 1.0f + 1.35f * std::fabs(u.contrast);
    lit *= 1.0f + 2.0f * std::fabs(u.glow);
    lit *= 1.0f + std::fabs(u.amount);
    if (!std::isfinite(lit * 4.0f)) return "the chain of gains overflows";
    // The surface pass: the relief's tilt times the depth, squared.
    const float tilt = 2.5f * 19.0f * held.depth;
    if (!std::isfinite(tilt * tilt * 2.0f)) return "the relief's tilt overflows";
    const BlurSteps steps = blurSteps(held.smooth);
    if (!(std::isfinite(steps.fine * 6.0f) && std::isfinite(steps.coarse * 6.0f))) return "blur steps not finite";
    if (!(std::isfinite(held.spotX) && std::isfinite(held.spotY))) return "spot not finite";
    return "";
}

}  // namespace

TEST(StoredValues, AnyStoredValueGivesFiniteSafeUniformsForEveryLook) {
    for (int look = 0; look < 24; ++look)
        for (const ControlSlot& slot : kControls)
            for (float value : kHostile) {
                LookControls stored;
                stored.look = float(look);
                slot.at(stored) = value;
                const LookControls held = heldControls(stored);
                double clock = 12.5;
                const FinalUniforms u = finalUniforms(stored, 0.25f, 0.999f, clock);
                EXPECT_EQ(unsafe(held, u, clock), "") << "look " << look << ", " << slot.name << " = " << value;
            }
}

TEST(StoredValues, EveryControlHostileAtOnceStaysSafe) {
    for (int look = 0; look < 24; ++look)
        for (float value : kHostile) {
            LookControls stored;
            for (const ControlSlot& slot : kControls) slot.at(stored) = value;
            stored.look = float(look);
            const LookControls held = heldControls(stored);
            double clock = 0.0;
            FinalUniforms u{};
            for (int frame = 0; frame < 3; ++frame) u = finalUniforms(stored, 0.25f, 0.0f, clock);
            EXPECT_EQ(unsafe(held, u, clock), "") << "look " << look << ", every control = " << value;
        }
}

TEST(StoredValues, ValuesInsideTheRangesAreKeptBitForBit) {
    for (const ControlSlot& slot : kControls)
        for (int i = 0; i <= 1000; ++i) {
            const float value = i == 1000 ? slot.hi : slot.lo + (slot.hi - slot.lo) * (float(i) / 1000.0f);
            LookControls stored;
            slot.at(stored) = value;
            LookControls held = heldControls(stored);
            EXPECT_EQ(bitsOf(slot.at(held)), bitsOf(value)) << slot.name << " = " << value;
        }
    // -0 too: its sign reaches the shader unchanged.
    LookControls stored;
    stored.lightAngle = -0.0f;
    stored.amount = -0.0f;
    const LookControls held = heldControls(stored);
    EXPECT_EQ(bitsOf(held.lightAngle), bitsOf(-0.0f));
    EXPECT_EQ(bitsOf(held.amount), bitsOf(-0.0f));
}

TEST(StoredValues, OutOfRangeValuesAreHeldWhereTheyBreakAndKeptWhereTheyDoNot) {
    const struct {
        const char* name;
        float stored, held;
    } cases[] = {
        // Divisors: held at their floors.
        {"Pattern Size", 0.0f, kMinPatternSize},
        {"Pattern Size", -1.0f, kMinPatternSize},
        {"Pattern Size", NAN, kMinPatternSize},
        {"Pattern Size", 0.05f, 0.05f},
        {"Softness", -1.5333f, kMinSoftness},
        {"Softness", -0.5f, -0.5f},
        // Periodic: the same light.
        {"Light Angle", 540.0f, -180.0f},
        {"Light Angle", -200.0f, 160.0f},
        {"Light Angle", 1e30f, std::remainder(1e30f, 360.0f)},
        {"Light Angle", INFINITY, 0.0f},
        // Past 4 the shader's clamp gives the same light.
        {"Light Height", 1e30f, 4.0f},
        {"Light Height", -2.5f, -2.5f},
        // Gains keep out-of-range values up to far beyond any range.
        {"Intensity", 7.0f, 7.0f},
        {"Intensity", -1.0f, -1.0f},
        {"Intensity", FLT_MAX, kFarValue},
        {"Glow", -INFINITY, -kFarValue},
        {"Speed", NAN, 0.0f},
    };
    for (const auto& c : cases) {
        const ControlSlot* slot = nullptr;
        for (const ControlSlot& s : kControls)
            if (c.name == std::string(s.name)) slot = &s;
        ASSERT_NE(slot, nullptr) << c.name;
        LookControls stored;
        slot->at(stored) = c.stored;
        LookControls held = heldControls(stored);
        EXPECT_EQ(slot->at(held), c.held) << c.name << " = " << c.stored;
    }
}
