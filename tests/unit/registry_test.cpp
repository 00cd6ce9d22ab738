// The parameter registry in-process: declarations, the host's set/get/display
// calls and the effect's accessors.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fx/fx_plugin.h"

namespace {

const fx::EffectDescriptor kDescriptor = {"TEST", "Registry Test", 0, "test effect"};

// One parameter of every kind, in a known order.
class AllKinds : public fx::FxPlugin {
public:
    // The order of these calls fixes the handles, and the tests below use them as literal numbers.
    // The colour takes three in a row, 1 to 3, so Big lands on 4 and the last call gets 13. A new
    // parameter belongs at the end, or every later number shifts.
    AllKinds() : fx::FxPlugin(kDescriptor) {
        slider = addFloatParam("Slider", 1.0f, 0.0f, 3.0f, "G");
        color = addColorParam("Key Color", 1.0f, 0.6f, 0.3f, "Color");
        big = addFloatParam("Big", 2.5f, 0.0f, 5.0f);
        integer = addIntParam("Count", 3, -5, 10, "G");
        toggle = addBoolParam("Toggle", true, "G");
        event = addEventParam("Fire", "G");
        option = addOptionParam("Mode", {"A", "B", "C"}, 1, "G");
        single = addOptionParam("Only", {"X"}, 0);
        text = addTextParam("Label", "hello", "G");
        file = addFileParam("Image", {"png", "jpg"}, "G");
        buffer = addBufferParam("FFT", 4);
        // Declared with its minimum above its maximum. The two ends are kept as given, and
        // setParamValue still holds values between them, as the rows for handle 13 check.
        swapped = addFloatParam("Swapped", 0.5f, 1.0f, 0.0f);
    }
    // The drawing hooks are empty, so the registry can be exercised without any GL work.
    bool buildPrograms() override { return true; }
    void releaseGL() override {}
    void render() override {}
    // Records each notification, which lets a test tell a real text change from a repeated one.
    void onTextParamChanged(int handle) override {
        ++textChanges;
        lastTextChange = handle;
    }

    int slider, color, big, integer, toggle, event, option, single, text, file, buffer, swapped;
    int textChanges = 0;
    // -1 is no valid handle, so it cannot be mistaken for a change to parameter 0.
    int lastTextChange = -1;
};

TEST(Registry, DeclarationsRegisterWithTheHostList) {
    AllKinds fx;
    EXPECT_EQ(fx.slider, 0);
    EXPECT_EQ(fx.color, 1);
    EXPECT_EQ(fx.big, 4);
    // Twelve add calls give 14 parameters, because the colour counts as three.
    EXPECT_EQ(fx.paramCountDeclared(), 14);
    EXPECT_EQ(fx.GetNumParams(), 14u);

    // What each parameter should look like right after construction. Kinds declared without a
    // range are expected to report 0 to 1, and an option's default is the index of its entry.
    struct Row {
        int handle;
        const char* name;
        FFUInt32 type;
        float def;
        float min, max;
        const char* group;
        size_t elements;
        float value;
    };
    const Row rows[] = {
        {0, "Slider", FF_TYPE_STANDARD, 1.0f, 0, 3, "G", 1, 1.0f},
        {1, "Key Color", FF_TYPE_RED, 1.0f, 0, 1, "Color", 1, 1.0f},
        {2, "Key Color_green", FF_TYPE_GREEN, 0.6f, 0, 1, "Color", 1, 0.6f},
        {3, "Key Color_blue", FF_TYPE_BLUE, 0.3f, 0, 1, "Color", 1, 0.3f},
        {4, "Big", FF_TYPE_STANDARD, 2.5f, 0, 5, "", 1, 2.5f},  // not cut to 1
        {5, "Count", FF_TYPE_INTEGER, 3.0f, -5, 10, "G", 1, 3.0f},
        {6, "Toggle", FF_TYPE_BOOLEAN, 1.0f, 0, 1, "G", 0, 1.0f},
        {7, "Fire", FF_TYPE_EVENT, 0.0f, 0, 1, "G", 0, 0.0f},
        {8, "Mode", FF_TYPE_OPTION, 1.0f, 0, 1, "G", 3, 1.0f},
        {9, "Only", FF_TYPE_OPTION, 0.0f, 0, 1, "", 1, 0.0f},
        {10, "Label", FF_TYPE_TEXT, 0.0f, 0, 1, "G", 1, 0.0f},
        {11, "Image", FF_TYPE_FILE, 0.0f, 0, 1, "G", 0, 0.0f},
        {12, "FFT", FF_TYPE_BUFFER, 0.0f, 0, 1, "", 4, 0.0f},
        {13, "Swapped", FF_TYPE_STANDARD, 0.5f, 1, 0, "", 1, 0.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ParamInfo* info = fx.FindParamInfo(static_cast<FFUInt32>(r.handle));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, r.name);
        EXPECT_EQ(info->type, r.type);
        EXPECT_FLOAT_EQ(info->defaultFloat, r.def);
        EXPECT_FLOAT_EQ(info->rangeMin, r.min);
        EXPECT_FLOAT_EQ(info->rangeMax, r.max);
        EXPECT_EQ(info->group, r.group);
        EXPECT_EQ(info->elements.size(), r.elements);
        EXPECT_FLOAT_EQ(fx.paramValue(r.handle), r.value);
    }
    const ParamInfo* mode = fx.FindParamInfo(8);
    for (int i = 0; i < 3; ++i) {
        // An option's entries carry their position as value, so "C" is chosen by sending 2.
        EXPECT_EQ(mode->elements[i].name, std::string(1, static_cast<char>('A' + i)));
        EXPECT_FLOAT_EQ(mode->elements[i].value, static_cast<float>(i));
    }
    EXPECT_EQ(fx.FindParamInfo(10)->defaultText, "hello");
    EXPECT_STREQ(fx.paramText(fx.text), "hello");
    EXPECT_EQ(fx.FindParamInfo(11)->fileExtensions, (std::vector<std::string>{"png", "jpg"}));
    EXPECT_EQ(fx.FindParamInfo(12)->usage, FF_USAGE_FFT);
}

TEST(Registry, HostFloatSetterStoresExactlyWhatItIsSent) {
    AllKinds fx;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        unsigned index;
        float sent;
        FFResult result;
        float stored;
    };
    // Values go in unrounded and unclamped even when they lie outside the declared range; only
    // non-finite ones are replaced, by 0. Compare setParamValue further down, which applies the
    // rules of each kind.
    const Case cases[] = {
        {0, 2.7f, FF_SUCCESS, 2.7f},                                       // in declared units
        {0, 99.0f, FF_SUCCESS, 99.0f},                                     // never clamped
        {8, 2.5f, FF_SUCCESS, 2.5f},                                       // options are not rounded here
        {0, std::numeric_limits<float>::quiet_NaN(), FF_SUCCESS, 0.0f},   // not finite → 0
        {5, -inf, FF_SUCCESS, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fx.SetFloatParameter(c.index, c.sent), c.result);
        EXPECT_EQ(fx.GetFloatParameter(c.index), c.stored);
    }
    // An index at or beyond the count fails and changes nothing.
    EXPECT_EQ(fx.SetFloatParameter(14, 1.0f), FF_FAIL);
    // Read as a signed int this index would be -1, so it also covers a bounds check that looks
    // only at the upper end.
    EXPECT_EQ(fx.SetFloatParameter(0xFFFFFFFFu, 1.0f), FF_FAIL);
    EXPECT_EQ(fx.GetFloatParameter(15), 0.0f);
    EXPECT_STREQ(fx.GetTextParameter(15), "");
}

TEST(Registry, EventsFireOnUpwardCrossingsOnly) {
    AllKinds fx;
    struct Step {
        int handle;
        float value;
        bool fires;
    };
    // The steps share one instance, and each starts from the value the previous one left, so their
    // order matters. Exactly 0.5 still counts as low: going from 0.5 to 0.6 fires, while staying
    // at 1 does not. The toggle starts at 1, so it is first lowered and then raised to show that
    // its own upward crossing stays silent.
    const Step steps[] = {
        {7, 1.0f, true},   // 0 → 1
        {7, 1.0f, false},  // 1 → 1
        {7, 0.5f, false},
        {7, 0.6f, true},   // 0.5 → 0.6 crosses
        {6, 0.0f, false},
        {6, 1.0f, false},  // a boolean raises no event
    };
    for (const Step& s : steps) {
        fx.SetFloatParameter(static_cast<unsigned>(s.handle), s.value);
        EXPECT_EQ(fx.takeParamEvent(s.handle), s.fires) << s.value;
        EXPECT_FALSE(fx.takeParamEvent(s.handle));  // taken once
    }
}

TEST(Registry, TextSetterCutsAndReportsRealChangesOnly) {
    AllKinds fx;
    EXPECT_EQ(fx.SetTextParameter(10, "world"), FF_SUCCESS);
    EXPECT_EQ(fx.SetTextParameter(10, "world"), FF_SUCCESS);
    // Two identical calls count as one change, since the second finds the text already stored.
    EXPECT_EQ(fx.textChanges, 1);
    EXPECT_EQ(fx.lastTextChange, 10);
    EXPECT_EQ(fx.SetTextParameter(10, nullptr), FF_SUCCESS);  // null is the empty text
    EXPECT_STREQ(fx.GetTextParameter(10), "");
    EXPECT_EQ(fx.textChanges, 2);

    // 100 characters over the limit of 0x100000 (1048576). The setter still reports success and
    // keeps the first part.
    std::string huge(0x100000 + 100, 'x');
    EXPECT_EQ(fx.SetTextParameter(11, huge.c_str()), FF_SUCCESS);
    EXPECT_EQ(std::string(fx.GetTextParameter(11)).size(), 0x100000u);
    EXPECT_EQ(fx.SetTextParameter(14, "x"), FF_FAIL);
    EXPECT_STREQ(fx.GetParameterDisplay(11), fx.GetTextParameter(11));
}

TEST(Registry, DisplayTexts) {
    AllKinds fx;
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    // Decimals shrink as the magnitude grows: two below 10, one from 10 to below 100, none from
    // 100 on. The choice is made before rounding, so 9.999 prints as "10.00" and not "10.0".
    // Options and integers print as whole numbers with halves away from zero, so -0.5 gives "-1",
    // and 3e38 stops at the largest 32-bit int.
    const Case cases[] = {
        {0, 123.4f, "123"},  {0, -180.0f, "-180"}, {0, 45.26f, "45.3"}, {0, 0.6f, "0.60"},
        {0, 99.5f, "99.5"},  {0, 100.0f, "100"},   {0, 9.999f, "10.00"}, {6, 1.0f, "1.00"},
        {8, 2.0f, "2"},      {8, 2.5f, "3"},       {5, -0.5f, "-1"},     {5, 3e38f, "2147483647"},
        {1, 0.25f, "0.25"},
    };
    for (const Case& c : cases) {
        fx.SetFloatParameter(c.index, c.value);
        EXPECT_STREQ(fx.GetParameterDisplay(c.index), c.text) << c.value;
    }
    EXPECT_STREQ(fx.GetParameterDisplay(14), "");
    // Huge values format past the first buffer without being cut.
    fx.SetFloatParameter(0, 3e38f);
    // 3e38 has 39 digits before the decimal point and, being over 100, none after it.
    EXPECT_EQ(std::string(fx.GetParameterDisplay(0)).size(), 39u);
}

TEST(Registry, SetParamValueFollowsTheKindRules) {
    AllKinds fx;
    struct Case {
        int handle;
        float value;
        float stored;
    };
    // Options and integers are rounded first, halves away from zero, and then held to their
    // limits: 5.7 becomes 6 and then 2, the last of three entries. Booleans and events become 1
    // only above 0.5, so exactly 0.5 gives 0. The last row leaves the slider at 1.25, which the
    // NaN check after the loop relies on.
    const Case cases[] = {
        {8, 5.7f, 2.0f},   {8, -3.0f, 0.0f}, {8, 1.5f, 2.0f},  {9, 7.0f, 0.0f},   // options
        {6, 0.7f, 1.0f},   {6, 0.5f, 0.0f},  {7, 0.9f, 1.0f},                      // boolean, event
        {5, 12.4f, 10.0f}, {5, 2.5f, 3.0f},  {5, -9.0f, -5.0f},                    // integer
        {13, 2.0f, 1.0f},  {13, -1.0f, 0.0f}, {0, 4.0f, 3.0f}, {0, 1.25f, 1.25f},  // ranged
    };
    for (const Case& c : cases) {
        fx.setParamValue(c.handle, c.value, false);
        EXPECT_EQ(fx.paramValue(c.handle), c.stored) << c.handle << " " << c.value;
    }
    // Unlike the host's setter, which stores 0 for a NaN, this one leaves the old value in place.
    fx.setParamValue(0, std::numeric_limits<float>::quiet_NaN(), false);  // ignored
    EXPECT_EQ(fx.paramValue(0), 1.25f);
    fx.setParamValue(10, 5.0f, false);  // text kinds ignore values
    EXPECT_EQ(fx.paramValue(10), 0.0f);

    // The raw setter skips the clamp, so 77 stays although the slider ends at 3. Passing true
    // flags the change for the host; the calls before it passed false, so the value flag is the
    // only one pending.
    fx.setParamValueRaw(0, 77.0f, true);
    EXPECT_EQ(fx.paramValue(0), 77.0f);
    EXPECT_EQ(fx.FindParamInfo(0)->pendingEvents, FF_EVENT_FLAG_VALUE);
}

TEST(Registry, AbsentHandlesGetNeutralResults) {
    AllKinds fx;
    // Negative handles, the first one past the end and one far beyond it.
    for (int h : {-1, -100, 14, 1000}) {
        EXPECT_EQ(fx.paramValue(h), 0.0f);
        EXPECT_STREQ(fx.paramText(h), "");
        EXPECT_FALSE(fx.takeParamEvent(h));
        EXPECT_FALSE(fx.paramChanged(h));
        // Starts at 7 so that the check for 0 shows the call really writes the count, even when it
        // returns null.
        int count = 7;
        EXPECT_EQ(fx.paramBuffer(h, count), nullptr);
        EXPECT_EQ(count, 0);
        // The setters that take a notify argument get true here, so the final count of 0 shows
        // that an absent handle raises no event either.
        fx.setParamValue(h, 1.0f, true);
        fx.setParamValueRaw(h, 1.0f, true);
        fx.setParamText(h, "x", true);
        fx.setParamDisplayName(h, "x");
        fx.setParamVisible(h, false);
    }
    EXPECT_EQ(fx.CountPendingEvents(), 0u);
}

TEST(Registry, ChangesBuffersAndHostEventFlags) {
    AllKinds fx;
    EXPECT_FALSE(fx.paramChanged(0));
    fx.SetFloatParameter(0, 2.0f);
    EXPECT_TRUE(fx.paramChanged(0));
    // The change from 1 to 2 must still be reported after an earlier query and after a NaN is
    // sent.
    fx.setParamValueRaw(0, std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_TRUE(fx.paramChanged(0));

    int count = 0;
    const float* data = fx.paramBuffer(fx.buffer, count);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(fx.paramBuffer(fx.toggle, count), nullptr);  // no elements
    EXPECT_EQ(count, 0);

    fx.setParamDisplayName(0, "Renamed");
    fx.setParamDisplayName(0, "Renamed");  // unchanged: the flag is already set, nothing new
    fx.setParamVisible(1, false);
    fx.setParamVisible(2, true);  // unchanged: no flag
    ParamEventStruct events[4] = {};
    // Pending events are counted per parameter, not per call: 0 has a new name and 1 was hidden.
    EXPECT_EQ(fx.CountPendingEvents(), 2u);
    // With room for one event, only the lowest parameter is handed over and cleared. The other
    // waits for the next call, which writes it to the start of the array again.
    EXPECT_EQ(fx.TakePendingEvents(events, 1), 1u);
    EXPECT_EQ(events[0].ParameterNumber, 0u);
    EXPECT_EQ(events[0].eventFlags, FF_EVENT_FLAG_DISPLAY_NAME);
    EXPECT_EQ(fx.TakePendingEvents(events, 4), 1u);
    EXPECT_EQ(events[0].ParameterNumber, 1u);
    EXPECT_EQ(events[0].eventFlags, FF_EVENT_FLAG_VISIBILITY);
    EXPECT_EQ(fx.CountPendingEvents(), 0u);
}

}  // namespace
