// How controls, clock and beat become the final stage's uniform values, and
// the map size and blur steps of the pipeline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "effect/looks.h"
#include "effect/uniform_values.h"

using namespace lumivex;

// The uniform a control feeds, by name, from a set of parameter values.
const ControlUniform* uniformNamed(const ControlUniforms& all, const char* name) {
    for (int i = 0; i < all.count; ++i)
        if (std::string(all.uniform[i].name) == name) return &all.uniform[i];
    return nullptr;
}

TEST(UniformValues, ControlsFeedTheirUniforms) {
    float stored[kParameterCount];
    defaultParameters(stored);
    struct Expected {
        const char* uniform;
        int components;
        bool isInt;
        float value[3];
    };
    // The controls of the first release with their defaults (a control
    // added later feeds its own uniform and needs no line here).
    const Expected defaults[] = {
        {"uAmount", 1, false, {1.0f}},   {"uIntensity", 1, false, {1.0f}},       {"uAngle", 1, false, {0.0f}},
        {"uHeight", 1, false, {0.0f}},   {"uSoft", 1, false, {0.4f}},            {"uAmbient", 1, false, {1.0f}},
        {"uCustom", 1, true, {0.0f}},    {"uKeyCol", 3, false, {1.0f, 0.6f, 0.3f}},
        {"uFillCol", 3, false, {0.1f, 0.3f, 0.6f}},                              {"uSat", 1, false, {1.0f}},
        {"uContrast", 1, false, {1.0f}}, {"uVignette", 1, false, {1.0f}},        {"uGlow", 1, false, {1.0f}},
        {"uPattern", 1, false, {1.0f}},  {"uSpot", 2, false, {0.5f, 0.45f}},
    };
    const ControlUniforms all = controlUniforms(stored);
    for (const Expected& e : defaults) {
        SCOPED_TRACE(e.uniform);
        const ControlUniform* u = uniformNamed(all, e.uniform);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->components, e.components);
        EXPECT_EQ(u->isInt, e.isInt);
        for (int c = 0; c < e.components; ++c) EXPECT_EQ(u->value[c], e.value[c]);
    }

    // Degrees become radians, an option becomes its switch; values are
    // passed as stored, also outside the declared range.
    stored[parameterIndex(controlNamed("Light Angle"))] = 90.0f;
    stored[parameterIndex(controlNamed("Colors"))] = 1.0f;
    stored[parameterIndex(controlNamed("Spot Y"))] = 7.5f;
    stored[parameterIndex(controlNamed("Fill Color")) + 2] = 0.25f;
    const ControlUniforms changed = controlUniforms(stored);
    EXPECT_EQ(uniformNamed(changed, "uAngle")->value[0], angleRadians(90.0f));
    EXPECT_EQ(uniformNamed(changed, "uCustom")->value[0], 1.0f);
    EXPECT_EQ(uniformNamed(changed, "uSpot")->value[1], 7.5f);
    EXPECT_EQ(uniformNamed(changed, "uFillCol")->value[2], 0.25f);
}

TEST(Controls, HostParametersFollowTheTable) {
    // The one place the counts are written down, as the README and the
    // plugin's description promise them: 24 looks, and 21 controls, two
    // colours of three, for the 25 parameters hosts list. Every other test
    // and tool takes them from the tables; a new control or look changes
    // these numbers on purpose.
    EXPECT_EQ(kLookCount, 24);
    EXPECT_EQ(kControlCount, 21);
    EXPECT_EQ(kParameterCount, 25);
    EXPECT_EQ(parameterIndex(controlNamed("Key Color")), 10);
    EXPECT_EQ(parameterIndex(controlNamed("Saturation")), 16);
    EXPECT_EQ(parameterIndex(controlNamed("Spot Y")), 24);
    EXPECT_EQ(controlNamed("Nonexistent"), -1);
    // Each use the pipeline reads itself belongs to exactly one control.
    for (ControlUse use : {ControlUse::look, ControlUse::speed, ControlUse::beatFlash, ControlUse::blur,
                           ControlUse::depth}) {
        int rows = 0;
        for (const Control& c : kControls) rows += c.use == use;
        EXPECT_EQ(rows, 1);
    }
}

TEST(UniformValues, LookIndexRoundsHalvesAwayAndHoldsToTheList) {
    struct Case {
        float v;
        int index;
    };
    const int last = kLookCount - 1;
    const Case cases[] = {{0.4f, 0},   {0.5f, 1},         {last - 0.5f, last}, {last + 0.4f, last}, {last + 7.0f, last},
                          {-0.6f, 0},  {-3.0f, 0},        {1e9f, last},        {-1e9f, 0},          {1e8f, last},
                          {NAN, 0},    {INFINITY, last},  {-INFINITY, 0},      {7.0f, 7}};
    for (const auto& c : cases) EXPECT_EQ(lookIndex(c.v), c.index) << c.v;
}

TEST(UniformValues, CustomColorSwitch) {
    const struct {
        float v;
        int on;
    } cases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {1.0f, 1}, {1.49f, 1}, {1.5f, 0}, {2.0f, 0}, {-1.0f, 0},
                 {1e20f, 0}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(optionSwitch(c.v), c.on) << c.v;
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
    for (int i = 0; i < 10; ++i) clock = advanceAnimationClock(clock, 0.25f, 0.0f);
    EXPECT_EQ(clock, 0.0);  // speed 0 stands still

    clock = advanceAnimationClock(clock, 1.0f / 60.0f, 4.0f);
    EXPECT_NEAR(wrappedTime(clock), 0.0667, 1e-4);
    clock = advanceAnimationClock(clock, 0.25f, 4.0f);  // a long frame is already limited to 0.25 s
    EXPECT_NEAR(wrappedTime(clock) - 0.0667f, 1.0f, 1e-4);

    // 250 s of drawing at speed 4 wraps from just under 1000 to near 0.
    clock = advanceAnimationClock(999.99, 1.0f / 60.0f, 4.0f);
    EXPECT_NEAR(wrappedTime(clock), 0.0567, 1e-3);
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

TEST(Pipeline, CausticGridSpacingAndPlacement) {
    const struct {
        int w, h;
        float pattern;
        int step, gw, gh;
    } cases[] = {
        {1920, 1080, 1.0f, 3, 643, 363},  // 1080 / 300 = 3.6
        {3840, 2160, 1.0f, 7, 552, 312},
        {1280, 720, 1.0f, 2, 643, 363},
        {960, 540, 1.0f, 1, 962, 542},    // every pixel: exact
        {64, 64, 1.0f, 1, 66, 66},
        {1920, 1080, 0.3f, 1, 1922, 1082},  // finer waves need a finer grid
        {1920, 1080, 3.0f, 8, 243, 138},    // never coarser than 8 pixels
        {16384, 16384, 3.0f, 9, 1824, 1824},     // the biggest framebuffers...
        {20000, 100, 1.0f, 10, 2003, 13},        // ... beyond: a coarser grid, never a bigger one
        {400, 1600000000, 1.0f, 782397, 4, 2048},  // absurd viewports stay drawable
        {0, 0, 1.0f, 1, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pattern " << c.pattern);
        const CausticGrid g = causticGrid(c.w, c.h, c.pattern);
        EXPECT_EQ(g.step, c.step);
        EXPECT_EQ(g.width, c.gw);
        EXPECT_EQ(g.height, c.gh);
        EXPECT_LE(std::max(g.width, g.height), 2048);
        if (c.w < 1) continue;
        // Pixel x's centre lands on texel x / step + 1 where step divides x,
        // and every pixel lies between the first and last texel centres.
        const int sizes[2] = {c.w, c.h}, texels[2] = {g.width, g.height};
        for (int axis = 0; axis < 2; ++axis) {
            for (int x : {0, c.step, 2 * c.step, sizes[axis] - 1}) {
                if (x >= sizes[axis]) continue;
                const double uv = (x + 0.5) / sizes[axis];
                const double texel = (uv * g.uvScale[axis] + g.uvOffset[axis]) * texels[axis] - 0.5;
                if (x % c.step == 0) {
                    EXPECT_NEAR(texel, x / c.step + 1, 1e-3) << "pixel " << x;
                }
                EXPECT_GE(texel, 0.99);
                EXPECT_LE(texel, texels[axis] - 1.01);
            }
        }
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

const float kHostile[] = {0.0f, -1.0f, NAN, INFINITY, -INFINITY, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, 1e-40f};

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Every parameter at its default, one changed, then held as the effect does.
struct Stored {
    float values[kParameterCount];
    Stored() { defaultParameters(values); }
    float& operator[](const char* name) { return values[parameterNamed(name)]; }
    void hold() { holdParameters(values); }
};

// Why the values of one frame could give a non-finite or undefined pixel in
// some pass, or "" when they cannot. The checks redo, in single precision,
// what the stages compute from the values.
std::string unsafe(Stored& held) {
    const ControlUniforms all = controlUniforms(held.values);
    for (int i = 0; i < all.count; ++i)
        for (int c = 0; c < all.uniform[i].components; ++c)
            if (!std::isfinite(all.uniform[i].value[c])) return std::string(all.uniform[i].name) + " is not finite";
    auto value = [&](const char* uniform, int c = 0) {
        for (int i = 0; i < all.count; ++i)
            if (std::string(all.uniform[i].name) == uniform) return all.uniform[i].value[c];
        return NAN;
    };
    const int look = lookIndex(held["Look"]);
    if (look < 0 || look >= kLookCount) return "look index outside the list";
    // The vertex stage's divisions by the pattern size; length(), products
    // and exp() of them must not overflow either.
    const float p = value("uPattern");
    const float quotients[] = {9.0f / p, 6.0f / p, 14.0f / p, 160.0f / p, 1.0f / (0.42f * p - 0.22f * p)};
    for (float q : quotients)
        if (!(std::isfinite(q) && q > 0.0f && q * 1e4f < FLT_MAX)) return "a division by the pattern size";
    // lightFrom divides by 1 + wrap, wrap scaled per look by 0.35 .. 1.
    const float soft = value("uSoft");
    const float wrap = 0.15f * (1.0f - soft) + 0.9f * soft;
    for (float scale : {0.35f, 0.5f, 0.6f, 1.0f})
        if (!(1.0f + scale * wrap >= 0.25f && std::isfinite(1.0f / (1.0f + scale * wrap))))
            return "1 + wrap is near or below 0";
    // cos/sin are only accurate near the circle.
    if (!(std::fabs(value("uAngle")) <= 3.1415927f)) return "the light angle is far from the circle";
    // The final stage's chain of gains for the brightest light (5.4), the
    // strongest straight colour of an 8-bit input (255 x 1.31), the looks'
    // own grade, saturation, contrast and glow: no overflow, so no inf x 0.
    const float key =
        std::max({std::fabs(value("uKeyCol", 0)), std::fabs(value("uKeyCol", 1)), std::fabs(value("uKeyCol", 2)), 1.0f});
    const float fill = std::max(
        {std::fabs(value("uFillCol", 0)), std::fabs(value("uFillCol", 1)), std::fabs(value("uFillCol", 2)), 1.0f});
    float lit = 255.0f * 1.31f *
                (fill * 0.7f * std::fabs(value("uAmbient")) + key * 5.4f * std::fabs(value("uIntensity"))) * 1.33f;
    lit *= 1.0f + 1.35f * std::fabs(value("uSat"));
    lit *= 1.0f + 1.35f * std::fabs(value("uContrast"));
    lit *= 1.0f + 2.0f * std::fabs(value("uGlow"));
    lit *= 1.0f + std::fabs(value("uAmount"));
    if (!std::isfinite(lit * 4.0f)) return "the chain of gains overflows";
    // The surface pass: the relief's tilt times the depth, squared.
    const float tilt = 2.5f * 19.0f * held["Depth"];
    if (!std::isfinite(tilt * tilt * 2.0f)) return "the relief's tilt overflows";
    const BlurSteps steps = blurSteps(held["Smooth"]);
    if (!(std::isfinite(steps.fine * 6.0f) && std::isfinite(steps.coarse * 6.0f))) return "blur steps not finite";
    double clock = 12.5;
    for (int frame = 0; frame < 3; ++frame) clock = advanceAnimationClock(clock, 0.25f, held["Speed"]);
    if (!std::isfinite(clock) || !std::isfinite(wrappedTime(clock))) return "the animation clock is not finite";
    if (!std::isfinite(beatFlash(held["Flash On Beat"], 0.999f))) return "the beat flash is not finite";
    return "";
}

}  // namespace

TEST(StoredValues, AnyStoredValueGivesFiniteSafeUniformsForEveryLook) {
    for (int look = 0; look < kLookCount; ++look)
        for (int p = 0; p < kParameterCount; ++p)
            for (float value : kHostile) {
                Stored stored;
                stored["Look"] = float(look);
                stored.values[p] = value;
                stored.hold();
                EXPECT_EQ(unsafe(stored), "") << "look " << look << ", parameter " << p << " = " << value;
            }
}

TEST(StoredValues, EveryControlHostileAtOnceStaysSafe) {
    for (int look = 0; look < kLookCount; ++look)
        for (float value : kHostile) {
            Stored stored;
            for (float& v : stored.values) v = value;
            stored["Look"] = float(look);
            stored.hold();
            EXPECT_EQ(unsafe(stored), "") << "look " << look << ", every parameter = " << value;
        }
}

TEST(StoredValues, ValuesInsideTheRangesAreKeptBitForBit) {
    for (const Control& control : kControls) {
        // Toggles and option lists store 0 .. 1 or an index.
        const float lo = control.kind == ControlKind::slider ? control.min : 0.0f;
        const float hi = control.kind == ControlKind::slider      ? control.max
                         : control.use == ControlUse::look        ? float(kLookCount - 1)
                                                                  : 1.0f;
        for (int i = 0; i <= 1000; ++i) {
            const float value = i == 1000 ? hi : lo + (hi - lo) * (float(i) / 1000.0f);
            EXPECT_EQ(bitsOf(heldValue(control, value)), bitsOf(value)) << control.name << " = " << value;
        }
        // -0 too, where the range holds 0: its sign reaches the shader unchanged.
        if (lo <= 0.0f && hi >= 0.0f) {
            EXPECT_EQ(bitsOf(heldValue(control, -0.0f)), bitsOf(-0.0f)) << control.name;
        }
    }
}

TEST(StoredValues, OutOfRangeValuesAreHeldWhereTheyBreakAndKeptWhereTheyDoNot) {
    const struct {
        const char* name;
        float stored, held;
    } cases[] = {
        // Divisors: held at their floors.
        {"Pattern Size", 0.0f, 0.01f},
        {"Pattern Size", -1.0f, 0.01f},
        {"Pattern Size", NAN, 0.01f},
        {"Pattern Size", 0.05f, 0.05f},
        {"Softness", -1.5333f, -1.0f},
        {"Softness", -0.5f, -0.5f},
        // Periodic: the same light.
        {"Light Angle", 540.0f, -180.0f},
        {"Light Angle", -200.0f, 160.0f},
        {"Light Angle", 1e30f, std::remainder(1e30f, 360.0f)},
        {"Light Angle", INFINITY, 0.0f},
        // The blur's reach.
        {"Smooth", 1.5f, 1.0f},
        {"Smooth", -0.5f, 0.0f},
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
        const int control = controlNamed(c.name);
        ASSERT_GE(control, 0) << c.name;
        EXPECT_EQ(heldValue(kControls[control], c.stored), c.held) << c.name << " = " << c.stored;
    }
}
