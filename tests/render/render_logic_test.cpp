// The renderer's logic that needs no GL: command line, parameter values
// against a plugin's catalogue, look time, clip pacing, sheet layout,
// font, pixels and ffmpeg commands.
#include <gtest/gtest.h>

#include <cmath>

#include "host/ffgl_types.h"
#include "lumivex_render/bitmap_font.h"
#include "lumivex_render/cli_options.h"
#include "lumivex_render/ffmpeg_commands.h"
#include "lumivex_render/frame_pacer.h"
#include "lumivex_render/image.h"
#include "lumivex_render/param_values.h"
#include "lumivex_render/tile_layout.h"
#include "lumivex_render/time_plan.h"

using namespace lumivex;

namespace {

// --- command line ------------------------------------------------------------

struct BadArgs {
    std::vector<std::string> args;
    const char* mentions;
};

TEST(CommandLine, MistakesNameWhatIsWrong) {
    const BadArgs cases[] = {
        {{}, "expected INPUT and OUTPUT"},
        {{"a.png"}, "expected INPUT and OUTPUT"},
        {{"a.png", "b.png", "c.png"}, "too many files: c.png"},
        {{"--frobnicate", "a.png", "b.png"}, "unknown option --frobnicate"},
        {{"a.png", "b.png", "--size"}, "--size needs a value"},
        {{"a.png", "b.png", "--size", "640"}, "--size 640"},
        {{"a.png", "b.png", "--size", "0x0"}, "--size 0x0"},
        {{"a.png", "b.png", "--size", "20000x10"}, "--size 20000x10"},
        {{"a.png", "b.png", "--size", "64.5x10"}, "--size 64.5x10"},
        {{"a.png", "b.png", "--time", "-1"}, "--time -1"},
        {{"a.png", "b.png", "--time", "soon"}, "--time soon: not a number"},
        {{"a.png", "b.png", "--time", "1000"}, "0 .. 999"},
        {{"a.png", "b.mp4", "--fps", "0"}, "--fps 0"},
        {{"a.png", "b.png", "--bpm", "0"}, "--bpm 0"},
        {{"a.png", "b.png", "--bar-phase", "1.5"}, "--bar-phase 1.5"},
        {{"a.png", "b.png", "--beat", "4"}, "--beat 4"},
        {{"a.png", "b.png", "--beat", "1", "--bar-phase", "0.2"}, "give one"},
        {{"a.png", "b.png", "--set", "Amount"}, "expected \"Name=value\""},
        {{"a.png", "b.png", "--look", ""}, "--look needs"},
        {{"a.png", "b.txt"}, "b.txt: unknown kind of output"},
        {{"clip.mp4", "b.png"}, "clip.mp4 is a clip"},
        {{"a.png", "b.png", "--speed", "2"}, "--speed sets how fast a clip"},
        {{"a.png", "b.png", "--fps", "30"}, "--fps goes with a clip"},
        {{"a.png", "b.png", "--duration", "3"}, "--duration goes with a clip"},
        {{"a.png", "b.png", "--columns", "4"}, "--columns goes with --gallery"},
        {{"--gallery", "a.png", "b.mp4"}, "--gallery makes one PNG"},
        {{"--gallery", "a.png", "b.png", "--look", "2"}, "leave out --look"},
        {{"--gallery", "a.png", "b.png", "--columns", "2.5"}, "whole number"},
        {{"--list", "a.png"}, "--list takes no files"},
        {{"--quiet=yes", "a.png", "b.png"}, "--quiet takes no value"},
    };
    for (const BadArgs& c : cases) {
        Options o;
        std::string error;
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_FALSE(parseArguments(c.args, o, error)) << joined;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << joined << "-> " << error;
    }
}

TEST(CommandLine, ChoosesTheKindOfWork) {
    struct Case {
        std::vector<std::string> args;
        Mode mode;
    };
    const Case cases[] = {
        {{"--help"}, Mode::Help},
        {{"--list"}, Mode::List},
        {{"in.jpg", "out.png"}, Mode::Still},
        {{"in.PNG", "out.png", "--look=Disco Ball", "--time", "2"}, Mode::Still},
        {{"--gallery", "in.png", "sheet.png", "--columns", "4"}, Mode::Gallery},
        {{"in.mp4", "out.mov", "--speed", "2"}, Mode::Video},
        {{"frames/%04d.png", "out.mp4"}, Mode::Video},
        {{"in.mkv", "lit/%03d.png"}, Mode::Video},
        {{"in.png", "out.gif", "--duration", "2", "--fps", "12"}, Mode::Video},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(parseArguments(c.args, o, error)) << c.args[0] << ": " << error;
        EXPECT_EQ(int(o.mode), int(c.mode)) << c.args[0];
    }
    Options o;
    std::string error;
    ASSERT_TRUE(parseArguments({"a.png", "b.png", "--beat", "1", "--size", "640x0", "--set", "Glow=2"}, o, error));
    EXPECT_DOUBLE_EQ(o.barPhase, 0.25);
    EXPECT_TRUE(o.beatGiven);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 0);
    ASSERT_EQ(o.settings.size(), 1u);
}

// --- parameter values ----------------------------------------------------------

ParamCatalog testCatalog() {
    ParamCatalog c;
    auto add = [&](const char* name, unsigned type, float lo, float hi, std::vector<OptionElement> elements = {}) {
        ParamInfo p;
        p.index = unsigned(c.size());
        p.name = name;
        p.type = type;
        p.min = lo;
        p.max = hi;
        p.elements = std::move(elements);
        c.push_back(p);
    };
    add("Look", FF_TYPE_OPTION, 0, 1, {{"Split Lighting", 0}, {"Neon Pink", 1}, {"Disco Ball", 2}});
    add("Light Angle", FF_TYPE_STANDARD, -180, 180);
    add("Flash On Beat", FF_TYPE_BOOLEAN, 0, 1);
    add("Colors", FF_TYPE_OPTION, 0, 1, {{"Look", 0}, {"Custom", 1}});
    add("Key Color", FF_TYPE_RED, 0, 1);
    add("Key Color_green", FF_TYPE_GREEN, 0, 1);
    add("Key Color_blue", FF_TYPE_BLUE, 0, 1);
    add("Speed", FF_TYPE_STANDARD, 0, 4);
    return c;
}

TEST(ParamValues, AcceptsNamesValuesAndColours) {
    const ParamCatalog c = testCatalog();
    struct Case {
        const char* text;
        std::vector<std::pair<unsigned, float>> want;
    };
    const Case cases[] = {
        {"Light Angle=45", {{1, 45.0f}}},
        {"  light angle = -180 ", {{1, -180.0f}}},
        {"Flash On Beat=on", {{2, 1.0f}}},
        {"Flash On Beat=off", {{2, 0.0f}}},
        {"Colors=custom", {{3, 1.0f}}},
        {"Colors=0", {{3, 0.0f}}},
        {"Key Color=1,0.5,0.2", {{4, 1.0f}, {5, 0.5f}, {6, 0.2f}}},
        {"Key Color_green=0.25", {{5, 0.25f}}},
        {"Look=Disco Ball", {{0, 2.0f}}},
    };
    for (const Case& k : cases) {
        std::vector<ParamSetting> out;
        std::string error;
        ASSERT_TRUE(resolveSetting(c, k.text, out, error)) << k.text << ": " << error;
        ASSERT_EQ(out.size(), k.want.size()) << k.text;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].index, k.want[i].first) << k.text;
            EXPECT_FLOAT_EQ(out[i].value, k.want[i].second) << k.text;
        }
    }
}

TEST(ParamValues, RefusesWithAReason) {
    const ParamCatalog c = testCatalog();
    const std::pair<const char*, const char*> cases[] = {
        {"Light Angle=181", "\"Light Angle\" = 181 is out of range -180 .. 180"},
        {"Light Angle=north", "is not a number"},
        {"Light Angle=", "needs a value"},
        {"Lite Angle=3", "did you mean \"Light Angle\""},
        {"Brightness=1", "unknown parameter \"Brightness\""},
        {"Flash On Beat=sometimes", "toggle"},
        {"Colors=Pastel", "has no element \"Pastel\""},
        {"Colors=2", "index out of range 0 .. 1"},
        {"Key Color=1,0.5", "is a colour"},
        {"Key Color=1,0.5,2", "\"Key Color_blue\" = 2 is out of range 0 .. 1"},
    };
    for (const auto& k : cases) {
        std::vector<ParamSetting> out;
        std::string error;
        EXPECT_FALSE(resolveSetting(c, k.first, out, error)) << k.first;
        EXPECT_NE(error.find(k.second), std::string::npos) << k.first << " -> " << error;
        EXPECT_TRUE(out.empty()) << k.first;
    }
}

TEST(ParamValues, FindsLooksByNameOrIndex) {
    const ParamCatalog c = testCatalog();
    const std::pair<const char*, float> good[] = {{"disco ball", 2.0f}, {"1", 1.0f}, {" Split Lighting ", 0.0f}};
    for (const auto& g : good) {
        ParamSetting s;
        std::string error;
        ASSERT_TRUE(resolveLook(c, g.first, s, error)) << g.first << ": " << error;
        EXPECT_EQ(s.index, 0u);
        EXPECT_FLOAT_EQ(s.value, g.second) << g.first;
    }
    const std::pair<const char*, const char*> bad[] = {
        {"Disko Ball", "did you mean \"Disco Ball\""}, {"3", "out of range 0 .. 2"}, {"1.5", "out of range"},
        {"Strobe", "unknown look \"Strobe\""}};
    for (const auto& b : bad) {
        ParamSetting s;
        std::string error;
        EXPECT_FALSE(resolveLook(c, b.first, s, error)) << b.first;
        EXPECT_NE(error.find(b.second), std::string::npos) << b.first << " -> " << error;
    }
}

// --- look time and pacing ------------------------------------------------------

TEST(LookTime, PlansReachTheTimeWithinTheSpeedRange) {
    for (double t : {0.0, 0.01, 1.0 / 15.0, 0.5, 1.0, 2.5, 10.0, 123.456, 999.0}) {
        const std::vector<float> plan = planLookTime(t, 4.0f);
        EXPECT_NEAR(lookTimeAfter(plan), t, 1e-5) << t;
        for (float s : plan) {
            EXPECT_GE(s, 0.0f) << t;
            EXPECT_LE(s, 4.0f) << t;
        }
        // The first frame gives up to 4/60 s, every later one up to 1 s.
        const size_t frames = t <= 4.0 / 60.0 ? 1 : 1 + size_t(std::ceil(t - 4.0 / 60.0 - 1e-6));
        EXPECT_EQ(plan.size(), frames) << t;
    }
    EXPECT_EQ(planLookTime(5.0, 0.0f), std::vector<float>{0.0f});
}

TEST(FramePacer, EveryFrameMovesTheLookBySpeedOverFps) {
    const FramePacer pacer(25.0, 2.0f, 4.0f);
    EXPECT_DOUBLE_EQ(pacer.earliestStart(10.0), 10.04);
    struct Case {
        double elapsed;
        double step;  // what the plugin makes of it
    };
    for (const Case& c : {Case{0.04, 0.04}, Case{0.08, 0.08}, Case{0.2, 0.2}, Case{0.9, 0.25}}) {
        const float speed = pacer.speedFor(c.elapsed);
        EXPECT_NEAR(speed * c.step, 2.0 / 25.0, 1e-6) << c.elapsed;
    }
    // Slower than the Speed range allows: held at the maximum.
    EXPECT_FLOAT_EQ(FramePacer(2.0, 4.0f, 4.0f).speedFor(1.0), 4.0f);
    EXPECT_NEAR(FramePacer::barPhaseAt(0.25, 120.0, 1.0), 0.75, 1e-12);  // 2 beats = half a bar
    EXPECT_NEAR(FramePacer::barPhaseAt(0.5, 120.0, 1.0), 0.0, 1e-12);
}

// --- contact sheet and font -----------------------------------------------------

TEST(SheetLayout, TilesDoNotOverlapAndStayOnTheSheet) {
    struct Case {
        int count, width, height, columns, wantColumns, wantRows;
    };
    for (const Case& c : {Case{24, 160, 120, 6, 6, 4}, Case{24, 320, 320, 5, 5, 5}, Case{3, 50, 80, 6, 3, 1}}) {
        const SheetLayout s = layoutSheet(c.count, c.width, c.height, c.columns);
        EXPECT_EQ(s.columns, c.wantColumns);
        EXPECT_EQ(s.rows, c.wantRows);
        ASSERT_EQ(s.tiles.size(), size_t(c.count));
        for (size_t i = 0; i < s.tiles.size(); ++i) {
            const TilePlace& a = s.tiles[i];
            EXPECT_EQ(a.pictureY, a.labelY + s.labelHeight);
            EXPECT_LE(a.pictureX + c.width, s.width);
            EXPECT_LE(a.pictureY + c.height, s.height);
            for (size_t j = i + 1; j < s.tiles.size(); ++j) {
                const TilePlace& b = s.tiles[j];
                const bool apart = a.labelX + c.width <= b.labelX || b.labelX + c.width <= a.labelX ||
                                   a.pictureY + c.height <= b.labelY || b.pictureY + c.height <= a.labelY;
                EXPECT_TRUE(apart) << i << " and " << j;
            }
        }
    }
}

TEST(BitmapFont, DrawsEveryPrintableCharacterInsideItsCell) {
    for (char c = 33; c < 127; ++c) {
        Image cell(kCellWidth, kCellHeight);
        const uint8_t white[4] = {255, 255, 255, 255};
        drawText(cell, 0, 0, std::string(1, c), 1, white);
        int lit = 0;
        for (int y = 0; y < kCellHeight; ++y)
            for (int x = 0; x < kCellWidth; ++x)
                if (cell.pixel(x, y)[3]) {
                    ++lit;
                    EXPECT_LT(x, kGlyphWidth) << c;
                    EXPECT_LT(y, kGlyphHeight) << c;
                }
        EXPECT_GT(lit, 0) << "glyph '" << c << "' is empty";
    }
    EXPECT_EQ(textWidth("Disco Ball", 2), (10 * kCellWidth - 1) * 2);
    const std::string cut = fitText("Venetian Blinds", 1, 60);
    EXPECT_LE(textWidth(cut, 1), 60);
    EXPECT_EQ(cut.substr(cut.size() - 2), "..");
    EXPECT_EQ(fitText("Sunset", 1, 60), "Sunset");
}

// --- pixels ----------------------------------------------------------------------

TEST(Pixels, AlphaFlipAndResize) {
    std::vector<uint8_t> px = {200, 100, 50, 255, 200, 100, 50, 128, 9, 9, 9, 0};
    premultiply(px);
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[4], 100);
    EXPECT_EQ(px[7], 128);
    unpremultiply(px);
    EXPECT_NEAR(px[4], 200, 1);
    EXPECT_NEAR(px[5], 100, 1);
    EXPECT_EQ(px[8], 0);  // fully transparent is black

    std::vector<uint8_t> rows = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    flipRows(rows, 1, 3);
    EXPECT_EQ(rows[0], 3);
    EXPECT_EQ(rows[8], 1);

    Image flat(37, 23);
    for (size_t i = 0; i < flat.rgba.size(); i += 4) {
        flat.rgba[i] = 90;
        flat.rgba[i + 1] = 160;
        flat.rgba[i + 2] = 30;
        flat.rgba[i + 3] = 255;
    }
    for (auto size : {std::pair<int, int>{5, 3}, {80, 61}, {37, 7}}) {
        const Image r = resizeImage(flat, size.first, size.second);
        ASSERT_EQ(r.width, size.first);
        ASSERT_EQ(r.height, size.second);
        for (size_t i = 0; i < r.rgba.size(); i += 4) {
            EXPECT_NEAR(r.rgba[i], 90, 1);
            EXPECT_NEAR(r.rgba[i + 1], 160, 1);
            EXPECT_EQ(r.rgba[i + 3], 255);
        }
    }
    int w = 0, h = 0;
    fitSize(600, 400, 300, 0, w, h);
    EXPECT_EQ(h, 200);
    fitSize(600, 400, 0, 100, w, h);
    EXPECT_EQ(w, 150);
}

// --- ffmpeg ------------------------------------------------------------------------

TEST(FfmpegCommands, ProbeAnswersAndCommandLines) {
    ClipInfo info;
    std::string error;
    ASSERT_TRUE(parseProbe("width=320\nheight=240\nr_frame_rate=30000/1001\navg_frame_rate=30000/1001\n"
                           "nb_frames=N/A\nduration=2.002000\n",
                           info, error));
    EXPECT_EQ(info.width, 320);
    EXPECT_NEAR(info.fps, 29.97, 0.01);
    EXPECT_EQ(info.rate, "30000/1001");
    EXPECT_EQ(info.frames, 60);
    ASSERT_TRUE(parseProbe("width=64\nheight=48\nr_frame_rate=25/1\navg_frame_rate=0/0\n", info, error));
    EXPECT_EQ(info.rate, "25/1");
    EXPECT_FALSE(parseProbe("duration=3\n", info, error));

    const auto encode = encodeCommand(EncodeRequest{"-odd name.mp4", 97, 55, "25"});
    EXPECT_EQ(encode.back(), "./-odd name.mp4");  // never read as an option
    EXPECT_NE(std::find(encode.begin(), encode.end(), "yuv420p"), encode.end());
    const auto frames = encodeCommand(EncodeRequest{"lit/%04d.png", 8, 8, "25"});
    EXPECT_EQ(std::find(frames.begin(), frames.end(), "yuv420p"), frames.end());
    EXPECT_TRUE(outputKeepsAlpha("lit/%04d.png"));
    int w = 97, h = 55;
    fitEncoder("lit.mp4", w, h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 54);
    w = 97;
    fitEncoder("lit.gif", w, h);
    EXPECT_EQ(w, 97);
    EXPECT_FALSE(outputKeepsAlpha("lit.mp4"));

    DecodeRequest d;
    d.input = "shots/%03d.jpg";
    d.sequence = true;
    d.inputRate = "12";
    d.width = 64;
    d.height = 48;
    const auto decode = decodeCommand(d);
    EXPECT_EQ(decode[4], "-framerate");
    EXPECT_EQ(decode.back(), "-");
}

}  // namespace
