// How controls, clock and beat become the final stage's uniform values, and
// the map size and blur steps of the pipeline.

#include <gtest/gtest.h>

#include <cmath>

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
