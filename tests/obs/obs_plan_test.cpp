/*
 * Tests how FFGL parameters become OBS widgets, how stored widget values turn back into parameter
 * settings, and the helpers for colours, slider steps, tapped tempo and module choice. The first
 * two widget tests plan the same catalogue, so its order fixes the widget positions and parameter
 * indices they expect. The module test works on real files in TEST_MODULES_DIR and changes
 * environment variables for the rest of the process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "hosting/core/look_time.h"
#include "module_choice.h"
#include "tap_tempo.h"
#include "widget_plan.h"

namespace {

using hosting::ParamInfo;
using obsffgl::StoredValue;
using obsffgl::Widget;
using obsffgl::WidgetKind;

// The group is the same for every parameter, which lets the widget test check it in one loop.
ParamInfo param(unsigned index, const char* name, unsigned type, float min = 0, float max = 1, float def = 0) {
    ParamInfo p;
    p.index = index;
    p.name = name;
    p.type = type;
    p.group = "G";
    p.min = min;
    p.max = max;
    p.defaultValue = def;
    return p;
}

// Each index equals the position in the list. Adding or moving an entry shifts the numbers that
// the tests below use.
hosting::ParamCatalog catalogOfEveryKind() {
    hosting::ParamCatalog c;
    c.push_back(param(0, "Gain", FF_TYPE_STANDARD, 0, 2, 1));
    c.push_back(param(1, "Steps", FF_TYPE_INTEGER, 1, 16, 8));
    c.push_back(param(2, "Invert", FF_TYPE_BOOLEAN));
    c.push_back(param(3, "Flash", FF_TYPE_EVENT));
    ParamInfo look = param(4, "Look", FF_TYPE_OPTION, 0, 2, 1);
    look.elements = {{"Plain", 0}, {"Golden Hour", 1}, {"Neon", 2}};
    c.push_back(look);
    // Red, green and blue must follow each other directly to be planned as one colour widget;
    // "Lone Red" below covers the opposite case.
    c.push_back(param(5, "Tint", FF_TYPE_RED, 0, 1, 1));
    c.push_back(param(6, "Tint_green", FF_TYPE_GREEN, 0, 1, 0.4f));
    c.push_back(param(7, "Tint_blue", FF_TYPE_BLUE, 0, 1, 0.2f));
    c.push_back(param(8, "Caption", FF_TYPE_TEXT));
    c.back().defaultText = "hello";
    c.push_back(param(9, "Mask", FF_TYPE_FILE));
    c.back().fileExtensions = {"png", "jpg"};
    c.push_back(param(10, "Data", FF_TYPE_BUFFER));
    c.push_back(param(11, "Lone Red", FF_TYPE_RED));  // no green and blue after it
    c.push_back(param(12, "X", FF_TYPE_XPOS, -1, 1, 0));
    return c;
}

TEST(WidgetPlan, EveryParameterKindGetsItsWidget) {
    const std::vector<Widget> w = obsffgl::planWidgets(catalogOfEveryKind());
    struct Expected {
        const char* key;
        WidgetKind kind;
        size_t params;
    };
    // In catalogue order: 13 parameters, less two merged into Tint and less the buffer, leave 10
    // widgets.
    const Expected expected[] = {
        {"Gain", WidgetKind::Slider, 1},  {"Steps", WidgetKind::IntSlider, 1}, {"Invert", WidgetKind::Check, 1},
        {"Flash", WidgetKind::Button, 1}, {"Look", WidgetKind::List, 1},       {"Tint", WidgetKind::Colour, 3},
        {"Caption", WidgetKind::Text, 1}, {"Mask", WidgetKind::File, 1},       {"Lone Red", WidgetKind::Slider, 1},
        {"X", WidgetKind::Slider, 1},
    };
    // Must stop the test on a mismatch, since the loop indexes expected by the widget count.
    ASSERT_EQ(w.size(), sizeof(expected) / sizeof(expected[0])) << "the buffer is left out";
    for (size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(w[i].key, expected[i].key);
        EXPECT_EQ(w[i].kind, expected[i].kind);
        EXPECT_EQ(w[i].params.size(), expected[i].params);
        EXPECT_EQ(w[i].group, "G");
    }
    EXPECT_EQ(w[5].params, (std::vector<unsigned>{5, 6, 7}));
    // The colour default is kept as a packed number in a double, so it is cast back to 32 bits
    // before comparing.
    EXPECT_EQ(uint32_t(w[5].defaultValue), obsffgl::packColour(1, 0.4f, 0.2f));
    EXPECT_EQ(w[4].defaultText, "Golden Hour");
    EXPECT_EQ(w[6].defaultText, "hello");
    EXPECT_EQ(w[7].fileFilter, "Files (*.png *.jpg);;All files (*.*)");
    EXPECT_DOUBLE_EQ(w[0].min, 0.0);
    EXPECT_DOUBLE_EQ(w[0].max, 2.0);
    EXPECT_DOUBLE_EQ(w[9].min, -1.0);
}

TEST(WidgetPlan, StoredValuesBecomeFfglValues) {
    const std::vector<Widget> w = obsffgl::planWidgets(catalogOfEveryKind());
    // Returns an empty setting when there is none, so a failed size check does not go on to read
    // s[0].
    auto one = [&](size_t i, StoredValue v) {
        const auto s = obsffgl::settingsOf(w[i], v);
        EXPECT_EQ(s.size(), 1u);
        return s.empty() ? hosting::ParamSetting() : s[0];
    };
    EXPECT_FLOAT_EQ(one(0, {1.5, ""}).value, 1.5f);
    EXPECT_FLOAT_EQ(one(0, {7.0, ""}).value, 2.0f) << "held to the range";
    EXPECT_FLOAT_EQ(one(1, {3.4, ""}).value, 3.0f);
    EXPECT_FLOAT_EQ(one(2, {1.0, ""}).value, 1.0f);
    EXPECT_TRUE(obsffgl::settingsOf(w[3], {}).empty()) << "an event is sent by its button, not stored";
    // A list is stored by element name: the number 0 is ignored and "Neon" gives its element value
    // 2.
    EXPECT_FLOAT_EQ(one(4, {0, "Neon"}).value, 2.0f);
    EXPECT_FLOAT_EQ(one(4, {0, "Renamed Look"}).value, 1.0f) << "a name the module lost gives its default";
    const hosting::ParamSetting text = one(6, {0, "from OBS"});
    EXPECT_TRUE(text.isText);
    EXPECT_EQ(text.text, "from OBS");
    EXPECT_EQ(text.index, 8u);
    // Red is the lowest byte: 0xFF gives 1, 0x66 is 102 / 255 = 0.4 and 0x33 is 51 / 255 = 0.2.
    // The alpha byte yields no setting.
    const auto colour = obsffgl::settingsOf(w[5], {double(0xFF3366FFu), ""});
    ASSERT_EQ(colour.size(), 3u);
    EXPECT_FLOAT_EQ(colour[0].value, 1.0f);
    EXPECT_NEAR(colour[1].value, 0.4f, 1e-6);
    EXPECT_NEAR(colour[2].value, 0.2f, 1e-6);
    EXPECT_EQ(colour[2].index, 7u);
}

TEST(WidgetPlan, ColoursInObsByteOrder) {
    EXPECT_EQ(obsffgl::packColour(1, 0.4f, 0.2f), 0xFF3366FFu);  // 0xAABBGGRR
    EXPECT_EQ(obsffgl::packColour(-1, 2, 0), 0xFF00FF00u) << "channels held to 0..1";
    float r, g, b;
    obsffgl::unpackColour(0xFF804020u, r, g, b);
    EXPECT_FLOAT_EQ(r, 32 / 255.0f);
    EXPECT_FLOAT_EQ(g, 64 / 255.0f);
    EXPECT_FLOAT_EQ(b, 128 / 255.0f);
}

TEST(WidgetPlan, SliderStepsAreRoundFractionsOfTheRange) {
    // The expected steps are a thousandth of the range, rounded up to 1, 2 or 5 times a power of
    // ten: 360 gives 0.36, so 0.5; 1.5 gives 0.0015, so 0.002. An empty range still gets a usable
    // step.
    const struct {
        double min, max, step;
    } cases[] = {{0, 1, 0.001}, {-180, 180, 0.5}, {0, 3, 0.005}, {0.5, 2, 0.002}, {1, 1, 0.001}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(obsffgl::sliderStep(c.min, c.max), c.step) << c.min << ".." << c.max;
}

TEST(TapTempo, TempoFromTheLastTapsAndTheBarOnTheLastTap) {
    obsffgl::TapTempo taps;
    EXPECT_FALSE(taps.tap(100.0));
    // Taps at 100.5 to 102.0 are 0.5 s apart, so 60 / 0.5 = 120 bpm. The first tap alone gave no
    // tempo.
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(taps.tap(100.0 + 0.5 * i));
    EXPECT_NEAR(taps.bpm(), 120.0, 1e-9);
    const double phase0 = taps.phaseAtZero(120.0);
    const double atLast = hosting::barPhaseAt(phase0, 120.0, 102.0);
    // A phase just below 1 is as close to the start of the bar as one just above 0, so the shorter
    // distance counts.
    EXPECT_NEAR(std::fmin(atLast, 1.0 - atLast), 0.0, 1e-9);
    EXPECT_FALSE(taps.tap(105.0)) << "a long pause starts a new count";
    EXPECT_TRUE(taps.tap(105.25));
    EXPECT_NEAR(taps.bpm(), 240.0, 1e-9);
    EXPECT_TRUE(taps.tap(107.25)) << "2 s after: still counted";
    // The gaps are 0.25 s and 2 s, with a mean of 1.125 s, about 53.3 bpm.
    EXPECT_NEAR(taps.bpm(), 60.0 / 1.125, 1e-9) << "the mean of the gaps";
}

TEST(ModuleChoice, OffersEffectsAndRefusesOthersWithTheirReasons) {
    setenv("FFGL_PLUGIN_PATH", TEST_MODULES_DIR, 1);
    // A home folder that does not exist keeps modules installed there out of the result.
    setenv("HOME", "/nonexistent-home", 1);
    bool probe = false;
    // Other effects in the folder are allowed; only the two refused files must be absent and the
    // probe present.
    for (const obsffgl::ModuleChoice& c : obsffgl::findEffects()) {
        EXPECT_EQ(c.path.find("ProbeSource"), std::string::npos);
        EXPECT_EQ(c.path.find("NotAnEffect"), std::string::npos);
        probe = probe || c.label == "Probe Effect (ProbeEffect.so)";
    }
    EXPECT_TRUE(probe);
    const struct {
        const char* file;
        const char* why;
    } refused[] = {{"/ProbeSource.so", "it is a source, not an effect"},
                   {"/NotAnEffect.so", "exports no plugMain"},
                   {"/Gone.so", "the file is missing"}};
    for (const auto& r : refused) {
        // Fresh for each file, so a reason left from the previous one cannot satisfy the check.
        hosting::ModuleDescription d;
        std::string why;
        EXPECT_FALSE(obsffgl::describeEffect(std::string(TEST_MODULES_DIR) + r.file, d, why)) << r.file;
        EXPECT_NE(why.find(r.why), std::string::npos) << why;
    }
}

}  // namespace
