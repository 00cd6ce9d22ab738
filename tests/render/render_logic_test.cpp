// The renderer's logic that needs no GL: command line, parameter values
// against a plugin's catalogue, look time, clip pacing, sheet layout,
// font, pixels, ffmpeg commands and messages, frame rates, sequence
// patterns, picture orientation, size limits, clip totals, progress text
// and notes on settings.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <jpeglib.h>
#include <unistd.h>

#include "exif_fixture.h"
#include "ffgl_host/clock_imports.h"
#include "ffgl_host/module_clock.h"
#include "host/ffgl_types.h"
#include "lumivex_render/bitmap_font.h"
#include "lumivex_render/cli_options.h"
#include "lumivex_render/clip_plan.h"
#include "lumivex_render/look_timing.h"
#include "lumivex_render/setting_notes.h"
#include "lumivex_render/tile_layout.h"
#include "media/ffmpeg_commands.h"
#include "media/ffmpeg_messages.h"
#include "media/file_kinds.h"
#include "media/image.h"
#include "media/image_io.h"
#include "media/orientation.h"
#include "media/output_formats.h"
#include "media/pending_file.h"
#include "media/progress.h"
#include "media/sequence_pattern.h"
#include "media/size_limits.h"
#include "media/timing.h"
#include "session/param_values.h"

using namespace media;
using namespace renderer;
using namespace session;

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
        {{"a.png", "b.mp4", "--fps", "30/0"}, "--fps 30/0: expected frames per second"},
        {{"a.png", "b.mp4", "--fps", "1/2"}, "frame rate must be 1 .. 240"},
        {{"a.png", "b.mp4", "--fps", "2997/100x"}, "expected frames per second"},
        {{"-in.png", "b.png"}, "put -- before a file name that starts with -"},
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
        {{"a.png", "b.png", "--no-audio"}, "--no-audio goes with a clip"},
        {{"a.webp", "b.png", "--quality", "80"}, "--quality goes with a clip"},
        {{"a.mp4", "b.mp4", "--quality", "0"}, "quality must be 1 .. 100"},
        {{"a.mp4", "b.mp4", "--quality", "50.5"}, "quality must be a whole number"},
        {{"a.mp4", "b.mp4", "--no-audio=yes"}, "--no-audio takes no value"},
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
        {{"--version"}, Mode::Version},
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

    // After "--" everything is a file name, even what looks like an option.
    ASSERT_TRUE(parseArguments({"--look", "2", "--", "-in.png", "--list.png"}, o, error)) << error;
    EXPECT_EQ(int(o.mode), int(Mode::Still));
    EXPECT_EQ(o.input, "-in.png");
    EXPECT_EQ(o.output, "--list.png");
    EXPECT_EQ(o.look, "2");

    ASSERT_TRUE(parseArguments({"in.mp4", "out.mp4", "--fps", "30000/1001"}, o, error)) << error;
    EXPECT_EQ(o.rate, "30000/1001");
    EXPECT_NEAR(o.fps, 29.97003, 1e-5);
    ASSERT_TRUE(parseArguments({"in.mp4", "out.mp4", "--fps=29.97"}, o, error)) << error;
    EXPECT_EQ(o.rate, "30000/1001");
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
    add("Pattern Size", FF_TYPE_STANDARD, 0.3f, 3.0f);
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
        {"Pattern Size=0.3", {{8, 0.3f}}},  // a range's end that float cannot hold exactly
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

// --- the module's driven clock ----------------------------------------------------

TEST(DrivenClock, TellsClockImportsAndIdsApart) {
    struct Case {
        const char* symbol;
        ffglhost::ClockImport kind;
    };
    const Case cases[] = {
        {"_ZNSt6chrono3_V212steady_clock3nowEv", ffglhost::ClockImport::SteadyNow},
        {"_ZNSt6chrono3_V212steady_clock3nowEv@GLIBCXX_3.4.19", ffglhost::ClockImport::SteadyNow},
        {"_ZNSt6chrono12steady_clock3nowEv", ffglhost::ClockImport::SteadyNow},
        {"clock_gettime", ffglhost::ClockImport::ClockGettime},
        {"__clock_gettime64", ffglhost::ClockImport::ClockGettime},
        // The wall clock moves with the user's settings: never driven.
        {"_ZNSt6chrono3_V212system_clock3nowEv", ffglhost::ClockImport::None},
        {"gettimeofday", ffglhost::ClockImport::None},
        {"clock_getres", ffglhost::ClockImport::None},
    };
    for (const Case& c : cases) EXPECT_EQ(ffglhost::classifyClockImport(c.symbol), c.kind) << c.symbol;
    for (clockid_t id : {CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW, CLOCK_MONOTONIC_COARSE, CLOCK_BOOTTIME})
        EXPECT_TRUE(ffglhost::isMonotonicClockId(id)) << id;
    for (clockid_t id : {CLOCK_REALTIME, CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID, CLOCK_REALTIME_COARSE})
        EXPECT_FALSE(ffglhost::isMonotonicClockId(id)) << id;
}

TEST(DrivenClock, FrameTimesAreExactAtAnyRate) {
    using ffglhost::drivenClockAt;
    EXPECT_EQ(drivenClockAt(5, 0, 25, 1), 5);
    EXPECT_EQ(drivenClockAt(0, 1, 25, 1), 40000000);
    EXPECT_EQ(drivenClockAt(0, 1, 30, 1), 33333333);
    EXPECT_EQ(drivenClockAt(0, 2, 30, 1), 66666667);  // rounded, not 2 x 33333333
    EXPECT_EQ(drivenClockAt(0, 30000, 30000, 1001), int64_t(1001) * 1000000000);
    EXPECT_EQ(drivenClockAt(0, 1, 30000, 1001), 33366667);
    // Ten hours at 240 fps: no overflow, no drift.
    EXPECT_EQ(drivenClockAt(7, int64_t(240) * 36000, 240, 1), 7 + int64_t(36000) * 1000000000);
    EXPECT_EQ(drivenClockAt(0, 3, 125, 10), 240000000);  // 12.5 fps
    long long num = 0, den = 0;
    EXPECT_TRUE(rateFraction("30000/1001", num, den));
    EXPECT_EQ(num * 10000 + den, 30000LL * 10000 + 1001);
    EXPECT_TRUE(rateFraction("12.5", num, den));
    EXPECT_EQ(num * 100 + den, 125 * 100 + 10);
    EXPECT_TRUE(rateFraction("25", num, den));
    EXPECT_EQ(num * 100 + den, 25 * 100 + 1);
    for (const char* bad : {"0/0", "", "x", "25/0", "-25"}) EXPECT_FALSE(rateFraction(bad, num, den)) << bad;
}

// A module that reads both kinds of clock through its imports sees the
// host's reading while the clock is driven, the wall clock unchanged, and
// real time again once the clock is released.
TEST(DrivenClock, TheModuleReadsTheHostsClockAndOnlyIts) {
    ffglhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.load(CLOCK_PROBE_MODULE, error)) << error;
    void* handle = dlopen(CLOCK_PROBE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto steadyNow = reinterpret_cast<int64_t (*)()>(dlsym(handle, "probeSteadyNow"));
    auto clockGettime = reinterpret_cast<int64_t (*)(int)>(dlsym(handle, "probeClockGettime"));
    ASSERT_TRUE(steadyNow && clockGettime);
    const int64_t realStart = clockGettime(CLOCK_MONOTONIC);
    {
        ffglhost::ModuleClock clock;
        ASSERT_TRUE(clock.drive(module, error)) << error;
        EXPECT_TRUE(clock.driving());
        ffglhost::ModuleClock::set(ffglhost::kDrivenClockStart + 123);
        EXPECT_EQ(steadyNow(), ffglhost::kDrivenClockStart + 123);
        for (int id : {CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW, CLOCK_BOOTTIME})
            EXPECT_EQ(clockGettime(id), ffglhost::kDrivenClockStart + 123) << id;
        // The wall clock is the system's own, seconds since 1970.
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        EXPECT_NEAR(double(clockGettime(CLOCK_REALTIME)) * 1e-9, double(wall.tv_sec), 5.0);
        // The host's own clock is untouched.
        EXPECT_GE(std::chrono::steady_clock::now().time_since_epoch().count(), realStart);
    }
    EXPECT_GE(steadyNow(), realStart);
    EXPECT_GE(clockGettime(CLOCK_MONOTONIC), realStart);
    EXPECT_LT(clockGettime(CLOCK_MONOTONIC) - realStart, int64_t(60) * 1000000000);
    dlclose(handle);
}

// --- pictures -----------------------------------------------------------------------

// A 4x2 CMYK JPEG: left half pure cyan ink, right half no ink at all. With
// Adobe's marker (libjpeg writes it for CMYK) the inks are stored inverted,
// as Photoshop does.
std::string writeCmykJpeg(bool adobeInverted) {
    char name[] = "/tmp/lumivex-cmyk-XXXXXX";
    const int fd = mkstemp(name);
    std::FILE* file = fdopen(fd, "wb");
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 4;
    info.image_height = 2;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    info.write_Adobe_marker = adobeInverted ? TRUE : FALSE;
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    unsigned char row[16];
    for (int x = 0; x < 4; ++x) {
        const unsigned char ink[4] = {x < 2 ? (unsigned char)255 : (unsigned char)0, 0, 0, 0};
        for (int c = 0; c < 4; ++c) row[x * 4 + c] = adobeInverted ? 255 - ink[c] : ink[c];
    }
    for (int y = 0; y < 2; ++y) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return name;
}

TEST(Pictures, CmykJpegsComeOutInColour) {
    for (bool inverted : {true, false}) {
        const std::string file = writeCmykJpeg(inverted);
        Image picture;
        std::string error;
        ASSERT_TRUE(readPicture(file, picture, error)) << error;
        std::remove(file.c_str());
        ASSERT_EQ(picture.width, 4);
        // Cyan ink takes the red away; no ink is white paper.
        const uint8_t* cyan = picture.pixel(0, 0);
        const uint8_t* paper = picture.pixel(3, 1);
        EXPECT_LT(cyan[0], 40) << inverted;
        EXPECT_GT(cyan[1], 215) << inverted;
        EXPECT_GT(cyan[2], 215) << inverted;
        EXPECT_GT(paper[0], 215) << inverted;
        EXPECT_EQ(cyan[3], 255);
    }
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
    ASSERT_TRUE(parseProbe("codec_type=video\nwidth=320\nheight=240\nr_frame_rate=30000/1001\n"
                           "avg_frame_rate=30000/1001\nnb_frames=N/A\nduration=2.002000\n",
                           info, error));
    EXPECT_EQ(info.width, 320);
    EXPECT_NEAR(info.fps, 29.97, 0.01);
    EXPECT_EQ(info.rate, "30000/1001");
    EXPECT_EQ(info.frames, 60);
    EXPECT_EQ(info.containerFrames, 0);
    EXPECT_FALSE(info.hasAudio);
    ASSERT_TRUE(parseProbe("codec_type=video\nwidth=64\nheight=48\nr_frame_rate=25/1\navg_frame_rate=0/0\n", info,
                           error));
    EXPECT_EQ(info.rate, "25/1");
    EXPECT_FALSE(parseProbe("duration=3\n", info, error));
    EXPECT_FALSE(parseProbe("codec_type=audio\nr_frame_rate=0/0\nnb_frames=45\nduration=1\n", info, error));

    // A phone clip: sound first, the picture stored 640x360 and shown a
    // quarter turned, which ffmpeg applies while decoding.
    ASSERT_TRUE(parseProbe("codec_type=audio\nr_frame_rate=0/0\navg_frame_rate=0/0\nnb_frames=47\n"
                           "codec_type=video\nwidth=640\nheight=360\nr_frame_rate=30/1\navg_frame_rate=30/1\n"
                           "nb_frames=90\nrotation=-90\nduration=3.000000\n",
                           info, error));
    EXPECT_EQ(info.width, 360);
    EXPECT_EQ(info.height, 640);
    EXPECT_EQ(info.containerFrames, 90);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_DOUBLE_EQ(info.duration, 3.0);
    ASSERT_TRUE(parseProbe("codec_type=video\nwidth=640\nheight=360\nrotation=180\n", info, error));
    EXPECT_EQ(info.width, 640);

    const std::pair<const char*, const char*> names[] = {
        {"-odd.mp4", "./-odd.mp4"}, {"http:x.mp4", "./http:x.mp4"}, {"a/b:c.mp4", "a/b:c.mp4"},
        {"/abs/-x:y.mp4", "/abs/-x:y.mp4"}, {"plain.mp4", "plain.mp4"}};
    for (const auto& n : names) EXPECT_EQ(fileArgument(n.first), n.second) << n.first;
    SequenceInput sequence{true, "30000/1001", 7};
    // The probe reads a sequence as the decoder will, or its count is wrong.
    const auto probe = probeCommand("f/%04d.png", sequence);
    const auto rate = std::find(probe.begin(), probe.end(), "-framerate");
    ASSERT_LT(rate + 1, probe.end());
    EXPECT_EQ(rate[1], "30000/1001");
    const auto start = std::find(probe.begin(), probe.end(), "-start_number");
    ASSERT_LT(start + 1, probe.end());
    EXPECT_EQ(start[1], "7");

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
    d.startNumber = 7;
    d.width = 64;
    d.height = 48;
    const auto decode = decodeCommand(d);
    EXPECT_EQ(decode[4], "-framerate");
    EXPECT_EQ(decode[6], "-start_number");
    EXPECT_EQ(decode[7], "7");
    EXPECT_EQ(decode.back(), "-");

    // A camera: its format and options go before the input, which is the
    // device's own name, never turned into a file name.
    DecodeRequest camera;
    camera.input = "/dev/video0";
    camera.source = {"v4l2", {{"video_size", "640x480"}, {"framerate", "30"}}};
    camera.width = 640;
    camera.height = 480;
    const auto live = decodeCommand(camera);
    const std::vector<std::string> cameraInput = {"-f", "v4l2", "-video_size", "640x480", "-framerate", "30",
                                                  "-i", "/dev/video0"};
    EXPECT_NE(std::search(live.begin(), live.end(), cameraInput.begin(), cameraInput.end()), live.end());
    const auto cameraProbe = probeCommand("testsrc2=size=64x48", SequenceInput(), InputFormat{"lavfi", {}});
    EXPECT_EQ(std::vector<std::string>(cameraProbe.end() - 3, cameraProbe.end()),
              (std::vector<std::string>{"-f", "lavfi", "testsrc2=size=64x48"}));
    // A clip played live: from the start again at its end, at its own pace.
    DecodeRequest looped;
    looped.input = "-take.mp4";
    looped.loop = looped.realTime = true;
    const auto loop = decodeCommand(looped);
    const std::vector<std::string> loopInput = {"-stream_loop", "-1", "-re", "-i", "./-take.mp4"};
    EXPECT_NE(std::search(loop.begin(), loop.end(), loopInput.begin(), loopInput.end()), loop.end());
}

// The argument that follows `option` in `args`, or "" when it is not there.
std::string after(const std::vector<std::string>& args, const std::string& option) {
    const auto it = std::find(args.begin(), args.end(), option);
    return it == args.end() || it + 1 == args.end() ? std::string() : *(it + 1);
}

// Sound goes along copied where the format takes the codec, else encoded
// to the format's own; --quality lands on each encoder's scale with the
// default where ffmpeg's H.264 default is; a temporary file without an
// extension is written with the format named.
TEST(FfmpegCommands, SoundQualityAndFormatPerOutput) {
    struct Case {
        const char* output;
        const char* soundCodec;  // of the input
        const char* audioArg;    // -c:a; "" for no sound at all
        const char* videoCodec;
    };
    const Case cases[] = {
        {"a.mp4", "aac", "copy", "libx264"},        {"a.mp4", "opus", "aac", "libx264"},
        {"a.mov", "pcm_s16le", "copy", "libx264"},  {"a.mkv", "flac", "copy", "libx264"},
        {"a.webm", "aac", "libopus", "libvpx-vp9"}, {"a.webm", "vorbis", "copy", "libvpx-vp9"},
        {"a.avi", "aac", "libmp3lame", "mpeg4"},    {"a.gif", "aac", "", ""},
        {"f/%04d.png", "aac", "", ""},
    };
    for (const Case& c : cases) {
        EncodeRequest r{c.output, 64, 36, "25"};
        r.audioFrom = "in.mp4";
        r.audioCodec = c.soundCodec;
        r.audioSeconds = 2.5;
        const std::vector<std::string> args = encodeCommand(r);
        EXPECT_EQ(after(args, "-c:a"), c.audioArg) << c.output << " " << c.soundCodec;
        EXPECT_EQ(after(args, "-c:v"), c.videoCodec) << c.output;
        if (*c.audioArg) {
            EXPECT_EQ(after(args, "-t"), "2.5") << c.output;
            EXPECT_NE(std::find(args.begin(), args.end(), "-shortest"), args.end()) << c.output;
            EXPECT_EQ(after(args, "-map"), "0:v:0") << c.output;
        } else {
            EXPECT_EQ(std::count(args.begin(), args.end(), "-i"), 1) << c.output;
        }
    }
    EncodeRequest r{"lit.mkv", 64, 36, "25"};
    r.writeTo = "/proc/self/fd/7";
    std::vector<std::string> args = encodeCommand(r);
    EXPECT_EQ(args.back(), "/proc/self/fd/7");
    EXPECT_EQ(after(args, "-f") == "rawvideo" ? args[args.size() - 2] : "", "matroska");
    EXPECT_EQ(after(args, "-crf"), "23");
    struct Quality {
        int quality;
        const char *x264, *vp9, *mpeg4;
    };
    for (const Quality& q : {Quality{100, "0", "4", "1"}, Quality{kDefaultQuality, "23", "31", "3"},
                             Quality{1, "51", "63", "31"}}) {
        EXPECT_EQ(after(videoQualityArgs(*outputFormat("mp4"), q.quality), "-crf"), q.x264) << q.quality;
        EXPECT_EQ(after(videoQualityArgs(*outputFormat("webm"), q.quality), "-crf"), q.vp9) << q.quality;
        EXPECT_EQ(after(videoQualityArgs(*outputFormat("avi"), q.quality), "-q:v"), q.mpeg4) << q.quality;
    }
    // Pictures through ffmpeg are renamed only when whole.
    args = encodeCommand(EncodeRequest{"f/%04d.jpg", 8, 8, "25"});
    EXPECT_EQ(after(args, "-atomic_writing"), "1");
}

TEST(PendingFiles, TemporaryNamesAndWriteFailures) {
    struct Case {
        const char* output;
        const char* name;
        long pid;  // 0: not one of its temporary files
    };
    const Case cases[] = {
        {"lit.mp4", ".lit-4242-a1B2c3.mp4", 4242}, {"lit.mp4", ".lit-4242-a1B2c3.mov", 0},
        {"lit.mp4", ".lit-x42-a1B2c3.mp4", 0},     {"lit.mp4", ".lit-4242-a1B2.mp4", 0},
        {"lit.mp4", ".lit2-4242-a1B2c3.mp4", 0},   {"lit.mp4", "lit-4242-a1B2c3.mp4", 0},
        {"a-b.png", ".a-b-7-zzzzzz.png", 7},       {"noext", ".noext-12-QQQQQQ", 12},
    };
    for (const Case& c : cases) {
        long pid = 0;
        EXPECT_EQ(isTemporaryOf(c.output, c.name, pid), c.pid != 0) << c.output << " " << c.name;
        if (c.pid) {
            EXPECT_EQ(pid, c.pid) << c.name;
        }
    }
    EXPECT_EQ(writeFailure("out/0003.png", ENOSPC), "out/0003.png: no space left on device");
    EXPECT_EQ(writeFailure("a.mp4", EFBIG), "a.mp4: file size limit reached");
}

TEST(CommandLine, PluginNamesBecomeAbsoluteForTheLoader) {
    const std::pair<const char*, const char*> cases[] = {
        {"VandoLumivex.so", "/work/build/VandoLumivex.so"},
        {"./VandoLumivex.so", "/work/build/VandoLumivex.so"},
        {"lib/x.so", "/work/build/lib/x.so"},
        {"../x.so", "/work/build/../x.so"},
        {"/opt/x.so", "/opt/x.so"},
    };
    for (const auto& c : cases) EXPECT_EQ(absoluteFrom("/work/build", c.first), c.second) << c.first;
    EXPECT_EQ(absoluteFrom("/", "x.so"), "/x.so");
}

// --- frame rates -------------------------------------------------------------------

TEST(FrameRates, TypedRatesAreExactForFfmpeg) {
    struct Case {
        const char* typed;
        const char* rate;  // nullptr: refused
        const char* label;
    };
    const Case cases[] = {
        {"25", "25", "25 fps"},
        {"29.97", "30000/1001", "29.97 fps (30000/1001)"},
        {"23.976", "24000/1001", "23.98 fps (24000/1001)"},
        {"59.94", "60000/1001", "59.94 fps (60000/1001)"},
        {"30000/1001", "30000/1001", "29.97 fps (30000/1001)"},
        {"12.5", "12.5", "12.5 fps"},
        {"29.9", "29.9", "29.9 fps"},  // not the NTSC rate: kept as typed
        {"50/2", "50/2", "25 fps (50/2)"},
        {"0", nullptr, ""},
        {"-25", nullptr, ""},
        {" 25", nullptr, ""},
        {"30/0", nullptr, ""},
        {"30000/1001.5", nullptr, ""},
        {"nan", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        double fps = 0;
        std::string rate;
        const bool ok = parseFrameRate(c.typed, fps, rate);
        EXPECT_EQ(ok, c.rate != nullptr) << c.typed;
        if (!ok || !c.rate) continue;
        EXPECT_EQ(rate, c.rate) << c.typed;
        EXPECT_NEAR(parseRate(rate), fps, 1e-9) << c.typed;
        EXPECT_EQ(rateLabel(rate), c.label) << c.typed;
    }
    EXPECT_EQ(rateLabel("10/1"), "10 fps");  // as ffprobe answers
}

// --- image sequences -----------------------------------------------------------------

TEST(SequencePatterns, NameExactlyTheirFrames) {
    struct Case {
        const char* pattern;
        const char* name;
        long number;  // -1: not one of its frames
    };
    const Case cases[] = {
        {"f/%04d.png", "0007.png", 7},
        {"f/%04d.png", "12345.png", 12345},
        {"f/%04d.png", "7.png", -1},
        {"f/%04d.png", "00007.png", -1},  // five digits: another pattern's frame 7
        {"f/%04d.png", "0007.jpg", -1},
        {"%d.png", "7.png", 7},
        {"%d.png", "07.png", -1},
        {"%d.png", ".png", -1},
        {"shot_%3d.jpg", "shot_012.jpg", 12},  // ffmpeg pads %3d with zeros too
        {"100%%_%02d.png", "100%_03.png", 3},
        {"a%da.png", "a12a.png", 12},
        {"a%da.png", "a1xa.png", -1},
    };
    for (const Case& c : cases) {
        SequencePattern p;
        std::string error;
        ASSERT_TRUE(parseSequencePattern(c.pattern, p, error)) << c.pattern << ": " << error;
        long n = -1;
        const bool match = matchesSequence(p, c.name, n);
        EXPECT_EQ(match, c.number >= 0) << c.pattern << " " << c.name;
        if (match) {
            EXPECT_EQ(n, c.number) << c.pattern << " " << c.name;
            EXPECT_EQ(sequenceName(p, n), c.name) << c.pattern;
        }
    }
    SequencePattern p;
    std::string error;
    ASSERT_TRUE(parseSequencePattern("/frames/%04d.png", p, error));
    EXPECT_EQ(p.folder, "/frames");
    ASSERT_TRUE(parseSequencePattern("/%d.png", p, error));
    EXPECT_EQ(p.folder, "/");
    const std::pair<const char*, const char*> bad[] = {
        {"run%02d/%04d.png", "must be in the file name"},
        {"%d_%d.png", "one %d"},
        {"%x%d.png", "one %d"},
        {"plain.png", "no %d"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(parseSequencePattern(b.first, p, error)) << b.first;
        EXPECT_NE(error.find(b.second), std::string::npos) << b.first << " -> " << error;
    }
}

// --- orientation -----------------------------------------------------------------------

TEST(Orientation, ExifTagReadInBothByteOrders) {
    using testing_exif::exifPayload;
    for (bool big : {false, true})
        for (int o = 1; o <= 8; ++o) {
            const auto payload = exifPayload(o, big, o % 3);
            EXPECT_EQ(exifOrientation(payload.data(), payload.size()), o) << o << (big ? " MM" : " II");
        }
    // Anything unreadable counts as "as stored".
    std::vector<uint8_t> payload = exifPayload(6, false);
    EXPECT_EQ(exifOrientation(payload.data(), payload.size() - 10), 1);  // cut inside the entry
    EXPECT_EQ(exifOrientation(payload.data(), 5), 1);
    payload[6] = 'X';  // no byte order
    EXPECT_EQ(exifOrientation(payload.data(), payload.size()), 1);
    payload = exifPayload(9, true);  // out of range
    EXPECT_EQ(exifOrientation(payload.data(), payload.size()), 1);
    payload = exifPayload(6, true);
    payload[0] = 'J';  // another APP1 (XMP)
    EXPECT_EQ(exifOrientation(payload.data(), payload.size()), 1);
    payload = exifPayload(6, false);
    payload[10] = 0xFF;  // IFD offset far outside
    EXPECT_EQ(exifOrientation(payload.data(), payload.size()), 1);
    EXPECT_EQ(exifOrientation(nullptr, 0), 1);
}

TEST(Orientation, PicturesTurnAsShown) {
    // Stored:  a b c     Each case: the picture as shown, row by row.
    //          d e f
    Image stored(3, 2);
    const char letters[] = "abcdef";
    for (int i = 0; i < 6; ++i) stored.pixel(i % 3, i / 3)[0] = uint8_t(letters[i]);
    const std::pair<int, const char*> cases[] = {
        {1, "abc/def"}, {2, "cba/fed"}, {3, "fed/cba"}, {4, "def/abc"},
        {5, "ad/be/cf"}, {6, "da/eb/fc"}, {7, "fc/eb/da"}, {8, "cf/be/ad"},
    };
    for (const auto& c : cases) {
        const Image shown = orientImage(stored, c.first);
        std::string rows;
        for (int y = 0; y < shown.height; ++y) {
            if (y) rows += '/';
            for (int x = 0; x < shown.width; ++x) rows += char(shown.pixel(x, y)[0]);
        }
        EXPECT_EQ(rows, c.second) << "orientation " << c.first;
        EXPECT_EQ(swapsSides(c.first), shown.width == 2) << c.first;
    }
}

// --- sizes -----------------------------------------------------------------------------

TEST(SizeLimits, RefusedFromTheProbedSizesAlone) {
    struct Case {
        int sourceW, sourceH, requestW, requestH;
        int w, h;  // 0: refused
    };
    const Case cases[] = {
        {600, 400, 0, 0, 600, 400},
        {600, 400, 96, 0, 96, 64},
        {600, 400, 0, 100, 150, 100},
        {600, 400, 50, 50, 50, 50},
        {1, 1000, 2000, 0, 0, 0},    // would be 2000x2000000
        {600, 400, 0, 16384, 0, 0},  // would be 24576x16384
        {16384, 2, 0, 0, 16384, 2},
        {16384, 16384, 0, 0, 16384, 16384},
        {1000, 1, 0, 1, 1000, 1},
        {1000, 1, 1, 0, 1, 1},  // never below one pixel
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        std::string error;
        const bool ok = fitOutputSize(c.sourceW, c.sourceH, c.requestW, c.requestH, w, h, error);
        const std::string what = std::to_string(c.sourceW) + "x" + std::to_string(c.sourceH) + " to " +
                                 std::to_string(c.requestW) + "x" + std::to_string(c.requestH);
        EXPECT_EQ(ok, c.w > 0) << what;
        if (ok) {
            EXPECT_EQ(w, c.w) << what;
            EXPECT_EQ(h, c.h) << what;
        } else {
            EXPECT_NE(error.find("over the limit of 16384 pixels a side"), std::string::npos) << what << ": " << error;
        }
    }
    std::string error;
    EXPECT_TRUE(checkPictureWork(6000, 4000, 16384, 10923, error)) << error;
    EXPECT_FALSE(checkPictureWork(60000, 30000, 16384, 8192, error));
    EXPECT_NE(error.find("GB of memory"), std::string::npos) << error;
    EXPECT_TRUE(checkComposedSize(16384 * 2, 8192, error));
    EXPECT_FALSE(checkComposedSize(6 * 16384, 4 * 16384, error));
}

// --- clips -------------------------------------------------------------------------------

Options parsed(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    EXPECT_TRUE(parseArguments(args, o, error)) << error;
    return o;
}

TEST(ClipPlan, TotalsAndEarlyEnds) {
    ClipInfo clip;  // 3 s at 30 fps, the container counts 90 frames
    clip.rate = "30/1";
    clip.fps = 30;
    clip.containerFrames = clip.frames = 90;
    clip.duration = 3.0;
    ClipInfo longSound = clip;  // the sound runs 0.5 s past the picture
    longSound.duration = 3.5;
    ClipInfo sequence;  // 60 files, probed at the rate they are read at
    sequence.rate = "30/1";
    sequence.fps = 30;
    sequence.frames = 60;
    sequence.duration = 2.0;

    struct Case {
        const char* what;
        ClipPlan plan;
        const char* rate;
        long total;
        long tolerance;
    };
    const Case cases[] = {
        {"picture, defaults", planPictureClip(parsed({"a.png", "b.mp4"})), "25", 125, 0},
        {"picture, 2 s at 12", planPictureClip(parsed({"a.png", "b.mp4", "--fps", "12", "--duration", "2"})), "12",
         24, 0},
        {"picture, 0.01 s", planPictureClip(parsed({"a.png", "b.mp4", "--duration", "0.01"})), "25", 1, 0},
        {"clip", planDecodedClip(parsed({"c.mp4", "b.mp4"}), clip), "30/1", 90, 1},
        {"clip, sound longer", planDecodedClip(parsed({"c.mp4", "b.mp4"}), longSound), "30/1", 90, 1},
        {"clip cut at 1.01 s", planDecodedClip(parsed({"c.mp4", "b.mp4", "--duration", "1.01"}), clip), "30/1", 31,
         1},
        {"clip at --fps 29.97", planDecodedClip(parsed({"c.mp4", "b.mp4", "--fps", "29.97"}), clip), "30000/1001",
         90, 1},
        {"clip at --fps 10", planDecodedClip(parsed({"c.mp4", "b.mp4", "--fps", "10"}), clip), "10", 30, 1},
        {"sequence at --fps 30", planDecodedClip(parsed({"f/%04d.png", "b.mp4", "--fps", "30"}), sequence), "30", 60,
         0},
        {"sequence cut at 1 s",
         planDecodedClip(parsed({"f/%04d.png", "b.mp4", "--fps", "30", "--duration", "1"}), sequence), "30", 30, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plan.rate, c.rate) << c.what;
        EXPECT_EQ(c.plan.total, c.total) << c.what;
        EXPECT_EQ(c.plan.tolerance, c.tolerance) << c.what;
    }
    const ClipPlan full = planDecodedClip(parsed({"c.mp4", "b.mp4"}), clip);
    EXPECT_TRUE(endedEarly(4, full));  // a truncated file: 4 of 90
    EXPECT_TRUE(endedEarly(88, full));
    EXPECT_FALSE(endedEarly(89, full));
    EXPECT_FALSE(endedEarly(90, full));
    EXPECT_FALSE(endedEarly(3, ClipPlan()));  // nothing known, nothing to compare
}

// --- progress ------------------------------------------------------------------------------

TEST(Progress, LinesSayPercentCountRateAndTimeLeft) {
    const ProgressUnit frames{"frame", "fps"};
    struct Case {
        long done, total;
        double rate;
        const char* text;
    };
    const Case cases[] = {
        {21, 50, 12.54, "42.0 %  21/50 frames  12.5 fps  2.3 s left"},
        {1, 90, 0.0, "1.1 %  1/90 frames"},
        {1, 1, 25.0, "100.0 %  1/1 frame  25.0 fps  0.0 s left"},
        {91, 90, 30.0, "100.0 %  91/91 frames  30.0 fps  0.0 s left"},  // the container said one less
        {5, 0, 2.0, "5 frames  2.0 fps"},
        {1, 0, 0.0, "1 frame"},
        {600, 9000, 24.0, "6.7 %  600/9000 frames  24.0 fps  350.0 s left"},
    };
    for (const Case& c : cases) EXPECT_EQ(progressText(c.done, c.total, c.rate, frames), c.text);
    EXPECT_EQ(countText(1, "frame"), "1 frame");
    EXPECT_EQ(countText(0, "frame"), "0 frames");

    // A log gets one line for each tenth passed, none at the end (the
    // closing line says it), and with no total one every 100.
    for (long total : {3L, 10L, 50L, 90L, 1000L, 0L}) {
        std::vector<long> at;
        for (long done = 1; done <= (total > 0 ? total : 450); ++done)
            if (reachesMilestone(done - 1, done, total)) at.push_back(done);
        if (total == 0) {
            EXPECT_EQ(at, (std::vector<long>{100, 200, 300, 400}));
            continue;
        }
        const size_t tenths = total >= 10 ? 9 : size_t(total - 1);
        EXPECT_EQ(at.size(), tenths) << total;
        for (long done : at) EXPECT_LT(done, total) << total;
    }
    EXPECT_TRUE(reachesMilestone(0, 50, 100));  // a jump over several tenths: one line
}

// --- ffmpeg's messages ------------------------------------------------------------------------

TEST(FfmpegMessages, OnlyTheDistinctComplaintsShow) {
    // What ffmpeg 5.1 says about a clip cut short.
    const std::string truncated =
        "[NULL @ 0x55af0e4b5dc0] Invalid NAL unit size (42 > 41).\n"
        "[h264 @ 0x55af0e4e5900] Invalid NAL unit size (42 > 41).\n"
        "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55af0e4b48c0] stream 0, offset 0xa74: partial file\n"
        "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55af0e4b48c0] stream 0, offset 0xa9f: partial file\n"
        "Error while decoding stream #0:0: Invalid data found when processing input\n"
        "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55af0e4b48c0] stream 0, offset 0xacc: partial file\n"
        "\n";
    EXPECT_EQ(trimToolMessages(truncated),
              (std::vector<std::string>{"Invalid NAL unit size (42 > 41).", "stream 0, offset 0xa74: partial file",
                                        "Error while decoding stream #0:0: Invalid data found when processing input"}));
    std::string many;
    for (int i = 0; i < 20; ++i) many += "complaint " + std::string(1, char('a' + i)) + "\r\n";
    many += "Conversion failed!\n";
    const auto kept = trimToolMessages(many, 6);
    ASSERT_EQ(kept.size(), 7u);
    EXPECT_EQ(kept.front(), "complaint a");
    EXPECT_EQ(kept[5], "(15 more)");
    EXPECT_EQ(kept.back(), "Conversion failed!");
    EXPECT_EQ(toolMessageBlock(""), "");
    EXPECT_EQ(toolMessageBlock("Unknown encoder 'x'\n"), "\n  ffmpeg: Unknown encoder 'x'");
}

// --- notes on settings ------------------------------------------------------------------------

TEST(SettingNotes, CustomColoursWhileColorsShowsTheLook) {
    const ParamCatalog c = testCatalog();
    struct Case {
        std::vector<std::string> typed;
        size_t notes;
    };
    const Case cases[] = {
        {{"Key Color=1,0,0"}, 1},
        {{"key color_green=0.5", "Key Color=1,0,0"}, 2},
        {{"Key Color=1,0,0", "Key Color=0,1,0"}, 1},  // one note per parameter
        {{"Colors=Custom", "Key Color=1,0,0"}, 0},
        {{"Key Color=1,0,0", "Colors=1"}, 0},  // order does not matter: the final value counts
        {{"Colors=Custom", "Colors=Look", "Key Color=1,0,0"}, 1},
        {{"Light Angle=45"}, 0},
        {{}, 0},
    };
    for (const Case& k : cases) {
        std::vector<ParamSetting> resolved;
        std::string error;
        for (const std::string& t : k.typed) ASSERT_TRUE(resolveSetting(c, t, resolved, error)) << t << ": " << error;
        const std::vector<std::string> notes = settingNotes(c, k.typed, resolved);
        EXPECT_EQ(notes.size(), k.notes) << (k.typed.empty() ? "" : k.typed[0]);
        for (const std::string& n : notes)
            EXPECT_NE(n.find("while \"Colors\" is \"Look\"; add --set \"Colors=Custom\""), std::string::npos) << n;
    }
}

}  // namespace
