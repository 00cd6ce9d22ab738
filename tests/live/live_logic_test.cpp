// lumivex-live's logic without a window: the command line, the panel
// built from a module's parameter information, the values behind the
// controls, beat and tap tempo, presets, the recording's pace, the layout
// and the names of what the keys save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <tuple>
#include <cstdlib>
#include <fstream>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "host/ffgl_types.h"
#include "lumivex_live/beat_clock.h"
#include "lumivex_live/control_steps.h"
#include "lumivex_live/control_values.h"
#include "lumivex_live/frame_stats.h"
#include "lumivex_live/input_kind.h"
#include "lumivex_live/input_view.h"
#include "lumivex_live/key_map.h"
#include "lumivex_live/live_options.h"
#include "lumivex_live/osc_commands.h"
#include "lumivex_live/osc_senders.h"
#include "lumivex_live/output_checks.h"
#include "lumivex_live/output_names.h"
#include "lumivex_live/panel_model.h"
#include "lumivex_live/periodic_sync.h"
#include "lumivex_live/picture_writer.h"
#include "lumivex_live/presets.h"
#include "lumivex_live/record_pacer.h"
#include "lumivex_live/status_log.h"
#include "lumivex_live/tap_tempo.h"
#include "lumivex_live/view_layout.h"
#include "media/image_io.h"

using namespace media;
using namespace hosting;
using namespace live;
using nlohmann::json;

namespace {

// Fills in what a panel needs to know about one parameter. It leaves index, elements and
// defaultText as ParamInfo makes them, so whoever adds the result to a catalog has to set index to
// the parameter's position there, as everyKind() does in its last loop.
ParamInfo param(const std::string& name, unsigned type, const std::string& group = "", float min = 0.0f,
                float max = 1.0f, float value = 0.0f) {
    ParamInfo p;
    p.name = name;
    p.type = type;
    p.group = group;
    p.min = min;
    p.max = max;
    p.defaultValue = value;
    return p;
}

// A module's parameters of every kind a panel knows.
ParamCatalog everyKind() {
    // The tests below address these entries by position (0 is Mix, 3 to 5 are Tint, 8 is Caption,
    // 11 to 13 are Glow, 16 is Angle), so an entry put in the middle shifts every number after it.
    // New kinds belong at the end, and the expected panel and presets then have to follow.
    ParamCatalog c = {
        param("Mix", FF_TYPE_STANDARD, "", 0.0f, 1.0f, 0.5f),
        param("Mode", FF_TYPE_OPTION, "Main"),
        param("Flash", FF_TYPE_BOOLEAN, "Main"),
        param("Tint", FF_TYPE_RED, "Main", 0.0f, 2.0f, 1.0f),
        param("Tint_green", FF_TYPE_GREEN, "Main"),
        param("Tint_blue", FF_TYPE_BLUE, "Main"),
        param("Lone Green", FF_TYPE_GREEN, "Main"),
        param("Kick", FF_TYPE_EVENT, "Main"),
        param("Caption", FF_TYPE_TEXT, "More"),
        param("Mask", FF_TYPE_FILE, "More"),
        param("Steps", FF_TYPE_INTEGER, "More", 1.0f, 8.0f, 4.0f),
        param("Glow", FF_TYPE_HUE, "More"),
        param("Glow_saturation", FF_TYPE_SATURATION, "More"),
        param("Glow_brightness", FF_TYPE_BRIGHTNESS, "More"),
        param("Data", FF_TYPE_BUFFER, "More"),
        param("Secret", FF_TYPE_STANDARD, "More"),
        param("Angle", FF_TYPE_STANDARD, "Main", -180.0f, 180.0f),
    };
    // Each element's value equals its position in this list, so position and value cannot be told
    // apart here. LooksWheelDefaultsAndUnits adds a second list with values 0, 0.5 and 1 where
    // that difference matters.
    c[1].elements = {{"Soft", 0.0f}, {"Hard", 1.0f}, {"Wild", 2.0f}};
    c[8].defaultText = "hello";
    // Settings and panel controls refer to a parameter by its index, and the tests look it up
    // again with c[s.index]. That works only while index and position agree.
    for (unsigned i = 0; i < c.size(); ++i) c[i].index = i;
    return c;
}

// One LiveOptions is passed to every call in turn. An empty input after the empty command line,
// straight after a call that read "-odd.png", therefore also checks that parsing starts from the
// defaults and does not add to what an earlier call left.
TEST(LiveArguments, ReadWhatTheUserAskedFor) {
    LiveOptions o;
    std::string error;
    // Both spellings of an option are covered: the value as the next argument, and after an equals
    // sign. In "--set=Look=Neon Pink" only the first equals sign splits option from value, so the
    // setting that arrives is "Look=Neon Pink", with its own sign and its space kept.
    ASSERT_TRUE(parseLiveArguments({"clip.mp4", "--set", "Amount=0.5", "--set=Look=Neon Pink", "--size", "800x600",
                                    "--bpm", "128", "--frames", "10", "--screenshot", "w.png", "--show-input",
                                    "--plugin", "fx.so", "--preset", "Warm"},
                                   o, error))
        << error;
    EXPECT_EQ(o.input, "clip.mp4");
    EXPECT_EQ(o.settings, (std::vector<std::string>{"Amount=0.5", "Look=Neon Pink"}));
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.bpm, 128.0);
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.screenshot, "w.png");
    EXPECT_TRUE(o.showInput);
    EXPECT_EQ(o.plugin, "fx.so");
    EXPECT_EQ(o.preset, "Warm");

    // A camera: its format and options become ffmpeg's, the device is the input.
    ASSERT_TRUE(parseLiveArguments({"--input-format", "v4l2", "--input-options", "video_size=640x480,framerate=30",
                                    "/dev/video0"},
                                   o, error))
        << error;
    EXPECT_EQ(o.source.format, "v4l2");
    // The option string is split at the commas and each piece at its equals sign. The pairs stay
    // in the order typed, because they are compared as a vector and not as a map.
    EXPECT_EQ(o.source.options, (std::vector<std::pair<std::string, std::string>>{{"video_size", "640x480"},
                                                                                   {"framerate", "30"}}));
    EXPECT_EQ(o.input, "/dev/video0");
    // After "--" nothing is read as an option, which is the way to open a file whose name begins
    // with a dash.
    ASSERT_TRUE(parseLiveArguments({"--", "-odd.png"}, o, error));
    EXPECT_EQ(o.input, "-odd.png");
    ASSERT_TRUE(parseLiveArguments({}, o, error));  // an empty window to drop files onto
    EXPECT_TRUE(o.input.empty());
    EXPECT_EQ(o.oscPort, 0);  // OSC is off unless asked for, and then this machine's only
    EXPECT_EQ(o.oscAllow, std::vector<std::string>{"127.0.0.1"});
    ASSERT_TRUE(parseLiveArguments({"a.png", "--record-size", "1280x720", "--output-monitor", "2", "--osc-port",
                                    "9000", "--osc-allow", "10.0.0.5,10.0.0.6"},
                                   o, error))
        << error;
    EXPECT_EQ(o.recordWidth, 1280);
    EXPECT_EQ(o.recordHeight, 720);
    EXPECT_TRUE(o.outputWindow);  // a monitor asks for the output window
    EXPECT_EQ(o.outputMonitor, 2);
    EXPECT_EQ(o.oscPort, 9000);
    EXPECT_EQ(o.oscAllow, (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));

    // Each command line goes with a piece of the message it must give. Checking the words as well
    // as the refusal shows that it was refused for the intended reason: "--frames 2.5" must fail
    // over its own value, not over something else in the line. The last entry writes "look =3", so
    // the clash with --look has to be found whatever the case and the space before the sign.
    const std::pair<std::vector<std::string>, const char*> mistakes[] = {
        {{"a.png", "b.png"}, "one input at a time"},
        {{"a.png", "--frames", "0"}, "--frames 0"},
        {{"a.png", "--frames", "2.5"}, "--frames 2.5"},
        {{"a.png", "--screenshot", "w.png"}, "--screenshot needs --frames"},
        {{"a.png", "--frames", "2", "--screenshot", "w.jpg"}, "written as PNG"},
        {{"a.png", "--size", "100x100"}, "--size 100x100"},
        {{"a.png", "--bpm", "900"}, "--bpm 900"},
        {{"a.png", "--set"}, "--set needs a value"},
        {{"a.png", "--sett", "x"}, "unknown option --sett"},
        {{"--input-format", "v4l2"}, "needs an input"},
        {{"a.png", "--input-options", "video_size=1x1"}, "go with --input-format"},
        // Option names are ffmpeg's plain names, never a flag of their own.
        {{"/dev/video0", "--input-format", "v4l2", "--input-options", "-i=x"}, "\"-i=x\" is not name=value"},
        {{"/dev/video0", "--input-format", "v4l2", "--input-options", "size"}, "\"size\" is not name=value"},
        {{"/dev/video0", "--input-format", "v4l2", "--input-options", "a=1,,b=2"}, "\"\" is not name=value"},
        {{"a.png", "--window-shot", "w.png"}, "--window-shot needs --frames"},
        {{"a.png", "--frames", "2", "--output-shot", "o.png"}, "--output-shot needs --output-window"},
        {{"a.png", "--record-size", "641x480"}, "even sides"},
        {{"a.png", "--record-size", "8x8"}, "--record-size 8x8"},
        {{"a.png", "--osc-port", "80"}, "--osc-port 80"},
        {{"a.png", "--output-monitor", "0"}, "--output-monitor 0"},
        {{"a.png", "--size", "320x240"}, "from 640x360"},
        {{"a.png", "--look", "Neon Pink", "--set", "Look=Golden Hour"}, "both set the look"},
        {{"a.png", "--set", "look =3", "--look", "2"}, "both set the look"},
    };
    for (const auto& m : mistakes) {
        // Emptied before each call, so that a message left by the entry before cannot satisfy the
        // search below.
        error.clear();
        EXPECT_FALSE(parseLiveArguments(m.first, o, error)) << m.second;
        EXPECT_NE(error.find(m.second), std::string::npos) << error;
    }
}

TEST(LiveInputs, KindsByNameAndFormat) {
    // The ending is compared without regard to case (b.JPEG), and a number pattern such as %04d
    // decides before the ending does: e/%04d.png is a sequence although it ends like a picture.
    const std::pair<const char*, InputKind> cases[] = {
        {"a.png", InputKind::Picture},       {"b.JPEG", InputKind::Picture}, {"c.mp4", InputKind::Clip},
        {"d.webm", InputKind::Clip},         {"e/%04d.png", InputKind::Sequence},
        {"VandoLumivex.so", InputKind::Module}, {"/x/fx.dll", InputKind::Module},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyInput(c.first, InputFormat()), c.second) << c.first;
    // With a format given the input is a stream; this device name has no ending that could tell
    // its kind.
    EXPECT_EQ(classifyInput("/dev/video0", InputFormat{"v4l2", {}}), InputKind::Stream);
    EXPECT_EQ(inputLabel("/data/clips/take 1.mp4"), "take 1.mp4");
    int w = 0, h = 0;
    // A side over the limit scales the whole picture down with its aspect kept: 4000 x 3000 is
    // 4:3, and a height of 1440 belongs to a width of 1920. The 640 x 480 picture below is under
    // the limit and keeps its size.
    workingSize(4000, 3000, w, h);
    EXPECT_EQ(w, kMaxInputSide);
    EXPECT_EQ(h, 1440);
    workingSize(640, 480, w, h);
    EXPECT_EQ(w, 640);
}

// What the window says about its input in each state, and the clock a
// live source lives by.
TEST(LiveInputs, WhatTheWindowSaysInEachState) {
    using Phase = LiveSourceState::Phase;
    // A snapshot of an open input in its plain playing state; each case below changes only what
    // makes it different. The clock stands at 112 and the input was opened at 100, which is where
    // the "12 s" in the expected texts comes from.
    auto input = [](bool live, bool hasPicture) {
        InputSnapshot s;
        s.open = true;
        s.live = live;
        s.hasPicture = hasPicture;
        s.label = live ? "mpegts: udp://127.0.0.1:5000" : "clip.mp4";
        s.width = 640;
        s.height = 360;
        s.ownSize = "640x360";
        s.now = 112.0;
        s.openedAt = 100.0;
        s.source.phase = Phase::Playing;
        return s;
    };
    struct Case {
        const char* name;
        InputSnapshot in;
        const char *panel, *centre, *frozen;
        bool problem;
    };
    InputSnapshot none;
    InputSnapshot waiting = input(true, false);
    waiting.source.phase = Phase::Opening;
    InputSnapshot refused = input(true, false);
    // The 114.0 is the time of the next attempt on the same clock as now: 114 - 112 gives "trying
    // again in 2 s". The reason is shown as it stands, between the waiting time and the countdown.
    refused.source = {Phase::Pausing, 3, "tcp://127.0.0.1:5000: Connection refused", 114.0, 0};
    // A picture is there but the signal is not, and that pair is what moves the message from the
    // centre of the window to the frozen mark. The time is counted from lostSince, 112 - 100 = 12
    // s.
    InputSnapshot lost = input(true, true);
    lost.lostSince = 100.0;
    lost.source.phase = Phase::Opening;
    // Lost, with an attempt that was refused as well: the frozen line then gives the countdown
    // instead of "reopening it", and leaves the reason for the refusal out.
    InputSnapshot lostRefused = lost;
    lostRefused.source = refused.source;
    // ownSize is the size of the clip itself, while width and height are the size it is read at.
    // The panel adds "read at" because the two differ here; in the plain playing case both are
    // 640x360 and it is left out.
    InputSnapshot large = input(false, true);
    large.ownSize = "3840x2160";
    large.width = 1920;
    large.height = 1080;
    large.rate = "25 fps";
    InputSnapshot broken = input(false, false);
    broken.failed = true;
    // A still picture whose size is known before its pixels are. A set pictureSize makes the
    // centre text say what is loading and how large it is, where a clip would be waiting for its
    // first frame.
    InputSnapshot picture = input(false, false);
    picture.pictureSize = "12000x12000";
    const Case cases[] = {
        {"nothing", none, "no input: drop a picture or clip here", "Drop a picture or clip onto the window", "", false},
        // A stream not sent yet: the time waited, in the window at once.
        {"waiting", waiting, "waiting for mpegts: udp://127.0.0.1:5000 (12 s)",
         "Waiting for mpegts: udp://127.0.0.1:5000 (12 s)", "", false},
        {"refused", refused, "waiting for mpegts: udp://127.0.0.1:5000 (12 s)",
         "Waiting for mpegts: udp://127.0.0.1:5000 (12 s): tcp://127.0.0.1:5000: Connection refused; trying again in 2 s",
         "", true},
        // A stream gone: the panel says since when, the picture is marked
        // as frozen (in the control window only: frozen is the HUD's).
        {"lost", lost, "no signal for 12 s: mpegts: udp://127.0.0.1:5000", "",
         "FROZEN: no signal from mpegts: udp://127.0.0.1:5000 since 12 s (reopening it; key I: at once)", true},
        {"lost, refused", lostRefused, "no signal for 12 s: mpegts: udp://127.0.0.1:5000", "",
         "FROZEN: no signal from mpegts: udp://127.0.0.1:5000 since 12 s (trying again in 2 s; key I: at once)", true},
        {"playing", input(true, true), "mpegts: udp://127.0.0.1:5000  640x360", "", "", false},
        // Its own size, not the size it is read at.
        {"large clip", large, "clip.mp4  3840x2160 (read at 1920x1080)  25 fps", "", "", false},
        {"damaged", broken, "no input (clip.mp4 could not be read)",
         "clip.mp4 could not be read: drop a picture or clip onto the window", "", true},
        {"clip starting", input(false, false), "loading clip.mp4 ...", "Waiting for the first frame of clip.mp4", "",
         false},
        {"picture loading", picture, "loading clip.mp4 ...", "Loading clip.mp4 (12000x12000) ...", "", false},
    };
    // All four outputs are compared for every state, the empty ones too, so a text that shows up
    // in the wrong place fails just as a missing one does.
    for (const Case& c : cases) {
        const InputView v = viewInput(c.in);
        EXPECT_EQ(v.panel, c.panel) << c.name;
        EXPECT_EQ(v.centre, c.centre) << c.name;
        EXPECT_EQ(v.frozen, c.frozen) << c.name;
        EXPECT_EQ(v.panelProblem, c.problem) << c.name;
    }

    // Lost after thirty frames' time, one second at least, ten at most.
    const std::pair<double, double> limits[] = {{30.0, 1.0}, {60.0, 1.0}, {25.0, 1.2}, {5.0, 6.0},
                                                {1.0, 10.0}, {0.0, 2.0},  {-1.0, 2.0}};
    // Thirty frames at 25 fps last 1.2 s and at 5 fps 6 s. At 60 fps they last 0.5 s, which is
    // raised to 1; at 1 fps they last 30 s, which is cut to 10. A rate of 0 or below gives nothing
    // to divide by, and the limit is then 2 s.
    for (const auto& [fps, seconds] : limits) EXPECT_DOUBLE_EQ(silenceLimit(fps), seconds) << fps;
    // Reopened at once after playing, then after a pause growing to 2 s.
    const std::pair<int, double> pauses[] = {{0, 0.0}, {1, 0.25}, {2, 0.5}, {3, 1.0}, {4, 2.0}, {40, 2.0}};
    // From the first failed attempt the pause doubles: 0.25, 0.5, 1, 2. Attempt 40 checks that it
    // stays at 2 s after many failures instead of growing on.
    for (const auto& [attempt, seconds] : pauses) EXPECT_DOUBLE_EQ(reconnectDelay(attempt), seconds) << attempt;
    // Times are cut, not rounded: 12.9 becomes "12 s". From an hour on the seconds are dropped, so
    // 3725 s, which is 1 h 2 min 5 s, reads "1 h 02 min".
    const std::pair<double, const char*> durations[] = {{0.4, "0 s"}, {12.9, "12 s"}, {125, "2 min 05 s"},
                                                        {3725, "1 h 02 min"}};
    for (const auto& [seconds, text] : durations) EXPECT_EQ(durationText(seconds), text);
}

TEST(LivePanel, ControlsFromTheParameterInformation) {
    const ParamCatalog catalog = everyKind();
    // One face for each parameter, matched by position. A face left as it is made shows the
    // parameter under its own name, as the expected labels of the others check.
    std::vector<ParamFace> faces(catalog.size());
    faces[15].visible = false;          // "Secret"
    faces[16].displayName = "Turn";  // "Angle", renamed by the instance
    const std::vector<PanelSection> panel = buildPanel(catalog, faces);

    // Stops the test when the number is wrong, since the sections are indexed right after. The
    // sections follow the order in which the catalog first names each group; "Angle" comes last in
    // the catalog and still joins "Main", at its end.
    ASSERT_EQ(panel.size(), 3u);
    EXPECT_EQ(panel[0].title, "");  // ungrouped first
    EXPECT_EQ(panel[1].title, "Main");
    EXPECT_EQ(panel[2].title, "More");
    struct Expected {
        ControlKind kind;
        unsigned index;
        const char* label;
    };
    // The gaps in the index column are part of the check. Tint takes 4 and 5 with it, so the next
    // control is 6; Glow takes 12 and 13, so the next is 14; the hidden parameter 15 has no
    // control at all. "Lone Green" follows a complete colour and has no red of its own, so it
    // remains a slider.
    const std::vector<std::vector<Expected>> expected = {
        {{ControlKind::Slider, 0, "Mix"}},
        {{ControlKind::Option, 1, "Mode"},
         {ControlKind::Toggle, 2, "Flash"},
         {ControlKind::Color, 3, "Tint"},  // red, green and blue together
         {ControlKind::Slider, 6, "Lone Green"},
         {ControlKind::Event, 7, "Kick"},
         {ControlKind::Slider, 16, "Turn"}},
        {{ControlKind::Text, 8, "Caption"},
         {ControlKind::File, 9, "Mask"},
         {ControlKind::IntegerSlider, 10, "Steps"},
         {ControlKind::Color, 11, "Glow"},
         {ControlKind::Unsupported, 14, "Data"}},
    };
    for (size_t s = 0; s < expected.size(); ++s) {
        ASSERT_EQ(panel[s].controls.size(), expected[s].size()) << panel[s].title;
        for (size_t i = 0; i < expected[s].size(); ++i) {
            const PanelControl& c = panel[s].controls[i];
            EXPECT_EQ(c.kind, expected[s][i].kind) << expected[s][i].label;
            EXPECT_EQ(c.index, expected[s][i].index) << expected[s][i].label;
            EXPECT_EQ(c.label, expected[s][i].label);
        }
    }
    // The two colour controls, by their place inside their section: Tint is the third control of
    // "Main" and made of red, green and blue; Glow is the fourth of "More" and made of hue,
    // saturation and brightness.
    EXPECT_FALSE(panel[1].controls[2].hsv);
    EXPECT_TRUE(panel[2].controls[3].hsv);
}

TEST(LivePanel, ValuesBetweenControlsAndTheModule) {
    const ParamCatalog catalog = everyKind();
    const ParamInfo& tint = catalog[3];  // 0 .. 2
    // A value's place in its range, from 0 to 1: 1 in 0 .. 2 is 0.5. A value of 5 would be 2.5 and
    // is held at 1, so a module that reports more than its range cannot push a control past its
    // end.
    EXPECT_FLOAT_EQ(toUnit(tint, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(toUnit(tint, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(fromUnit(tint, 0.25f), 0.5f);
    const ParamInfo& angle = catalog[16];
    // There and back on a range that does not start at 0: 45 in -180 .. 180 is 225 / 360 = 0.625,
    // and 0.625 gives 45 again. Dividing by the maximum alone would pass for Tint and fail here.
    EXPECT_FLOAT_EQ(fromUnit(angle, toUnit(angle, 45.0f)), 45.0f);
    // The element nearest to the value is chosen, so 1.2 finds "Hard" at 1 and 7 finds the last
    // one. Mix has no elements, and -1 says so; a caller has to test for it before using the
    // result as a position.
    EXPECT_EQ(optionIndex(catalog[1], 1.2f), 1);
    EXPECT_EQ(optionIndex(catalog[1], 7.0f), 2);
    EXPECT_EQ(optionIndex(catalog[0], 0.0f), -1);
    // The percent sign is doubled because a printf-style format turns two into one again; passed
    // on as it is, "% o" would be read as a conversion.
    EXPECT_EQ(literalFormat("50% off"), "50%% off");

    // Numbers and texts are two lists that both run parallel to the catalog, so a parameter's
    // index finds its value in either.
    ParamValues values = defaultValues(catalog);
    EXPECT_EQ(values.numbers[10], 4.0f);
    EXPECT_EQ(values.texts[8], "hello");
    ParamSetting caption;
    caption.index = 8;
    caption.isText = true;
    caption.text = "bye";
    applySetting(values, caption);
    EXPECT_EQ(values.texts[8], "bye");
}

TEST(LiveBeat, BarPhaseRunsOnAndTempoChangesKeepIt) {
    // Phases here are shares of a bar, not of a beat: 0.5 s of a 2 s bar is 0.25, and 2.5 s is
    // 1.25 bars, of which only the 0.25 is kept.
    BeatClock beat(120.0);  // a bar of four beats every 2 s
    EXPECT_NEAR(beat.barPhase(0.5), 0.25, 1e-9);
    EXPECT_NEAR(beat.barPhase(2.5), 0.25, 1e-9);
    // The change takes the phase reached at that moment as its new starting point. One second
    // later it is 0.5 + 1/4 = 0.75. If the new tempo were applied from time 0 instead, the phase
    // at 1.0 would jump from 0.5 to 0.25.
    beat.setBpm(60.0, 1.0);  // at phase 0.5: from there a bar takes 4 s
    EXPECT_NEAR(beat.barPhase(1.0), 0.5, 1e-9);
    EXPECT_NEAR(beat.barPhase(2.0), 0.75, 1e-9);
    beat.setBpm(1000.0, 2.0);
    EXPECT_EQ(beat.bpm(), kMaxBpm);
    // Sets time, phase and tempo at once: at 10.0 the bar stands at 0.25, and at 120 bpm half a
    // second is another quarter, which gives 0.5 at 10.5 and 0 at 9.5.
    beat.align(10.0, 0.25, 120.0);
    EXPECT_NEAR(beat.barPhase(10.5), 0.5, 1e-9);
    EXPECT_NEAR(beat.barPhase(9.5), 0.0, 1e-9);  // before the anchor too
}

TEST(LiveBeat, TapsGiveTheTempoAndTheBeatInTheBar) {
    TapTempo taps;
    taps.tap(10.0);
    EXPECT_FALSE(taps.hasTempo());
    EXPECT_EQ(taps.phaseAtLastTap(), 0.0);  // the first tap starts the bar
    // Together with the first tap these make six, half a second apart, which is 120 bpm. Counted
    // from 0 the sixth tap is number 5, and 5 mod 4 = 1 puts it on the second of the four beats,
    // at phase 0.25.
    for (int i = 1; i <= 5; ++i) taps.tap(10.0 + 0.5 * i);
    ASSERT_TRUE(taps.hasTempo());
    EXPECT_NEAR(taps.bpm(), 120.0, 1e-9);
    EXPECT_EQ(taps.phaseAtLastTap(), 0.25);  // the sixth tap: the bar's second beat
    // The extra 0.5 makes the first faster tap follow without a pause: the last one was at 12.5
    // and this series begins at 10 + 2.4 + 0.5 = 12.9, already 0.4 s later. After fifteen such
    // taps the result must be 60 / 0.4 = 150 with nothing of the old half seconds left in it.
    for (int i = 6; i <= 20; ++i) taps.tap(10.0 + 0.4 * i + 0.5);  // faster: the average follows
    EXPECT_NEAR(taps.bpm(), 150.0, 1e-6);
    // The last tap was at 18.5, so this gap is far too long to be a beat. The tempo is gone and
    // the tap counts as the first beat of a bar again.
    taps.tap(100.0);  // after a pause, a new series
    EXPECT_FALSE(taps.hasTempo());
    EXPECT_EQ(taps.phaseAtLastTap(), 0.0);
}

TEST(LivePresets, ValuesByNameAndBackThroughTheModuleChecks) {
    const ParamCatalog catalog = everyKind();
    // Every value changed here differs from its default. A value that the preset lost on the way
    // would therefore show up when the loaded values are compared with these.
    ParamValues values = defaultValues(catalog);
    values.numbers[1] = 2.0f;  // Wild
    values.numbers[2] = 1.0f;
    values.numbers[3] = 2.0f;
    values.numbers[4] = 0.5f;
    values.numbers[5] = 0.25f;
    values.numbers[16] = -90.0f;
    // Values are stored as a person would read them: an option by the name of its element, a
    // toggle as true or false, a colour as one list of three under the name of its first channel.
    const json saved = presetValues(catalog, values);
    EXPECT_EQ(saved["Mode"], "Wild");
    EXPECT_EQ(saved["Flash"], true);
    EXPECT_EQ(saved["Tint"], json::array({2.0, 0.5, 0.25}));
    EXPECT_EQ(saved["Caption"], "hello");
    EXPECT_FALSE(saved.contains("Tint_green"));  // inside the colour
    EXPECT_FALSE(saved.contains("Kick"));        // events are not values
    EXPECT_FALSE(saved.contains("Data"));

    std::vector<std::string> notes;
    ParamValues loaded = defaultValues(catalog);
    // Loading starts from the defaults and applies only what the preset gives. A note for any
    // parameter would mean that saving wrote something that loading does not accept.
    for (const ParamSetting& s : presetSettings(catalog, saved, notes)) applySetting(loaded, s);
    EXPECT_TRUE(notes.empty()) << notes.front();
    // The whole lists are compared, so this covers the parameters a preset leaves out as well:
    // Kick and Data have their defaults on both sides.
    EXPECT_EQ(loaded.numbers, values.numbers);
    EXPECT_EQ(loaded.texts, values.texts);

    // Whatever does not fit this module is named and skipped; the rest loads.
    const json foreign = {{"Mix", 0.25},          {"Brightness", 1},     {"Angle", 500},
                          {"Mode", "Gentle"},     {"Tint", {1, 2}},      {"Flash", "often"},
                          {"Kick", true},         {"Glow", {0.5, 1, 1}}, {"Steps", {{"x", 1}}}};
    // Notes are added to the list passed in, so it is emptied before the second preset is read.
    notes.clear();
    loaded = defaultValues(catalog);
    for (const ParamSetting& s : presetSettings(catalog, foreign, notes)) applySetting(loaded, s);
    EXPECT_FLOAT_EQ(loaded.numbers[0], 0.25f);
    // One list of three is spread over the slots 11, 12 and 13 again, here with hue 0.5 and
    // saturation and brightness 1.
    EXPECT_FLOAT_EQ(loaded.numbers[11], 0.5f);  // hue, saturation, brightness by their own names
    EXPECT_FLOAT_EQ(loaded.numbers[13], 1.0f);
    // A value outside the range is left out, not pulled to the nearest limit: 500 would otherwise
    // have become 180. The parameter keeps its default of 0.
    EXPECT_EQ(loaded.numbers[16], 0.0f);
    // Of the nine entries above only Mix and Glow fit, which leaves seven notes. Searching in the
    // joined text leaves their order open, while the comparison of the count catches a note too
    // many.
    const char* const skipped[] = {"unknown parameter \"Brightness\" skipped", "\"Angle\" = 500 is out of range",
                                   "no element \"Gentle\"", "\"Tint\" is a colour", "\"Flash\" is a toggle",
                                   "\"Kick\" is not kept", "\"Steps\": {\"x\":1} is not a value"};
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    EXPECT_EQ(notes.size(), std::size(skipped)) << all;
    for (const char* s : skipped) EXPECT_NE(all.find(s), std::string::npos) << s << "\n" << all;
}

TEST(LivePresets, TheFileKeepsPresetsByName) {
    // mkdtemp writes the name it chose over the six X, so this has to be an array of its own and
    // not a pointer to a literal.
    char pattern[] = "/tmp/lumivex-presets-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Neither "config" nor "lumivex-live" exists yet, which is what the two ways of saving below
    // differ on.
    const std::string dir = pattern, file = dir + "/config/lumivex-live/presets.json";
    std::string error;
    PresetBook book;
    ASSERT_TRUE(book.load(file, error)) << error;  // none yet: an empty book
    EXPECT_TRUE(book.names().empty());
    book.put("Warm", "Vando Lumivex", {{"Amount", 0.8}});
    book.put("Cold", "Vando Lumivex", {{"Amount", 0.2}});
    // A folder named with --presets is never made: a typing mistake is said.
    error.clear();
    // The second argument says whether missing folders may be made. Refusing must leave nothing
    // behind either, which the check for "config" after it looks at.
    EXPECT_FALSE(book.save(file, false, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(std::ifstream(dir + "/config").good());
    ASSERT_TRUE(book.save(file, true, error)) << error;  // the default's folders made on the way

    PresetBook again;
    // Read into a second book, so that what is compared comes from the file and not from memory.
    // The names come back sorted, although "Warm" was put in first.
    ASSERT_TRUE(again.load(file, error)) << error;
    EXPECT_EQ(again.names(), (std::vector<std::string>{"Cold", "Warm"}));
    // values() gives a null pointer for a name the book does not have, so it is tested before the
    // line below reads through it.
    ASSERT_NE(again.values("Warm"), nullptr);
    EXPECT_EQ((*again.values("Warm"))["Amount"], 0.8);
    EXPECT_EQ(again.values("Hot"), nullptr);

    // Saving never replaces: a taken name gets the first free number.
    EXPECT_EQ(freePresetName(again.names(), "Hot"), "Hot");
    EXPECT_EQ(freePresetName(again.names(), "Warm"), "Warm 2");
    // The numbers are tried from 2 upwards and the first gap is taken, so 3 is used although 4
    // exists.
    EXPECT_EQ(freePresetName({"Warm", "Warm 2", "Warm 4"}, "Warm"), "Warm 3");
    // Names as typed, without the spaces around them: "Warm   " is "Warm".
    for (const auto& [typed, name] : std::vector<std::pair<std::string, std::string>>{
             {"Warm   ", "Warm"}, {"  Deep Blue\t", "Deep Blue"}, {"   ", ""}, {"", ""}})
        EXPECT_EQ(trimmedPresetName(typed), name) << "\"" << typed << "\"";

    // A preset asked for needs its file; a folder is no file: one plain line each.
    error.clear();
    // The last argument says that the file must exist. Without it a missing file is no error, as
    // the very first load in this test shows.
    EXPECT_FALSE(again.load(dir + "/missing.json", error, true));
    EXPECT_EQ(error, dir + "/missing.json: file not found");
    error.clear();
    EXPECT_FALSE(again.load(dir, error));
    EXPECT_EQ(error, dir + ": is a folder, not a preset file");

    // Three ways to be wrong: no JSON at all, JSON that is a list and not an object, and an object
    // that holds something other than presets.
    for (const char* text : {"{ not json", "[1, 2]", "{\"looks\": {}}"}) {
        // The unnamed stream closes its file at the end of this statement. A named one still open
        // during the load could leave the text in its buffer, and an empty file would be read.
        std::ofstream(file) << text;
        error.clear();
        EXPECT_FALSE(again.load(file, error)) << text;
        EXPECT_NE(error.find("not a preset file"), std::string::npos) << error;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(LiveRecording, FramesKeepRealTimeWhateverTheDrawingRate) {
    RecordPacer pacer(25.0);
    // At 25 fps a frame lasts 0.04 s, and by time t there should be floor(25 t) + 1 frames; each
    // call returns what is still missing. At 0.2 that is 6, of which 2 are written, so 4 are due.
    // At 10.0 it is 251, and 251 - 6 gives 245.
    EXPECT_EQ(pacer.framesDue(0.0), 1);
    EXPECT_EQ(pacer.framesDue(0.01), 0);  // drawn faster than the clip's rate
    EXPECT_EQ(pacer.framesDue(0.04), 1);
    EXPECT_EQ(pacer.framesDue(0.2), 4);  // drawn slower: the frame is held
    EXPECT_EQ(pacer.written(), 6);
    EXPECT_EQ(pacer.framesDue(10.0), 245);
}

// A recording's data is put on the disk again and again while it is
// written, and never once its file is being closed.
TEST(LiveRecording, DataGoesToTheDiskUntilStopped) {
    // Atomic because the count goes up on another thread while this one sleeps and reads it. It is
    // declared before the PeriodicSync that refers to it, so it is also destroyed after it.
    std::atomic<int> syncs{0};
    PeriodicSync onDisk([&] { ++syncs; }, std::chrono::milliseconds(1));
    // Waits for three calls instead of a fixed time. A busy machine gets 10000 rounds of at least
    // a millisecond before the test gives up, and a fast one goes on at once.
    for (int waited = 0; syncs < 3 && waited < 10000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(syncs.load(), 3);
    onDisk.stop();
    // Taken only after stop() has returned: from then on the count must not move. The 20 ms that
    // follow are twenty of its periods, enough for a call that was still coming to show.
    const int atStop = syncs;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(syncs.load(), atStop);
}

TEST(LiveFigures, FramesPerSecondAndSmoothedGpuTime) {
    FrameStats stats;
    EXPECT_EQ(stats.fps(), 0.0);
    // 41 frames, but only 40 gaps of 0.1 s between them: 40 / 4.0 s is 10 fps. Counting the frames
    // instead of the gaps would give 10.25.
    for (int i = 0; i <= 40; ++i) stats.frameAt(i * 0.1);
    EXPECT_NEAR(stats.fps(), 10.0, 1e-9);
    // A negative time means that none has been measured yet, which keeps it apart from a real
    // figure near 0.
    EXPECT_LT(stats.gpuMilliseconds(), 0.0);
    stats.gpuTime(20.0);
    // The first measurement is taken as it is. Smoothing it up from an empty start would show too
    // small a time for a while. The hundred values of 10 that follow must then pull the figure
    // down to within 0.01 of them.
    EXPECT_EQ(stats.gpuMilliseconds(), 20.0);
    for (int i = 0; i < 100; ++i) stats.gpuTime(10.0);
    EXPECT_NEAR(stats.gpuMilliseconds(), 10.0, 0.01);
}

TEST(LiveLayout, TheEffectFitsBesideThePanelWithEvenSides) {
    struct Case {
        int windowWidth, windowHeight, panel, inputWidth, inputHeight;
        Rect expected;
    };
    // The first has 640 - 340 = 300 across, so a square of 300 starts at (400 - 300) / 2 = 50. In
    // the second 500 high allows 888.9 wide, cut to the even 888, and x is 340 + (960 - 888) / 2 =
    // 376. In the third 360 wide gives 360 x 222 / 333 = 240 high. The last has less than no room,
    // and gets a 2 x 2 area at the right edge: 300 - 2 = 298, (240 - 2) / 2 = 119.
    const Case cases[] = {
        {640, 400, 340, 512, 512, {340, 50, 300, 300}},     // square: bars above and below
        {1300, 500, 340, 1920, 1080, {376, 0, 888, 500}},   // wide: bars at the sides, even width
        {700, 400, 340, 333, 222, {340, 80, 360, 240}},     // small inputs grow to fit
        {641, 401, 0, 0, 0, {0, 0, 640, 400}},              // no input, no panel: all of it, even
        {300, 240, 340, 512, 512, {298, 119, 2, 2}},        // narrower than the panel: never nothing
    };
    for (const Case& c : cases) {
        const Rect r = effectArea(c.windowWidth, c.windowHeight, c.panel, c.inputWidth, c.inputHeight);
        EXPECT_EQ(r.x, c.expected.x) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(r.y, c.expected.y) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(r.width, c.expected.width) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(r.height, c.expected.height) << c.windowWidth << "x" << c.windowHeight;
    }
    int w = 0, h = 0;
    // Both results are what fits into 960 x 720 beside the panel. The square is stopped by the
    // height and grows to 720, while 16:9 is stopped by the width at 960, which makes it 540 high.
    // The panel's width is added on top.
    defaultWindowSize(512, 512, kPanelWidth, w, h);
    EXPECT_EQ(w, 720 + kPanelWidth);
    EXPECT_EQ(h, 720);
    defaultWindowSize(1920, 1080, kPanelWidth, w, h);
    EXPECT_EQ(w, 960 + kPanelWidth);
    EXPECT_EQ(h, 540);
}

TEST(LiveOutputs, NamesNeverTakeAnExistingFile) {
    std::vector<std::string> asked;
    // The last argument answers whether a name is free. Recording each question lets the test see
    // the names that were tried on the way and not just the one chosen.
    const std::string name = timestampedName("shots/", "png", std::time_t(1700000000), [&](const std::string& n) {
        asked.push_back(n);
        return asked.size() < 3;  // the first two are taken
    });
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(name, asked[2]);
    // The prefix ends before the day and the time, so the check does not depend on the time zone
    // of the machine it runs on.
    EXPECT_EQ(asked[0].rfind("shots/lumivex-live-20231", 0), 0u) << asked[0];
    // Takes off the four characters of ".png", so the number goes before the ending and the file
    // is still recognised as a picture. Counting starts at 2, since the name without a number is
    // the first.
    EXPECT_EQ(asked[1], asked[0].substr(0, asked[0].size() - 4) + "-2.png");
    EXPECT_EQ(name, asked[0].substr(0, asked[0].size() - 4) + "-3.png");
}

TEST(LiveKeys, EachKeyAsksForOneThing) {
    struct Case {
        int key, mods;
        Command command;
        // The look a key picks, counted from 0: key 1 is look 0 and key 0, after the 9, is look 9.
        // It is -1 for the other commands, for which the loop below does not compare it.
        int look;
    };
    const Case cases[] = {
        {GLFW_KEY_RIGHT, 0, Command::NextLook, -1},
        {GLFW_KEY_PAGE_DOWN, 0, Command::NextLook, -1},
        {GLFW_KEY_UP, 0, Command::PreviousLook, -1},
        {GLFW_KEY_PAGE_UP, 0, Command::PreviousLook, -1},
        {GLFW_KEY_1, 0, Command::Look, 0},
        {GLFW_KEY_KP_9, 0, Command::Look, 8},
        {GLFW_KEY_0, 0, Command::Look, 9},
        {GLFW_KEY_S, 0, Command::Screenshot, -1},
        {GLFW_KEY_S, GLFW_MOD_SHIFT, Command::WindowScreenshot, -1},
        {GLFW_KEY_SLASH, GLFW_MOD_SHIFT, Command::Help, -1},  // "?"
        {GLFW_KEY_F1, 0, Command::Help, -1},
        // Esc closes things and never quits; Q quits.
        {GLFW_KEY_ESCAPE, 0, Command::Cancel, -1},
        {GLFW_KEY_Q, 0, Command::Quit, -1},
        {GLFW_KEY_HOME, 0, Command::ResetAll, -1},
        {GLFW_KEY_H, 0, Command::HideOverlays, -1},
        {GLFW_KEY_O, 0, Command::ToggleOutput, -1},
        {GLFW_KEY_I, 0, Command::ReopenInput, -1},
        // Keys with Ctrl or Alt are the window system's.
        {GLFW_KEY_Q, GLFW_MOD_CONTROL, Command::None, -1},
        {GLFW_KEY_1, GLFW_MOD_ALT, Command::None, -1},
        {GLFW_KEY_Z, 0, Command::None, -1},
    };
    for (const Case& c : cases) {
        const KeyCommand k = commandForKey(c.key, c.mods);
        // Compared as int so that a failure prints two numbers that can be looked up.
        EXPECT_EQ(int(k.command), int(c.command)) << "key " << c.key << " mods " << c.mods;
        if (c.command == Command::Look) {
            EXPECT_EQ(k.look, c.look) << "key " << c.key;
        }
    }
    // The help names every key the table knows.
    const std::string help = keyHelpText();
    for (const char* keys : {"Right, Down, Page Down", "1 .. 9, 0", "Home", "Shift+S", "F1, ?", "Esc", "Q"})
        EXPECT_NE(help.find(keys), std::string::npos) << keys << "\n" << help;
}

TEST(LiveKeys, QuittingWhileRecordingTakesASecondPress) {
    QuitGuard idle;
    EXPECT_TRUE(idle.press(10.0, false));
    // A separate guard for each story, since a guard remembers its last press. Here the second
    // press comes 2 s later, inside the time allowed, and quits.
    QuitGuard recording;
    EXPECT_FALSE(recording.press(10.0, true));  // says what a second press does
    EXPECT_TRUE(recording.press(12.0, true));
    QuitGuard late;
    EXPECT_FALSE(late.press(10.0, true));
    // A press that comes too late counts as a new first one and starts the time again. That is why
    // the press one second after it quits, although it is even further from the press at 10.0.
    EXPECT_FALSE(late.press(10.0 + QuitGuard::kSeconds + 1.0, true));  // too late: asks again
    EXPECT_TRUE(late.press(10.0 + QuitGuard::kSeconds + 2.0, true));
}

TEST(LiveStatus, ErrorsStayUntilDismissedNotesFadeAndTheLogKeepsBoth) {
    StatusLog log;
    EXPECT_EQ(log.error(), nullptr);
    // Times are passed in, so the fading can be tested without waiting.
    log.add("saved a.png", false, 1.0);
    log.add("cannot load x.so", true, 2.0);
    log.add("cannot load x.so", true, 3.0);  // a repeat counts, it does not add a line
    log.add("saved b.png", false, 4.0);
    ASSERT_NE(log.error(), nullptr);
    // The repeat at 3.0 went into the entry of 2.0, which now counts 2. It remains the current
    // error although a note was added after it.
    EXPECT_EQ(log.error()->text, "cannot load x.so");
    EXPECT_EQ(log.error()->repeats, 2);
    // Notes are asked for at a given time: the one of 4.0 is there at 5.0 and gone a second after
    // its kNoteSeconds are over.
    ASSERT_NE(log.note(5.0), nullptr);
    EXPECT_EQ(log.note(5.0)->text, "saved b.png");
    EXPECT_EQ(log.note(4.0 + StatusLog::kNoteSeconds + 1.0), nullptr);
    // Errors stay however old, until dismissed.
    ASSERT_NE(log.error(), nullptr);
    log.add("no input", true, 5.0);
    EXPECT_EQ(log.pendingErrors(), 3);  // the repeat is an error too
    log.dismissErrors();
    EXPECT_EQ(log.error(), nullptr);
    // Dismissing only stops an error from being shown. The log still holds four entries: the two
    // saved files, the failed load with its repeat inside, and the missing input.
    EXPECT_EQ(log.entries().size(), 4u);
    // Ten more than the log holds. The numbers run from 0 to kKept + 9, so the last entry must
    // carry kKept + 9; the oldest are the ones dropped.
    for (int i = 0; i < int(StatusLog::kKept) + 10; ++i) log.add("note " + std::to_string(i), false, 6.0);
    EXPECT_EQ(log.entries().size(), StatusLog::kKept);
    EXPECT_EQ(log.entries().back().text, "note " + std::to_string(StatusLog::kKept + 9));
    // Each error counts once, repeats too, past what the log keeps.
    for (int i = 0; i < int(StatusLog::kKept) + 50; ++i) log.add("error " + std::to_string(i % 3), true, 7.0);
    log.add("error 2", true, 7.0);
    // The count of kKept + 50 in the loop and one more. It is kept apart from the entries:
    // counting those would stop at kKept.
    EXPECT_EQ(log.pendingErrors(), long(StatusLog::kKept) + 51);
    log.dismissErrors();
    EXPECT_EQ(log.pendingErrors(), 0);
    EXPECT_EQ(firstLine("ffmpeg failed\n  details"), "ffmpeg failed ...");
}

TEST(LiveSteps, LooksWheelDefaultsAndUnits) {
    ParamCatalog c = everyKind();
    EXPECT_EQ(lookParameter(c), 1);  // no "Look": the first option list
    // Found without regard to case, and preferred to "Mode" although that option list comes first.
    // param() leaves the index unset, so the next line gives it the position the entry just got.
    c.push_back(param("look", FF_TYPE_OPTION));
    c.back().index = unsigned(c.size() - 1);
    // The values are not the positions here. A step that returned 1 for the second element instead
    // of 0.5 would pass with "Mode" and fails with this list.
    c.back().elements = {{"A", 0.0f}, {"B", 0.5f}, {"C", 1.0f}};
    EXPECT_EQ(lookParameter(c), int(c.size() - 1));
    EXPECT_EQ(lookParameter({param("Mix", FF_TYPE_STANDARD)}), -1);

    // A reference into the catalog, as are the ones below. Adding another parameter after this
    // point could move the entries and leave them dangling.
    const ParamInfo& look = c.back();
    EXPECT_EQ(steppedOption(look, 0.0f, 1), 0.5f);
    EXPECT_EQ(steppedOption(look, 1.0f, 1), 0.0f);  // round at the ends
    EXPECT_EQ(steppedOption(look, 0.0f, -1), 1.0f);
    // A value outside the list's own, so the check after it shows that optionAt really wrote its
    // answer.
    float v = -1.0f;
    EXPECT_TRUE(optionAt(look, 2, v));
    EXPECT_EQ(v, 1.0f);
    EXPECT_FALSE(optionAt(look, 3, v));

    const ParamInfo& angle = c[16];
    // The range is 360 wide, so a hundredth is 3.6; from 179 that would be 182.6, and it is held
    // at 180. A hundredth of the 1 .. 8 of "Steps" would be 0.07 and round back to where it was,
    // so integers move by 1.
    EXPECT_FLOAT_EQ(steppedSlider(angle, 0.0f, 1.0f), 3.6f);  // a hundredth of the range
    EXPECT_EQ(steppedSlider(angle, 179.0f, 1.0f), 180.0f);    // kept inside it
    EXPECT_EQ(steppedSlider(c[10], 4.0f, -1.0f), 3.0f);      // whole steps on integers

    // From index 3, three settings: a colour is reset as one control, with red, green and blue in
    // catalog order at 3, 4 and 5.
    const std::vector<ParamSetting> colour = defaultSettings(c, 3, 3);
    ASSERT_EQ(colour.size(), 3u);
    EXPECT_EQ(colour[0].value, 1.0f);
    EXPECT_EQ(colour[2].index, 5u);
    const std::vector<ParamSetting> all = allDefaultSettings(c);
    for (const ParamSetting& s : all) {
        EXPECT_NE(c[s.index].type, unsigned(FF_TYPE_EVENT));  // a trigger has no default to go back to
        EXPECT_NE(c[s.index].type, unsigned(FF_TYPE_BUFFER));
    }
    // The parameters left out are "Kick" and "Data". "Secret" is included, since being hidden is a
    // matter of the faces and not of the catalog.
    EXPECT_EQ(all.size(), c.size() - 2);
    // Searched for by its index, because the list skips "Kick" at 7 and position and index no
    // longer agree from there on.
    const auto caption = std::find_if(all.begin(), all.end(), [](const ParamSetting& s) { return s.index == 8; });
    ASSERT_NE(caption, all.end());
    EXPECT_TRUE(caption->isText);
    EXPECT_EQ(caption->text, "hello");

    // The degree sign is added only where the text is a plain number, with sign and decimals
    // allowed.
    EXPECT_EQ(withUnit(angle, "45"), "45\u00b0");
    EXPECT_EQ(withUnit(angle, "-12.5"), "-12.5\u00b0");
    EXPECT_EQ(withUnit(angle, "off"), "off");  // the module's own words stay as they are
    EXPECT_EQ(withUnit(c[0], "0.5"), "0.5");
}

TEST(LiveOsc, AddressesToRequests) {
    ParamCatalog c = everyKind();
    // A name with a space, which an OSC address cannot hold. The case with "key_color" below
    // checks that an underscore stands for it and that capitals do not matter.
    c.push_back(param("Key Color", FF_TYPE_STANDARD));
    c.back().index = unsigned(c.size() - 1);
    const auto number = oscNumber;
    const auto text = oscText;
    using Kind = OscRequest::Kind;
    struct Case {
        const char* address;
        std::vector<OscArg> args;
        Kind kind;
        bool query;
        std::string text;
    };
    // Without arguments an address that has a value, such as look, param or record, is a question,
    // while tap, next, reset and reopen are orders and not queries. A parameter's request text has
    // the "name=value" form of --set, with the catalog's spelling of the name: "tint" with three
    // numbers becomes "Tint=1,0.5,0". The tempo is not passed as text, so that one stays empty.
    const Case cases[] = {
        {"/lumivex/look", {number(3)}, Kind::Look, false, "3"},
        {"/lumivex/look", {text("Neon Pink")}, Kind::Look, false, "Neon Pink"},
        {"/lumivex/look", {}, Kind::Look, true, ""},
        {"/lumivex/look/next", {}, Kind::LookStep, false, ""},
        {"/lumivex/param/Mix", {number(0.25)}, Kind::Param, false, "Mix=0.25"},
        {"/lumivex/param/Mode", {text("Hard")}, Kind::Param, false, "Mode=Hard"},
        {"/lumivex/param/tint", {number(1), number(0.5), number(0)}, Kind::Param, false, "Tint=1,0.5,0"},
        {"/lumivex/param/key_color", {number(1)}, Kind::Param, false, "Key Color=1"},
        {"/lumivex/param/Mix", {}, Kind::Param, true, ""},
        {"/lumivex/tap", {}, Kind::Tap, false, ""},
        {"/lumivex/bpm", {number(128)}, Kind::Bpm, false, ""},
        {"/lumivex/record", {}, Kind::Record, true, ""},
        {"/lumivex/preset", {text("Warm")}, Kind::Preset, false, "Warm"},
        {"/lumivex/reset", {}, Kind::Reset, false, ""},
        {"/lumivex/input/reopen", {}, Kind::ReopenInput, false, ""},
    };
    for (const Case& k : cases) {
        OscRequest r;
        std::string error;
        ASSERT_TRUE(parseOscMessage(k.address, k.args, c, r, error)) << k.address << ": " << error;
        EXPECT_EQ(int(r.kind), int(k.kind)) << k.address;
        EXPECT_EQ(r.query, k.query) << k.address;
        EXPECT_EQ(r.text, k.text) << k.address;
    }
    OscRequest r;
    std::string error;
    ASSERT_TRUE(parseOscMessage("/lumivex/record", {number(1)}, c, r, error));
    EXPECT_EQ(r.number, 1.0);

    // The address comes first; a second string, where there is one, is sent as a text argument.
    // "/lumivex/bpm" with the word "text" is thus an argument of the wrong type, and
    // "/lumivex/preset" alone is one that is missing.
    const std::pair<std::vector<std::string>, const char*> mistakes[] = {
        {{"/other/look"}, "not an address of lumivex-live"},
        {{"/lumivex/param/Nope"}, "no parameter \"Nope\""},
        {{"/lumivex/bogus"}, "unknown address"},
        {{"/lumivex/bpm", "text"}, "expected one number"},
        {{"/lumivex/preset"}, "expected a preset's name"},
    };
    for (const auto& m : mistakes) {
        std::vector<OscArg> args;
        if (m.first.size() > 1) args.push_back(text(m.first[1]));
        error.clear();
        EXPECT_FALSE(parseOscMessage(m.first[0], args, c, r, error)) << m.first[0];
        EXPECT_NE(error.find(m.second), std::string::npos) << error;
    }

    // Numbers as people send them: a list's position is whole, a value is a number, recording is 0 or 1.
    auto floatArg = [](float v) {
        // Marks the number as having come as a 32-bit float. Widened to double, 0.3f is
        // 0.300000012, and only this mark lets it be written as the 0.3 that was sent.
        OscArg a = oscNumber(v);
        a.single = true;
        return a;
    };
    // Nothing is rounded to make it fit: 2.7 is not taken as look 3, and 0.5 neither starts nor
    // stops a recording. NaN and infinity are named as no numbers before any question of range
    // arises.
    const std::tuple<const char*, std::vector<OscArg>, const char*> refused[] = {
        {"/lumivex/look", {floatArg(2.7f)}, "/lumivex/look: 2.7 is not a whole number"},
        {"/lumivex/look", {floatArg(std::nanf(""))}, "/lumivex/look: nan is not a number"},
        {"/lumivex/param/Mode", {number(1.5)}, "1.5 is not a whole number"},
        {"/lumivex/param/Mix", {number(INFINITY)}, "inf is not a number"},
        {"/lumivex/bpm", {number(NAN)}, "nan is not a number"},
        {"/lumivex/record", {number(2)}, "2 is neither 1 (start) nor 0 (stop)"},
        {"/lumivex/record", {floatArg(0.5f)}, "0.5 is neither"},
    };
    for (const auto& [address, args, message] : refused) {
        error.clear();
        EXPECT_FALSE(parseOscMessage(address, args, c, r, error)) << address << " " << message;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    ASSERT_TRUE(parseOscMessage("/lumivex/look", {floatArg(2.0f)}, c, r, error)) << error;
    EXPECT_EQ(r.text, "2");
    ASSERT_TRUE(parseOscMessage("/lumivex/param/Mix", {floatArg(0.3f)}, c, r, error)) << error;
    EXPECT_EQ(r.text, "Mix=0.3");

    // Answers: an option list's position and name, a colour's three channels, else the value and its text.
    ParamValues values = defaultValues(c);
    // Mode, and the three channels of Tint, each set to something other than its default so that
    // an answer made from the defaults would fail.
    values.numbers[1] = 2.0f;
    values.numbers[3] = 1.5f;
    values.numbers[4] = 0.25f;
    values.numbers[5] = 0.75f;
    const auto mode = oscParamAnswer(c, values, 1, "");
    ASSERT_EQ(mode.size(), 2u);
    // The position is marked as whole, so it can be sent as an integer; the name follows for
    // people to read.
    EXPECT_TRUE(mode[0].whole);
    EXPECT_EQ(mode[0].number, 2.0);
    EXPECT_EQ(mode[1].text, "Wild");
    // Only the index of the red is given. The answer collects green and blue from the two
    // parameters after it.
    const auto tint = oscParamAnswer(c, values, 3, "");
    ASSERT_EQ(tint.size(), 3u);
    EXPECT_EQ(tint[0].number, 1.5);
    EXPECT_EQ(tint[1].number, 0.25);
    EXPECT_EQ(tint[2].number, 0.75);
    const auto mix = oscParamAnswer(c, values, 0, "50%");
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[1].text, "50%");
}

TEST(LiveOsc, SendersByAddressRangeOrName) {
    // Names resolve at the start; this one knows two.
    const NameResolver resolve = [](const std::string& name, std::vector<std::string>& addresses) {
        // A resolver made for the test, so that these checks need no network and give the same
        // result everywhere. False stands for an unknown name; a known one may have several
        // addresses, and each of them is let in.
        if (name != "stage-pc") return false;
        addresses = {"192.168.1.20", "fd00::20"};
        return true;
    };
    OscSenders senders;
    std::string error;
    ASSERT_TRUE(parseOscSenders({"127.0.0.1", "10.0.0.0/8", "2001:db8::/32", "stage-pc", "::1"}, resolve, senders,
                                error))
        << error;
    const std::pair<const char*, bool> hosts[] = {
        {"127.0.0.1", true},       {"::1", true},          {"10.200.3.4", true},  {"11.0.0.1", false},
        {"2001:db8:1::5", true},   {"2001:db9::5", false}, {"192.168.1.20", true}, {"fd00::20", true},
        {"192.168.1.21", false},   {"::ffff:10.1.2.3", true}, {"", false},          {"not an address", false},
    };
    for (const auto& [host, allowed] : hosts) EXPECT_EQ(oscSenderAllowed(host, senders), allowed) << host;
    // This machine by default, its IPv6 loopback included; "any" takes all.
    ASSERT_TRUE(parseOscSenders({"127.0.0.1"}, resolve, senders, error));
    EXPECT_TRUE(oscSenderAllowed("::1", senders));
    EXPECT_TRUE(oscSenderAllowed("::ffff:127.0.0.1", senders));
    // The first list let this address in through "stage-pc". Its refusal now shows that parsing
    // replaces the senders and does not add to them.
    EXPECT_FALSE(oscSenderAllowed("192.168.1.20", senders));
    ASSERT_TRUE(parseOscSenders({"any"}, resolve, senders, error));
    EXPECT_TRUE(oscSenderAllowed("192.168.1.20", senders));
    // The two ends of a range's length: /32 is one single machine and /0 compares no bits, so
    // every IPv4 address matches.
    ASSERT_TRUE(parseOscSenders({"10.1.2.3/32", "0.0.0.0/0"}, resolve, senders, error));
    EXPECT_TRUE(oscSenderAllowed("8.8.8.8", senders));

    // OSC is taken on IPv6 too whenever a sender let in may come over it.
    const std::pair<std::vector<std::string>, bool> families[] = {
        {{"127.0.0.1"}, true},  // this machine: ::1 counts as 127.0.0.1
        {{"::1"}, true},
        {{"fd00::/8"}, true},
        {{"any"}, true},
        {{"stage-pc"}, true},  // it has an IPv6 address
        {{"10.0.0.0/8"}, false},
        {{"192.168.1.20", "10.1.2.3"}, false},
        {{"0.0.0.0/0"}, true},  // takes 127.0.0.1 too
    };
    for (const auto& [entries, ipv6] : families) {
        ASSERT_TRUE(parseOscSenders(entries, resolve, senders, error)) << error;
        EXPECT_EQ(oscSendersOverIpv6(senders), ipv6) << entries[0];
    }

    const std::pair<const char*, const char*> mistakes[] = {
        {"256.1.1.1", "not an IPv4 or IPv6 address"},
        {"127.0.0.1:9100", "without a port"},
        {"10.0.0.0/33", "not a range"},
        {"fd00::/129", "not a range"},
        {"10.0.0.0/", "not a range"},
        {"bogus", "no machine of that name"},
        {"a b", "not an IPv4 or IPv6 address"},
        {"", "not an IPv4 or IPv6 address"},
    };
    for (const auto& [entry, message] : mistakes) {
        error.clear();
        // The faulty entry comes second, after a good one, so one mistake must spoil the whole
        // list and the message must name the entry it is about.
        EXPECT_FALSE(parseOscSenders({"127.0.0.1", entry}, resolve, senders, error)) << entry;
        // Position 0 means that the message begins with the option and the entry as typed, even
        // when the entry is empty.
        EXPECT_EQ(error.find(std::string("--osc-allow ") + entry + ": "), 0u) << error;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    // The system's own resolver knows this machine.
    std::vector<std::string> addresses;
    ASSERT_TRUE(resolveMachineName("localhost", addresses));
    // Uses the real resolver in place of the one above, so both are shown to fit the same
    // interface.
    ASSERT_TRUE(parseOscSenders({"localhost"}, resolveMachineName, senders, error)) << error;
    EXPECT_TRUE(oscSenderAllowed("127.0.0.1", senders));
}

// Screenshots are written off the frame loop, in the order asked, each its
// own file; a failure comes back with its reason; finish() waits for all.
TEST(LiveOutputs, ScreenshotsWrittenOnTheirOwnThreadInOrder) {
    char pattern[] = "/tmp/lumivex-shots-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    Image picture(64, 32);
    // Outside the block, because the results are examined after the writer has been destroyed.
    std::vector<PictureResult> results;
    {
        PictureWriter writer;
        // An empty name asks the writer to choose one in the folder given. All jobs carry the same
        // second, so three of them want the same name and the writer has to number them.
        for (int i = 0; i < 3; ++i) writer.add(PictureJob{picture, "", dir, 1700000000});
        writer.add(PictureJob{picture, dir + "/named.png", dir, 1700000000});
        // The folder does not exist. This job has to fail alone and still leave its place in the
        // results, so that they match the jobs one for one.
        writer.add(PictureJob{picture, "", dir + "/missing", 1700000000});
        writer.finish();
        // Only after finish(), since a job still being written would be missing here. Taking
        // empties the list, which the next line checks.
        results = writer.take();
        EXPECT_TRUE(writer.take().empty());
        writer.add(PictureJob{picture, dir + "/last.png", dir, 1700000000});
    }  // the last one is written before the writer goes
    ASSERT_EQ(results.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(results[size_t(i)].ok) << results[size_t(i)].error;
    EXPECT_NE(results[0].saved, results[1].saved);
    EXPECT_NE(results[1].saved, results[2].saved);
    EXPECT_EQ(results[3].saved, dir + "/named.png");
    EXPECT_TRUE(results[3].named);
    EXPECT_FALSE(results[4].ok);
    EXPECT_FALSE(results[4].error.empty());
    // The pictures are read back, because a file that exists could still be incomplete. "last.png"
    // has no entry in the results; reading it is how the test knows that the writer's destructor
    // finished the job.
    for (const std::string& file : {results[0].saved, results[2].saved, dir + "/named.png", dir + "/last.png"}) {
        Image back;
        std::string error;
        EXPECT_TRUE(readPicture(file, back, error)) << file << ": " << error;
        EXPECT_EQ(back.width, 64) << file;
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(LiveOutputs, KeysSaveUnderNewNamesAndNothingIsWrittenOverAnInput) {
    char pattern[] = "/tmp/lumivex-names-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::time_t second = 1700000000;
    // Two presses in one second, a third in the same second after a file of
    // that name appeared from elsewhere: three new files, the other one untouched.
    std::vector<std::string> saved;
    // The number goes into each file's text, so the test can tell later which save produced which
    // file and whether one was written over.
    int written = 0;
    auto write = [&](const std::string& path, std::string&) {
        std::ofstream(path) << "picture " << ++written;
        return true;
    };
    for (int i = 0; i < 2; ++i) {
        std::string name, error;
        ASSERT_TRUE(saveUnderFreeName(dir, "png", second, write, name, error)) << error;
        saved.push_back(name);
    }
    // The name the next save would have taken. With a foreign file there, the save has to go on to
    // "-4".
    const std::string third = saved[0].substr(0, saved[0].size() - 4) + "-3.png";
    std::ofstream(third) << "someone else's";
    std::string name, error;
    ASSERT_TRUE(saveUnderFreeName(dir, "png", second, write, name, error)) << error;
    saved.push_back(name);
    EXPECT_NE(saved[0], saved[1]);
    EXPECT_EQ(saved[2], saved[0].substr(0, saved[0].size() - 4) + "-4.png");
    for (int i = 0; i < 3; ++i) {
        std::string text;
        std::getline(std::ifstream(saved[size_t(i)]), text);
        EXPECT_EQ(text, "picture " + std::to_string(i + 1)) << saved[size_t(i)];
    }
    std::string other;
    std::getline(std::ifstream(third), other);
    EXPECT_EQ(other, "someone else's");
    // Three saved files and the foreign one make four. ls -A counts names that start with a dot
    // too, so a hidden temporary file would make it five.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir + "' | wc -l) -eq 4").c_str()), 0) << "a temporary file was left";

    // An output that is a file the window reads, by any of its names.
    std::ofstream(dir + "/clip.mp4") << "clip";
    std::ofstream(dir + "/f0001.png") << "frame";
    std::ofstream(dir + "/fx.so") << "module";
    // Two more names for the same clip. Resolving paths would unmask the symbolic link but not the
    // hard link, whose path is as real as the first; only the identity of the file itself shows
    // that they are one.
    ASSERT_EQ(symlink((dir + "/clip.mp4").c_str(), (dir + "/link.mp4").c_str()), 0);
    ASSERT_EQ(link((dir + "/clip.mp4").c_str(), (dir + "/hard.mp4").c_str()), 0);
    const std::pair<std::string, std::string> refused[] = {
        {dir + "/clip.mp4", "is the same file as the input"},
        {dir + "/link.mp4", "is the same file as the input"},
        {dir + "/hard.mp4", "is the same file as the input"},
        {dir + "/./clip.mp4", "is the same file as the input"},
        {dir + "/f0001.png", "is the same file as the input frame"},
        {dir + "/fx.so", "is the same file as the running module"},
    };
    for (const auto& [output, message] : refused) {
        // The frame is checked against the pattern that would read it, and the others against the
        // clip. For fx.so the input is thus a different file, and the refusal can come only from
        // the module.
        const std::string input = output.find("f0001") != std::string::npos ? dir + "/f%04d.png" : dir + "/clip.mp4";
        error.clear();
        EXPECT_FALSE(checkNotRead(output, "--record", input, dir + "/fx.so", error)) << output;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    EXPECT_TRUE(checkNotRead(dir + "/new.mp4", "--record", dir + "/clip.mp4", dir + "/fx.so", error));
    // This output exists already and is still accepted: the check is about files being read, not
    // about files being there.
    EXPECT_TRUE(checkNotRead(saved[0], "--record", dir + "/clip.mp4", dir + "/fx.so", error));
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(LiveLayout, TheOutputWindowOpensWhollyOnAMonitor) {
    const std::vector<Rect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(monitorUnder(monitors, {300, 200, 1000, 700}), 0);
    // The middle of this window is at 1900 + 400 = 2300, past the 1920 where the second monitor
    // starts, although its left edge is on the first.
    EXPECT_EQ(monitorUnder(monitors, {1900, 100, 800, 600}), 1);  // its centre is on the second
    // The middle is at -400, on no monitor at all. The window reaches x = 100, so it still
    // overlaps the first one.
    EXPECT_EQ(monitorUnder(monitors, {-900, 100, 1000, 600}), 0);  // mostly off-screen: the one it touches
    struct Case {
        Rect control;
        int width, height;
        Rect expected;
    };
    // First: the control window ends at 900, and 900 + 960 = 1860 still fits. Second: 1300 + 960
    // is too far and 300 - 960 is below 0, so x is 1920 - 960. Third: no room on the right, but
    // 1000 - 960 = 40 on the left. Fourth: 900 + 540 would pass the bottom, so y becomes 1080 -
    // 540.
    const Case cases[] = {
        {{100, 100, 800, 600}, 960, 540, {900, 100, 960, 540}},     // beside it on the right
        {{300, 100, 1000, 700}, 960, 540, {960, 100, 960, 540}},    // no room on either side: at the right edge
        {{1000, 100, 900, 600}, 960, 540, {40, 100, 960, 540}},     // on its left
        {{100, 900, 800, 600}, 960, 540, {900, 540, 960, 540}},     // kept above the bottom
        {{0, 0, 800, 600}, 3840, 2160, {0, 0, 1920, 1080}},         // shrunk to the monitor, aspect kept
    };
    for (const Case& c : cases) {
        const Rect r = placeOutputWindow(monitors[0], c.control, c.width, c.height);
        EXPECT_EQ(r.x, c.expected.x) << c.control.x << "," << c.control.y;
        EXPECT_EQ(r.y, c.expected.y) << c.control.x << "," << c.control.y;
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.width, 1920);
        EXPECT_LE(r.y + r.height, 1080);
    }
}

TEST(LiveOutputs, FoldersAndFilesCheckedBeforeTheRun) {
    char pattern[] = "/tmp/lumivex-outputs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::string error;
    EXPECT_TRUE(checkOutputFolder(dir, "--output-dir", error)) << error;
    EXPECT_TRUE(checkOutputFolder("", "--output-dir", error)) << error;  // the working folder
    EXPECT_TRUE(checkOutputFile(dir + "/shot.png", "--screenshot", error)) << error;
    // The flag chooses which of the two checks the path goes to: true for a folder, false for a
    // file. The same existing folder is fine for the first and a mistake for the second.
    const std::pair<bool, std::pair<std::string, std::string>> mistakes[] = {
        {true, {dir + "/nonexistent", "--output-dir " + dir + "/nonexistent: no such folder"}},
        {false, {dir + "/none/shot.png", "--screenshot " + dir + "/none/shot.png: no such folder"}},
        {false, {dir, "--screenshot " + dir + ": is a folder"}},
    };
    for (const auto& [folder, m] : mistakes) {
        error.clear();
        EXPECT_FALSE(folder ? checkOutputFolder(m.first, "--output-dir", error)
                            : checkOutputFile(m.first, "--screenshot", error))
            << m.first;
        EXPECT_EQ(error.find(m.second), 0u) << error;
    }
    std::system(("rm -rf '" + dir + "'").c_str());

    // The output picture keeps its size whatever the window's.
    int w = 0, h = 0;
    // The two zeros mean that no recording size was asked for, so the size follows the input.
    outputPictureSize(512, 512, 0, 0, w, h);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 512);
    outputPictureSize(3840, 2160, 0, 0, w, h);  // at most 1920 x 1080
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    outputPictureSize(1001, 601, 0, 0, w, h);  // even sides
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 600);
    // A size asked for is used as given, even though 1280 x 720 has another shape than the square
    // input.
    outputPictureSize(512, 512, 1280, 720, w, h);  // --record-size
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // Without an input there is no picture, and the size is 0 instead of some smallest size.
    outputPictureSize(0, 0, 0, 0, w, h);
    EXPECT_EQ(w, 0);
}

}  // namespace
