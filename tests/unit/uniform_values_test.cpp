// How controls, clock and beat become the final stage's uniform values, and
// the map size and blur steps of the pipeline.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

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
    const Expected defaults[] = {
        {"uAmount", 1, false, {1.0f}},   {"uIntensity", 1, false, {1.0f}},       {"uAngle", 1, false, {0.0f}},
        {"uHeight", 1, false, {0.0f}},   {"uSoft", 1, false, {0.4f}},            {"uAmbient", 1, false, {1.0f}},
        {"uCustom", 1, true, {0.0f}},    {"uKeyCol", 3, false, {1.0f, 0.6f, 0.3f}},
        {"uFillCol", 3, false, {0.1f, 0.3f, 0.6f}},                              {"uSat", 1, false, {1.0f}},
        {"uContrast", 1, false, {1.0f}}, {"uVignette", 1, false, {1.0f}},        {"uGlow", 1, false, {1.0f}},
        {"uPattern", 1, false, {1.0f}},  {"uSpot", 2, false, {0.5f, 0.45f}},
    };
    const ControlUniforms all = controlUniforms(stored);
    EXPECT_EQ(all.count, static_cast<int>(std::size(defaults)));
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
    // 21 controls, two colours of three: the 25 parameters hosts list.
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
