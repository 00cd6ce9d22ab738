// The renderer's logic that needs no GL: command line, parameter values
// against a plugin's catalogue, look time, clip pacing, the module's
// driven clock, sheet layout, font, clip totals and notes on settings.
// The media library it stands on has its own suite (tests/media).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "hosting/core/clock_imports.h"
#include "hosting/core/module_clock.h"
#include "host/ffgl_types.h"
#include "lumivex_render/bitmap_font.h"
#include "lumivex_render/cli_options.h"
#include "lumivex_render/clip_plan.h"
#include "lumivex_render/look_timing.h"
#include "lumivex_render/setting_notes.h"
#include "lumivex_render/tile_layout.h"
#include "media/file_kinds.h"
#include "media/image.h"
#include "hosting/core/param_values.h"

using namespace media;
using namespace renderer;
using namespace session;
using namespace hosting;

namespace {

// --- command line ------------------------------------------------------------

struct BadArgs {
    // Handed to parseArguments as they stand, with no program name in front; an empty list is a
    // valid row and must fail for want of files.
    std::vector<std::string> args;
    // Only a fragment of the message. It is searched for anywhere in the error text, so the
    // wording around it can change without breaking the row.
    const char* mentions;
};

TEST(CommandLine, MistakesNameWhatIsWrong) {
    // Two rows may share the same arguments to check two parts of one message, as the b.txt pair
    // does. Near misses are told apart on purpose: "30/0" is no rate at all and gets the message
    // about the expected form, while "1/2" reads as 0.5 and fails the 1 .. 240 range instead.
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
        {{"a.png", "b.png", "--time", "soon"}, "--time soon: not a decimal number"},
        {{"a.png", "b.png", "--time", "0x10"}, "--time 0x10: not a decimal number"},
        {{"a.png", "b.png", "--time", "1e1"}, "--time 1e1: not a decimal number"},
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
        {{"a.png", "b.txt"}, ".mp4 .m4v .mov .mkv .webm .avi .gif for a clip"},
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
        // Options and error are new for each row, so a message left by an earlier row cannot
        // satisfy the search below.
        Options o;
        std::string error;
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_FALSE(parseArguments(c.args, o, error)) << joined;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << joined << "-> " << error;
    }
}

// No option names the clip mode; it follows from the two file names. A clip or a numbered pattern
// such as %04d.png on either side gives Video, and so does a single picture written to a .gif. The
// in.PNG row checks that the case of the extension does not matter.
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
        // Compared as int so that a failure prints readable numbers for the scoped enum.
        EXPECT_EQ(int(o.mode), int(c.mode)) << c.args[0];
    }
    // One Options and one error string serve the calls from here to the end of the test, so each
    // group of checks looks at fields that its own call sets.
    Options o;
    std::string error;
    ASSERT_TRUE(parseArguments({"a.png", "b.png", "--beat", "1", "--size", "640x0", "--set", "Glow=2"}, o, error));
    // A beat is a quarter of a bar: --beat 1 becomes 1 / 4 = 0.25. The table of mistakes refuses
    // --beat 4, which would already be the next bar.
    EXPECT_DOUBLE_EQ(o.barPhase, 0.25);
    EXPECT_TRUE(o.beatGiven);
    EXPECT_EQ(o.width, 640);
    // One side of the size may be 0 and is stored as 0; the table of mistakes refuses 0x0, where
    // both are.
    EXPECT_EQ(o.height, 0);
    ASSERT_EQ(o.settings.size(), 1u);

    // After "--" everything is a file name, even what looks like an option.
    ASSERT_TRUE(parseArguments({"--look", "2", "--", "-in.png", "--list.png"}, o, error)) << error;
    EXPECT_EQ(int(o.mode), int(Mode::Still));
    EXPECT_EQ(o.input, "-in.png");
    EXPECT_EQ(o.output, "--list.png");
    EXPECT_EQ(o.look, "2");

    ASSERT_TRUE(parseArguments({"in.mp4", "out.mp4", "--fps", "30000/1001"}, o, error)) << error;
    // The rate is kept as a fraction in text beside the rounded double, because 30000/1001 =
    // 29.97002997... has no exact decimal form and frame times computed from a rounded value would
    // drift.
    EXPECT_EQ(o.rate, "30000/1001");
    EXPECT_NEAR(o.fps, 29.97003, 1e-5);
    // A decimal 29.97 has to come out as the fraction 30000/1001 too. This call also uses the
    // --name=value form, where the others pass the value as a separate argument.
    ASSERT_TRUE(parseArguments({"in.mp4", "out.mp4", "--fps=29.97"}, o, error)) << error;
    EXPECT_EQ(o.rate, "30000/1001");
}

// --- parameter values ----------------------------------------------------------

ParamCatalog testCatalog() {
    // The tests below name parameters by their number, Look being 0 and Pattern Size 8, so a new
    // entry belongs at the end; one put in the middle shifts the expected indexes.
    ParamCatalog c;
    auto add = [&](const char* name, unsigned type, float lo, float hi, std::vector<OptionElement> elements = {}) {
        ParamInfo p;
        // Taken before the push, so a parameter's index equals its position in the catalogue.
        p.index = unsigned(c.size());
        p.name = name;
        p.type = type;
        p.min = lo;
        p.max = hi;
        p.elements = std::move(elements);
        c.push_back(p);
    };
    // The 0 .. 1 range given here does not limit an option. Its elements do: Look accepts 2, and
    // the look test expects "out of range 0 .. 2" for 3.
    add("Look", FF_TYPE_OPTION, 0, 1, {{"Split Lighting", 0}, {"Neon Pink", 1}, {"Disco Ball", 2}});
    add("Light Angle", FF_TYPE_STANDARD, -180, 180);
    add("Flash On Beat", FF_TYPE_BOOLEAN, 0, 1);
    add("Colors", FF_TYPE_OPTION, 0, 1, {{"Look", 0}, {"Custom", 1}});
    // A colour is three entries in a row, red, green and blue. The red one carries the plain name,
    // which therefore stands both for the whole colour and for its first component; the other two
    // can be set alone through their suffixed names.
    add("Key Color", FF_TYPE_RED, 0, 1);
    add("Key Color_green", FF_TYPE_GREEN, 0, 1);
    add("Key Color_blue", FF_TYPE_BLUE, 0, 1);
    add("Speed", FF_TYPE_STANDARD, 0, 4);
    // The float 0.3f is about 0.3000000119, a little above the decimal 0.3. Comparing a typed 0.3
    // as a double with this minimum would refuse the very end of the range, which the "Pattern
    // Size=0.3" row guards against.
    add("Pattern Size", FF_TYPE_STANDARD, 0.3f, 3.0f);
    return c;
}

TEST(ParamValues, AcceptsNamesValuesAndColours) {
    const ParamCatalog c = testCatalog();
    struct Case {
        const char* text;
        // Index and value of each setting expected, in order. A colour yields three of them from
        // one text, as "Key Color=1,0.5,0.2" gives 4, 5 and 6.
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
        // Starts empty for each row, so the size check counts only what this one text produced.
        std::vector<ParamSetting> out;
        std::string error;
        ASSERT_TRUE(resolveSetting(c, k.text, out, error)) << k.text << ": " << error;
        // Has to stop the test on a mismatch, since the loop below indexes the expected list with
        // positions from out.
        ASSERT_EQ(out.size(), k.want.size()) << k.text;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].index, k.want[i].first) << k.text;
            EXPECT_FLOAT_EQ(out[i].value, k.want[i].second) << k.text;
        }
    }
}

// Each kind of parameter has its own way to fail, and a close misspelling earns a suggestion:
// "Lite Angle" leads to "Light Angle", while "Brightness" resembles nothing in the catalogue and
// is simply unknown.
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
        // A refused setting must leave nothing behind. This matters for "Key Color=1,0.5,2", where
        // red and green are fine and only blue is out of range: the first two must not be handed
        // over as half a colour.
        EXPECT_TRUE(out.empty()) << k.first;
    }
}

TEST(ParamValues, FindsLooksByNameOrIndex) {
    const ParamCatalog c = testCatalog();
    // Names match without regard to case or surrounding spaces, and a number is taken as the
    // element's index, so "1" means Neon Pink.
    const std::pair<const char*, float> good[] = {{"disco ball", 2.0f}, {"1", 1.0f}, {" Split Lighting ", 0.0f}};
    for (const auto& g : good) {
        ParamSetting s;
        std::string error;
        ASSERT_TRUE(resolveLook(c, g.first, s, error)) << g.first << ": " << error;
        // The look is itself a parameter, at index 0 of the test catalogue; resolving it yields an
        // ordinary setting for that index.
        EXPECT_EQ(s.index, 0u);
        EXPECT_FLOAT_EQ(s.value, g.second) << g.first;
    }
    // Text that reads as a number is judged as an index, so "1.5" is reported as out of range and
    // not as an unknown look.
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
    // The values include 0, which still takes one frame, and 1/15 s, which is exactly the 4/60 s
    // that the first frame can give and so must not need a second.
    for (double t : {0.0, 0.01, 1.0 / 15.0, 0.5, 1.0, 2.5, 10.0, 123.456, 999.0}) {
        const std::vector<float> plan = hosting::planLookTime(t, 4.0f);
        // Speeds are what the plan holds, one per frame; lookTimeAfter turns them back into the
        // look time they add up to.
        EXPECT_NEAR(hosting::lookTimeAfter(plan), t, 1e-5) << t;
        for (float s : plan) {
            EXPECT_GE(s, 0.0f) << t;
            EXPECT_LE(s, 4.0f) << t;
        }
        // The first frame gives up to 4/60 s, every later one up to 1 s.
        const size_t frames = t <= 4.0 / 60.0 ? 1 : 1 + size_t(std::ceil(t - 4.0 / 60.0 - 1e-6));
        EXPECT_EQ(plan.size(), frames) << t;
    }
    // With a top speed of 0 the look cannot move, so 5 s is out of reach; the plan is then a
    // single frame at speed 0 and not an endless one.
    EXPECT_EQ(hosting::planLookTime(5.0, 0.0f), std::vector<float>{0.0f});
}

TEST(FramePacer, EveryFrameMovesTheLookBySpeedOverFps) {
    const FramePacer pacer(25.0, 2.0f, 4.0f);
    // One frame interval at 25 fps is 0.04 s, so after a frame at 10.0 the next may start at
    // 10.04.
    EXPECT_DOUBLE_EQ(pacer.earliestStart(10.0), 10.04);
    struct Case {
        // Real time since the previous frame. The step beside it equals it up to 0.25 s, where the
        // plugin's step stops growing.
        double elapsed;
        double step;  // what the plugin makes of it
    };
    for (const Case& c : {Case{0.04, 0.04}, Case{0.08, 0.08}, Case{0.2, 0.2}, Case{0.9, 0.25}}) {
        const float speed = pacer.speedFor(c.elapsed);
        // Speed times step has to be 2 / 25 = 0.08 s of look time, however long the frame took.
        // That means speed 2 after 0.04 s, 1 after 0.08 s, 0.4 after 0.2 s, and 0.32 after 0.9 s,
        // because the step counts as 0.25 there.
        EXPECT_NEAR(speed * c.step, 2.0 / 25.0, 1e-6) << c.elapsed;
    }
    // Slower than the Speed range allows: held at the maximum.
    EXPECT_FLOAT_EQ(FramePacer(2.0, 4.0f, 4.0f).speedFor(1.0), 4.0f);
    EXPECT_NEAR(hosting::barPhaseAt(0.25, 120.0, 1.0), 0.75, 1e-12);  // 2 beats = half a bar
    // Half a bar on top of 0.5 makes a full bar, which wraps to 0 and is not reported as 1.
    EXPECT_NEAR(hosting::barPhaseAt(0.5, 120.0, 1.0), 0.0, 1e-12);
}

// --- the module's driven clock ----------------------------------------------------

TEST(DrivenClock, TellsClockImportsAndIdsApart) {
    struct Case {
        const char* symbol;
        hosting::ClockImport kind;
    };
    // The C++ clock is recognised by its mangled name, with or without the library's _V2 inline
    // namespace, and a version suffix after @ must not hide it. clock_getres only asks for the
    // resolution, so it stays out although its name looks similar.
    const Case cases[] = {
        {"_ZNSt6chrono3_V212steady_clock3nowEv", hosting::ClockImport::SteadyNow},
        {"_ZNSt6chrono3_V212steady_clock3nowEv@GLIBCXX_3.4.19", hosting::ClockImport::SteadyNow},
        {"_ZNSt6chrono12steady_clock3nowEv", hosting::ClockImport::SteadyNow},
        {"clock_gettime", hosting::ClockImport::ClockGettime},
        {"__clock_gettime64", hosting::ClockImport::ClockGettime},
        // The wall clock moves with the user's settings: never driven.
        {"_ZNSt6chrono3_V212system_clock3nowEv", hosting::ClockImport::None},
        {"gettimeofday", hosting::ClockImport::None},
        {"clock_getres", hosting::ClockImport::None},
    };
    for (const Case& c : cases) EXPECT_EQ(hosting::classifyClockImport(c.symbol), c.kind) << c.symbol;
    // These count on steadily from some starting point, which is what a driven clock can stand in
    // for. The ids in the next loop tell the date or the processor time used, and replacing them
    // would give a module false answers.
    for (clockid_t id : {CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW, CLOCK_MONOTONIC_COARSE, CLOCK_BOOTTIME})
        EXPECT_TRUE(hosting::isMonotonicClockId(id)) << id;
    for (clockid_t id : {CLOCK_REALTIME, CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID, CLOCK_REALTIME_COARSE})
        EXPECT_FALSE(hosting::isMonotonicClockId(id)) << id;
}

TEST(DrivenClock, FrameTimesAreExactAtAnyRate) {
    using hosting::drivenClockAt;
    // Arguments are the start in nanoseconds, the frame number, and the rate as numerator and
    // denominator. The result is start + frame x denominator x 1e9 / numerator, rounded to the
    // nearest nanosecond.
    EXPECT_EQ(drivenClockAt(5, 0, 25, 1), 5);
    EXPECT_EQ(drivenClockAt(0, 1, 25, 1), 40000000);
    EXPECT_EQ(drivenClockAt(0, 1, 30, 1), 33333333);
    EXPECT_EQ(drivenClockAt(0, 2, 30, 1), 66666667);  // rounded, not 2 x 33333333
    // Computing from the frame number, and not by adding up rounded intervals, keeps this exact:
    // 30000 frames x 1001 / 30000 is 1001 s to the nanosecond.
    EXPECT_EQ(drivenClockAt(0, 30000, 30000, 1001), int64_t(1001) * 1000000000);
    EXPECT_EQ(drivenClockAt(0, 1, 30000, 1001), 33366667);
    // Ten hours at 240 fps: no overflow, no drift.
    EXPECT_EQ(drivenClockAt(7, int64_t(240) * 36000, 240, 1), 7 + int64_t(36000) * 1000000000);
    EXPECT_EQ(drivenClockAt(0, 3, 125, 10), 240000000);  // 12.5 fps
    long long num = 0, den = 0;
    EXPECT_TRUE(rateFraction("30000/1001", num, den));
    // Packs numerator and denominator into one number so that a single comparison covers both.
    EXPECT_EQ(num * 10000 + den, 30000LL * 10000 + 1001);
    EXPECT_TRUE(rateFraction("12.5", num, den));
    // 12.5 becomes 125/10 and is not reduced to 25/2; the packed value would be 2502 in that case.
    EXPECT_EQ(num * 100 + den, 125 * 100 + 10);
    EXPECT_TRUE(rateFraction("25", num, den));
    EXPECT_EQ(num * 100 + den, 25 * 100 + 1);
    // A rate needs both parts above zero, since frame times divide by the numerator and a zero
    // denominator gives no rate.
    for (const char* bad : {"0/0", "", "x", "25/0", "-25"}) EXPECT_FALSE(rateFraction(bad, num, den)) << bad;
}

// A module that reads both kinds of clock through its imports sees the
// host's reading while the clock is driven, the wall clock unchanged, and
// real time again once the clock is released.
TEST(DrivenClock, TheModuleReadsTheHostsClockAndOnlyIts) {
    hosting::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.load(CLOCK_PROBE_MODULE, error)) << error;
    // RTLD_NOLOAD opens nothing new: it returns a handle only if the library is already in the
    // process. The probe functions found through it thus belong to the same copy that module.load
    // brought in, whose imports are about to be driven.
    void* handle = dlopen(CLOCK_PROBE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto steadyNow = reinterpret_cast<int64_t (*)()>(dlsym(handle, "probeSteadyNow"));
    auto clockGettime = reinterpret_cast<int64_t (*)(int)>(dlsym(handle, "probeClockGettime"));
    ASSERT_TRUE(steadyNow && clockGettime);
    // Read through the module before the clock is driven, so it is real time and can serve as the
    // lower bound for the checks after release.
    const int64_t realStart = clockGettime(CLOCK_MONOTONIC);
    {
        // Lives in a block of its own: leaving the block is what releases the clock, while the
        // module is still loaded.
        hosting::ModuleClock clock;
        ASSERT_TRUE(clock.drive(module, error)) << error;
        EXPECT_TRUE(clock.driving());
        // Set through the class and not through the object, so the reading is shared state. The
        // offset of 123 shows that the module sees the value set here and not merely the start
        // value.
        hosting::ModuleClock::set(hosting::kDrivenClockStart + 123);
        EXPECT_EQ(steadyNow(), hosting::kDrivenClockStart + 123);
        for (int id : {CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW, CLOCK_BOOTTIME})
            EXPECT_EQ(clockGettime(id), hosting::kDrivenClockStart + 123) << id;
        // The wall clock is the system's own, seconds since 1970.
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        // The seconds from the host's reading drop their fraction and a little time passes between
        // the two calls, hence the wide tolerance of 5 s.
        EXPECT_NEAR(double(clockGettime(CLOCK_REALTIME)) * 1e-9, double(wall.tv_sec), 5.0);
        // The host's own clock is untouched.
        EXPECT_GE(std::chrono::steady_clock::now().time_since_epoch().count(), realStart);
    }
    // The same function pointers are called again, now outside the block, to show that both routes
    // lead back to the system's clock.
    EXPECT_GE(steadyNow(), realStart);
    EXPECT_GE(clockGettime(CLOCK_MONOTONIC), realStart);
    // An upper bound as well: a reading that had stayed far ahead of real time would pass the
    // check above but not this one.
    EXPECT_LT(clockGettime(CLOCK_MONOTONIC) - realStart, int64_t(60) * 1000000000);
    // An open with RTLD_NOLOAD still adds a reference to the library, and this gives it back.
    dlclose(handle);
}

// --- contact sheet and font -----------------------------------------------------

TEST(SheetLayout, TilesDoNotOverlapAndStayOnTheSheet) {
    struct Case {
        int count, width, height, columns, wantColumns, wantRows;
    };
    // 24 tiles in 5 columns need 5 rows, the last holding 4. Three tiles with 6 columns allowed
    // give a sheet only 3 wide, with no empty columns.
    for (const Case& c : {Case{24, 160, 120, 6, 6, 4}, Case{24, 320, 320, 5, 5, 5}, Case{3, 50, 80, 6, 3, 1}}) {
        const SheetLayout s = layoutSheet(c.count, c.width, c.height, c.columns);
        EXPECT_EQ(s.columns, c.wantColumns);
        EXPECT_EQ(s.rows, c.wantRows);
        ASSERT_EQ(s.tiles.size(), size_t(c.count));
        for (size_t i = 0; i < s.tiles.size(); ++i) {
            const TilePlace& a = s.tiles[i];
            // The picture begins right below its label, so label and picture form one block, which
            // the overlap check below treats as a single box.
            EXPECT_EQ(a.pictureY, a.labelY + s.labelHeight);
            EXPECT_LE(a.pictureX + c.width, s.width);
            EXPECT_LE(a.pictureY + c.height, s.height);
            for (size_t j = i + 1; j < s.tiles.size(); ++j) {
                const TilePlace& b = s.tiles[j];
                // Two boxes are apart when one ends at or before the start of the other, sideways
                // or up and down. Each box runs from the top of the label to the bottom of the
                // picture, so a label covering a neighbour's picture is caught too; touching edges
                // are allowed.
                const bool apart = a.labelX + c.width <= b.labelX || b.labelX + c.width <= a.labelX ||
                                   a.pictureY + c.height <= b.labelY || b.pictureY + c.height <= a.labelY;
                EXPECT_TRUE(apart) << i << " and " << j;
            }
        }
    }
}

TEST(BitmapFont, DrawsEveryPrintableCharacterInsideItsCell) {
    // Runs from '!' to '~'. The space, 32, is left out because it has nothing to draw and would
    // fail the check for lit pixels.
    for (char c = 33; c < 127; ++c) {
        Image cell(kCellWidth, kCellHeight);
        const uint8_t white[4] = {255, 255, 255, 255};
        drawText(cell, 0, 0, std::string(1, c), 1, white);
        int lit = 0;
        for (int y = 0; y < kCellHeight; ++y)
            for (int x = 0; x < kCellWidth; ++x)
                if (cell.pixel(x, y)[3]) {
                    // A pixel counts as drawn when its alpha is not 0, which relies on a new image
                    // starting out fully transparent.
                    ++lit;
                    EXPECT_LT(x, kGlyphWidth) << c;
                    EXPECT_LT(y, kGlyphHeight) << c;
                }
        EXPECT_GT(lit, 0) << "glyph '" << c << "' is empty";
    }
    // The last character's gap is not part of the width: ten cells less one column, and only then
    // times the scale of 2.
    EXPECT_EQ(textWidth("Disco Ball", 2), (10 * kCellWidth - 1) * 2);
    const std::string cut = fitText("Venetian Blinds", 1, 60);
    EXPECT_LE(textWidth(cut, 1), 60);
    // The two dots have to fit within the 60 pixels as well, so they replace characters and are
    // not added after the cut.
    EXPECT_EQ(cut.substr(cut.size() - 2), "..");
    EXPECT_EQ(fitText("Sunset", 1, 60), "Sunset");
}

// dlopen searches the library path for a name without a slash and does not look in the current
// directory, so a bare "VandoLumivex.so" has to gain its directory first. A leading "./" is
// dropped, but "../" stays as written, since folding it as text could point elsewhere when the
// directory is a symbolic link.
TEST(CommandLine, PluginNamesBecomeAbsoluteForTheLoader) {
    const std::pair<const char*, const char*> cases[] = {
        {"VandoLumivex.so", "/work/build/VandoLumivex.so"},
        {"./VandoLumivex.so", "/work/build/VandoLumivex.so"},
        {"lib/x.so", "/work/build/lib/x.so"},
        {"../x.so", "/work/build/../x.so"},
        {"/opt/x.so", "/opt/x.so"},
    };
    for (const auto& c : cases) EXPECT_EQ(absoluteFrom("/work/build", c.first), c.second) << c.first;
    // The root already ends in a slash, and a second one must not appear.
    EXPECT_EQ(absoluteFrom("/", "x.so"), "/x.so");
}

// --- clips -------------------------------------------------------------------------------

Options parsed(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns Options. A failed parse marks the test as failed and the plan is still
    // made from what was read.
    EXPECT_TRUE(parseArguments(args, o, error)) << error;
    return o;
}

TEST(ClipPlan, RatesAndTotals) {
    media::VideoFacts clip;  // 3 s at 30 fps, the container counts 90 frames
    clip.frameRate = AVRational{30, 1};
    clip.frames = 90;
    clip.duration = 3.0;
    media::VideoFacts uncounted = clip;  // a container without a count
    // Without a count the total has to come from the length: 3 s x 30 fps = 90, the same as the
    // counted clip.
    uncounted.frames = 0;

    struct Case {
        const char* what;
        ClipPlan plan;
        const char* rate;
        long total;
    };
    // Totals round up and are at least 1: 1.01 s x 30 = 30.3 gives 31, and 0.01 s x 25 = 0.25
    // gives 1. A clip keeps its length when --fps changes, so 3 s at 10 fps is 30 frames. A
    // sequence keeps its pictures instead: 60 files stay 60 frames at 25 or 30 fps, and only
    // --duration cuts them. A lone picture lasts 5 s by default, 125 frames at 25.
    const Case cases[] = {
        {"picture, defaults", planPictureClip(parsed({"a.png", "b.mp4"})), "25", 125},
        {"picture, 2 s at 12", planPictureClip(parsed({"a.png", "b.mp4", "--fps", "12", "--duration", "2"})), "12",
         24},
        {"picture, 0.01 s", planPictureClip(parsed({"a.png", "b.mp4", "--duration", "0.01"})), "25", 1},
        {"clip", planDecodedClip(parsed({"c.mp4", "b.mp4"}), clip, 0), "30/1", 90},
        {"clip without a count", planDecodedClip(parsed({"c.mp4", "b.mp4"}), uncounted, 0), "30/1", 90},
        {"clip cut at 1.01 s", planDecodedClip(parsed({"c.mp4", "b.mp4", "--duration", "1.01"}), clip, 0), "30/1",
         31},
        {"clip at --fps 29.97", planDecodedClip(parsed({"c.mp4", "b.mp4", "--fps", "29.97"}), clip, 0), "30000/1001",
         90},
        {"clip at --fps 10", planDecodedClip(parsed({"c.mp4", "b.mp4", "--fps", "10"}), clip, 0), "10", 30},
        {"sequence at --fps 30", planDecodedClip(parsed({"f/%04d.png", "b.mp4", "--fps", "30"}), {}, 60), "30", 60},
        {"sequence cut at 1 s",
         planDecodedClip(parsed({"f/%04d.png", "b.mp4", "--fps", "30", "--duration", "1"}), {}, 60), "30", 30},
        {"sequence at 25", planDecodedClip(parsed({"f/%04d.png", "b.mp4"}), {}, 60), "25", 60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plan.rate, c.rate) << c.what;
        EXPECT_EQ(c.plan.total, c.total) << c.what;
    }
}

// --- notes on settings ------------------------------------------------------------------------

TEST(SettingNotes, CustomColoursWhileColorsShowsTheLook) {
    const ParamCatalog c = testCatalog();
    struct Case {
        std::vector<std::string> typed;
        size_t notes;
    };
    // Counted per parameter as typed, not per value resolved: "Key Color=1,0,0" sets three values
    // but earns one note, while naming the green part separately adds a second.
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
        // All texts go into the same vector in the order typed, so it holds the repeated settings
        // too and the last one for "Colors" decides.
        for (const std::string& t : k.typed) ASSERT_TRUE(resolveSetting(c, t, resolved, error)) << t << ": " << error;
        const std::vector<std::string> notes = settingNotes(c, k.typed, resolved);
        // The label falls back to an empty text because the last row has no typed[0] to print.
        EXPECT_EQ(notes.size(), k.notes) << (k.typed.empty() ? "" : k.typed[0]);
        for (const std::string& n : notes)
            EXPECT_NE(n.find("while \"Colors\" is \"Look\"; add --set \"Colors=Custom\""), std::string::npos) << n;
    }
}

}  // namespace
