// lumivex-live's logic without a window: the command line, the panel
// built from a module's parameter information, the values behind the
// controls, beat and tap tempo, presets, the recording's pace, the layout
// and the names of what the keys save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "host/ffgl_types.h"
#include "lumivex_live/beat_clock.h"
#include "lumivex_live/control_values.h"
#include "lumivex_live/frame_stats.h"
#include "lumivex_live/input_kind.h"
#include "lumivex_live/live_options.h"
#include "lumivex_live/output_names.h"
#include "lumivex_live/panel_model.h"
#include "lumivex_live/presets.h"
#include "lumivex_live/record_pacer.h"
#include "lumivex_live/tap_tempo.h"
#include "lumivex_live/view_layout.h"

using namespace renderer;
using namespace renderer::live;
using nlohmann::json;

namespace {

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
    c[1].elements = {{"Soft", 0.0f}, {"Hard", 1.0f}, {"Wild", 2.0f}};
    c[8].defaultText = "hello";
    for (unsigned i = 0; i < c.size(); ++i) c[i].index = i;
    return c;
}

TEST(LiveArguments, ReadWhatTheUserAskedFor) {
    LiveOptions o;
    std::string error;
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
    EXPECT_EQ(o.source.options, (std::vector<std::pair<std::string, std::string>>{{"video_size", "640x480"},
                                                                                   {"framerate", "30"}}));
    EXPECT_EQ(o.input, "/dev/video0");
    ASSERT_TRUE(parseLiveArguments({"--", "-odd.png"}, o, error));
    EXPECT_EQ(o.input, "-odd.png");
    ASSERT_TRUE(parseLiveArguments({}, o, error));  // an empty window to drop files onto
    EXPECT_TRUE(o.input.empty());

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
    };
    for (const auto& m : mistakes) {
        error.clear();
        EXPECT_FALSE(parseLiveArguments(m.first, o, error)) << m.second;
        EXPECT_NE(error.find(m.second), std::string::npos) << error;
    }
}

TEST(LiveInputs, KindsByNameAndFormat) {
    const std::pair<const char*, InputKind> cases[] = {
        {"a.png", InputKind::Picture},       {"b.JPEG", InputKind::Picture}, {"c.mp4", InputKind::Clip},
        {"d.webm", InputKind::Clip},         {"e/%04d.png", InputKind::Sequence},
        {"VandoLumivex.so", InputKind::Module}, {"/x/fx.dll", InputKind::Module},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyInput(c.first, InputFormat()), c.second) << c.first;
    EXPECT_EQ(classifyInput("/dev/video0", InputFormat{"v4l2", {}}), InputKind::Stream);
    EXPECT_EQ(inputLabel("/data/clips/take 1.mp4"), "take 1.mp4");
    int w = 0, h = 0;
    workingSize(4000, 3000, w, h);
    EXPECT_EQ(w, kMaxInputSide);
    EXPECT_EQ(h, 1440);
    workingSize(640, 480, w, h);
    EXPECT_EQ(w, 640);
}

TEST(LivePanel, ControlsFromTheParameterInformation) {
    const ParamCatalog catalog = everyKind();
    std::vector<ParamFace> faces(catalog.size());
    faces[15].visible = false;          // "Secret"
    faces[16].displayName = "Turn";  // "Angle", renamed by the instance
    const std::vector<PanelSection> panel = buildPanel(catalog, faces);

    ASSERT_EQ(panel.size(), 3u);
    EXPECT_EQ(panel[0].title, "");  // ungrouped first
    EXPECT_EQ(panel[1].title, "Main");
    EXPECT_EQ(panel[2].title, "More");
    struct Expected {
        ControlKind kind;
        unsigned index;
        const char* label;
    };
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
    EXPECT_FALSE(panel[1].controls[2].hsv);
    EXPECT_TRUE(panel[2].controls[3].hsv);
}

TEST(LivePanel, ValuesBetweenControlsAndTheModule) {
    const ParamCatalog catalog = everyKind();
    const ParamInfo& tint = catalog[3];  // 0 .. 2
    EXPECT_FLOAT_EQ(toUnit(tint, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(toUnit(tint, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(fromUnit(tint, 0.25f), 0.5f);
    const ParamInfo& angle = catalog[16];
    EXPECT_FLOAT_EQ(fromUnit(angle, toUnit(angle, 45.0f)), 45.0f);
    EXPECT_EQ(optionIndex(catalog[1], 1.2f), 1);
    EXPECT_EQ(optionIndex(catalog[1], 7.0f), 2);
    EXPECT_EQ(optionIndex(catalog[0], 0.0f), -1);
    EXPECT_EQ(literalFormat("50% off"), "50%% off");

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
    BeatClock beat(120.0);  // a bar of four beats every 2 s
    EXPECT_NEAR(beat.barPhase(0.5), 0.25, 1e-9);
    EXPECT_NEAR(beat.barPhase(2.5), 0.25, 1e-9);
    beat.setBpm(60.0, 1.0);  // at phase 0.5: from there a bar takes 4 s
    EXPECT_NEAR(beat.barPhase(1.0), 0.5, 1e-9);
    EXPECT_NEAR(beat.barPhase(2.0), 0.75, 1e-9);
    beat.setBpm(1000.0, 2.0);
    EXPECT_EQ(beat.bpm(), kMaxBpm);
    beat.align(10.0, 0.25, 120.0);
    EXPECT_NEAR(beat.barPhase(10.5), 0.5, 1e-9);
    EXPECT_NEAR(beat.barPhase(9.5), 0.0, 1e-9);  // before the anchor too
}

TEST(LiveBeat, TapsGiveTheTempoAndTheBeatInTheBar) {
    TapTempo taps;
    taps.tap(10.0);
    EXPECT_FALSE(taps.hasTempo());
    EXPECT_EQ(taps.phaseAtLastTap(), 0.0);  // the first tap starts the bar
    for (int i = 1; i <= 5; ++i) taps.tap(10.0 + 0.5 * i);
    ASSERT_TRUE(taps.hasTempo());
    EXPECT_NEAR(taps.bpm(), 120.0, 1e-9);
    EXPECT_EQ(taps.phaseAtLastTap(), 0.25);  // the sixth tap: the bar's second beat
    for (int i = 6; i <= 20; ++i) taps.tap(10.0 + 0.4 * i + 0.5);  // faster: the average follows
    EXPECT_NEAR(taps.bpm(), 150.0, 1e-6);
    taps.tap(100.0);  // after a pause, a new series
    EXPECT_FALSE(taps.hasTempo());
    EXPECT_EQ(taps.phaseAtLastTap(), 0.0);
}

TEST(LivePresets, ValuesByNameAndBackThroughTheModuleChecks) {
    const ParamCatalog catalog = everyKind();
    ParamValues values = defaultValues(catalog);
    values.numbers[1] = 2.0f;  // Wild
    values.numbers[2] = 1.0f;
    values.numbers[3] = 2.0f;
    values.numbers[4] = 0.5f;
    values.numbers[5] = 0.25f;
    values.numbers[16] = -90.0f;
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
    for (const ParamSetting& s : presetSettings(catalog, saved, notes)) applySetting(loaded, s);
    EXPECT_TRUE(notes.empty()) << notes.front();
    EXPECT_EQ(loaded.numbers, values.numbers);
    EXPECT_EQ(loaded.texts, values.texts);

    // Whatever does not fit this module is named and skipped; the rest loads.
    const json foreign = {{"Mix", 0.25},          {"Brightness", 1},     {"Angle", 500},
                          {"Mode", "Gentle"},     {"Tint", {1, 2}},      {"Flash", "often"},
                          {"Kick", true},         {"Glow", {0.5, 1, 1}}, {"Steps", {{"x", 1}}}};
    notes.clear();
    loaded = defaultValues(catalog);
    for (const ParamSetting& s : presetSettings(catalog, foreign, notes)) applySetting(loaded, s);
    EXPECT_FLOAT_EQ(loaded.numbers[0], 0.25f);
    EXPECT_FLOAT_EQ(loaded.numbers[11], 0.5f);  // hue, saturation, brightness by their own names
    EXPECT_FLOAT_EQ(loaded.numbers[13], 1.0f);
    EXPECT_EQ(loaded.numbers[16], 0.0f);
    const char* const skipped[] = {"unknown parameter \"Brightness\" skipped", "\"Angle\" = 500 is out of range",
                                   "no element \"Gentle\"", "\"Tint\" is a colour", "\"Flash\" is a toggle",
                                   "\"Kick\" is not kept", "\"Steps\": {\"x\":1} is not a value"};
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    EXPECT_EQ(notes.size(), std::size(skipped)) << all;
    for (const char* s : skipped) EXPECT_NE(all.find(s), std::string::npos) << s << "\n" << all;
}

TEST(LivePresets, TheFileKeepsPresetsByName) {
    char pattern[] = "/tmp/lumivex-presets-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, file = dir + "/config/lumivex-live/presets.json";
    std::string error;
    PresetBook book;
    ASSERT_TRUE(book.load(file, error)) << error;  // none yet: an empty book
    EXPECT_TRUE(book.names().empty());
    book.put("Warm", "Vando Lumivex", {{"Amount", 0.8}});
    book.put("Cold", "Vando Lumivex", {{"Amount", 0.2}});
    ASSERT_TRUE(book.save(file, error)) << error;  // its folders made on the way

    PresetBook again;
    ASSERT_TRUE(again.load(file, error)) << error;
    EXPECT_EQ(again.names(), (std::vector<std::string>{"Cold", "Warm"}));
    ASSERT_NE(again.values("Warm"), nullptr);
    EXPECT_EQ((*again.values("Warm"))["Amount"], 0.8);
    EXPECT_EQ(again.values("Hot"), nullptr);

    for (const char* text : {"{ not json", "[1, 2]", "{\"looks\": {}}"}) {
        std::ofstream(file) << text;
        error.clear();
        EXPECT_FALSE(again.load(file, error)) << text;
        EXPECT_NE(error.find("not a preset file"), std::string::npos) << error;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(LiveRecording, FramesKeepRealTimeWhateverTheDrawingRate) {
    RecordPacer pacer(25.0);
    EXPECT_EQ(pacer.framesDue(0.0), 1);
    EXPECT_EQ(pacer.framesDue(0.01), 0);  // drawn faster than the clip's rate
    EXPECT_EQ(pacer.framesDue(0.04), 1);
    EXPECT_EQ(pacer.framesDue(0.2), 4);  // drawn slower: the frame is held
    EXPECT_EQ(pacer.written(), 6);
    EXPECT_EQ(pacer.framesDue(10.0), 245);
}

TEST(LiveFigures, FramesPerSecondAndSmoothedGpuTime) {
    FrameStats stats;
    EXPECT_EQ(stats.fps(), 0.0);
    for (int i = 0; i <= 40; ++i) stats.frameAt(i * 0.1);
    EXPECT_NEAR(stats.fps(), 10.0, 1e-9);
    EXPECT_LT(stats.gpuMilliseconds(), 0.0);
    stats.gpuTime(20.0);
    EXPECT_EQ(stats.gpuMilliseconds(), 20.0);
    for (int i = 0; i < 100; ++i) stats.gpuTime(10.0);
    EXPECT_NEAR(stats.gpuMilliseconds(), 10.0, 0.01);
}

TEST(LiveLayout, TheEffectFitsBesideThePanelWithEvenSides) {
    struct Case {
        int windowWidth, windowHeight, panel, inputWidth, inputHeight;
        Rect expected;
    };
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
    defaultWindowSize(512, 512, kPanelWidth, w, h);
    EXPECT_EQ(w, 720 + kPanelWidth);
    EXPECT_EQ(h, 720);
    defaultWindowSize(1920, 1080, kPanelWidth, w, h);
    EXPECT_EQ(w, 960 + kPanelWidth);
    EXPECT_EQ(h, 540);
}

TEST(LiveOutputs, NamesNeverTakeAnExistingFile) {
    std::vector<std::string> asked;
    const std::string name = timestampedName("shots/", "png", std::time_t(1700000000), [&](const std::string& n) {
        asked.push_back(n);
        return asked.size() < 3;  // the first two are taken
    });
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(name, asked[2]);
    EXPECT_EQ(asked[0].rfind("shots/lumivex-live-20231", 0), 0u) << asked[0];
    EXPECT_EQ(asked[1], asked[0].substr(0, asked[0].size() - 4) + "-2.png");
    EXPECT_EQ(name, asked[0].substr(0, asked[0].size() - 4) + "-3.png");
}

}  // namespace
