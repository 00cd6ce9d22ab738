// The effect's parameters as a host lists and drives them through plugMain:
// what the control and look tables declare is what the host sees.

#include <cmath>
#include <string>
#include <vector>

#include "effect/controls.h"
#include "effect/looks.h"
#include "host/host_fixture.h"

namespace {

using hosttest::HostFixture;
using Parameters = HostFixture;

// An entry's position in the list is the host's parameter number, so the fields are compared with
// what the module answers for that same number.
struct Expected {
    std::string name;
    FFUInt32 type;
    float def;
    float min, max;
    std::string group;
    FFUInt32 elements;
};

// The host's view of each control row: a colour is three parameters named
// "Name", "Name_green", "Name_blue"; option lists run 0 .. 1 with their
// elements (the "Look" list is the look table); a toggle has no elements.
std::vector<Expected> expectedParameters() {
    // Entries must stay in the order of `kControls`: the tests use the position as the parameter
    // index, so one entry too many or too few shifts everything behind it.
    std::vector<Expected> out;
    for (const lumivex::Control& c : lumivex::kControls) {
        switch (c.kind) {
            case lumivex::ControlKind::slider:
                out.push_back({c.name, FF_TYPE_STANDARD, c.value[0], c.min, c.max, c.group, 1});
                break;
            case lumivex::ControlKind::option: {
                // The look row takes its count from `kLookCount` and ignores its own
                // `optionCount`, so adding a look changes the expected list without touching the
                // row.
                const int elements = c.use == lumivex::ControlUse::look ? lumivex::kLookCount : c.optionCount;
                out.push_back({c.name, FF_TYPE_OPTION, c.value[0], 0, 1, c.group, FFUInt32(elements)});
                break;
            }
            case lumivex::ControlKind::toggle:
                out.push_back({c.name, FF_TYPE_BOOLEAN, c.value[0], 0, 1, c.group, 0});
                break;
            case lumivex::ControlKind::colour: {
                const std::string name = c.name;
                // One colour row takes three consecutive indices, with the defaults from
                // `value[0]` to `value[2]` and the same range and group. That is why the total is
                // checked against `kParameterCount` and not against the number of rows.
                out.push_back({name, FF_TYPE_RED, c.value[0], c.min, c.max, c.group, 1});
                out.push_back({name + "_green", FF_TYPE_GREEN, c.value[1], c.min, c.max, c.group, 1});
                out.push_back({name + "_blue", FF_TYPE_BLUE, c.value[2], c.min, c.max, c.group, 1});
                break;
            }
        }
    }
    return out;
}

TEST_F(Parameters, TheHostListsEveryParameterWithEveryAttribute) {
    const std::vector<Expected> expected = expectedParameters();
    // Both sizes have to match before the loop, because a shorter host list would turn the later
    // entries into bad-index queries.
    ASSERT_EQ(expected.size(), size_t(lumivex::kParameterCount));
    ASSERT_EQ(hosting::getNumParameters(module), FFUInt32(lumivex::kParameterCount));
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    for (FFUInt32 i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(hosting::str(hosting::getParameterName(module, i)), e.name);
        EXPECT_EQ(hosting::getParameterType(module, i), e.type);
        EXPECT_EQ(hosting::getParameterDefaultFloat(module, i), e.def);
        // -7 is a marker: a call that reports success without writing the range leaves it in place
        // and fails the two checks below.
        RangeStruct range = {-7, -7};
        EXPECT_EQ(hosting::getParameterRange(module, i, range), FF_SUCCESS);
        EXPECT_EQ(range.min, e.min);
        EXPECT_EQ(range.max, e.max);
        std::string group;
        EXPECT_EQ(hosting::getParameterGroup(module, i, group), FF_SUCCESS);
        EXPECT_EQ(group, e.group);
        EXPECT_EQ(hosting::getNumParameterElements(module, i), e.elements);
        EXPECT_EQ(hosting::getParameterVisibility(module, i), 1u);
        EXPECT_EQ(hosting::getParameterUsage(module, i), FF_USAGE_STANDARD);
        // A new instance holds the defaults the list reports.
        EXPECT_EQ(hosting::getParameterFloat(module, id, i), e.def);
    }
    const FFUInt32 look = lumivex::parameterNamed("Look"), colors = lumivex::parameterNamed("Colors");
    for (FFUInt32 k = 0; k < FFUInt32(lumivex::kLookCount); ++k) {
        EXPECT_EQ(hosting::str(hosting::getParameterElementName(module, look, k)), lumivex::kLooks[k].name);
        // An option's values are its element numbers, although its reported range is 0 to 1: with
        // k = 2 the value is 2.0. The range is therefore no limit on which element can be chosen.
        EXPECT_EQ(hosting::getParameterElementValue(module, look, k), float(k));
        EXPECT_EQ(hosting::str(hosting::getParameterElementName(module, look, k, id)), lumivex::kLooks[k].name);
    }
    // `kLookCount` is the first element number past the end, which catches a bound that is off by
    // one.
    EXPECT_EQ(hosting::getParameterElementName(module, look, lumivex::kLookCount), nullptr);
    EXPECT_EQ(hosting::str(hosting::getParameterElementName(module, colors, 0)), "Look");
    EXPECT_EQ(hosting::str(hosting::getParameterElementName(module, colors, 1)), "Custom");
    EXPECT_EQ(hosting::getParameterElementValue(module, colors, 1), 1.0f);
}

TEST_F(Parameters, BadIndicesGetNeutralAnswers) {
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    // The first index is one past the last parameter; the last is the one that becomes -1 if it is
    // ever handled as a signed int.
    for (FFUInt32 i : {FFUInt32(lumivex::kParameterCount), 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hosting::getParameterName(module, i), nullptr);
        EXPECT_EQ(hosting::getParameterType(module, i), FF_FAIL);
        // This query has no separate status, so failure travels as the bits of FF_FAIL. As a float
        // that pattern is a NaN, which never compares equal, hence the comparison of bits.
        EXPECT_EQ(hosting::floatBits(hosting::getParameterDefaultFloat(module, i)), FF_FAIL);
        RangeStruct range = {-7, -7};
        // Range and group succeed even for a bad index and hand out 0 to 1 and an empty name. The
        // markers -7 and "x" prove that both were really written.
        EXPECT_EQ(hosting::getParameterRange(module, i, range), FF_SUCCESS);
        EXPECT_EQ(range.min, 0.0f);
        EXPECT_EQ(range.max, 1.0f);
        std::string group = "x";
        EXPECT_EQ(hosting::getParameterGroup(module, i, group), FF_SUCCESS);
        EXPECT_EQ(group, "");
        EXPECT_EQ(hosting::getNumParameterElements(module, i), FF_FAIL);
        EXPECT_EQ(hosting::setParameterFloat(module, id, i, 0.5f), FF_FAIL);
        EXPECT_EQ(hosting::getParameterFloat(module, id, i), 0.0f);
        EXPECT_EQ(hosting::str(hosting::getParameterDisplay(module, id, i)), "");
    }
}

TEST_F(Parameters, ValuesRoundTripInDeclaredUnitsWithDisplayTexts) {
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    // Rows run in order on one instance, so the last row for an index decides what it holds
    // afterwards. The texts lose decimals as values grow: 2.7 gives "2.70", 45.26 gives "45.3",
    // 123.4 gives "123". The option's 2.5 gives "3", so a half rounds up and not to the even
    // number.
    const struct {
        FFUInt32 index;
        float sent;
        float stored;
        const char* display;
    } cases[] = {
        {3, -180.0f, -180.0f, "-180"},  // degrees, as the host sends them
        {3, 45.26f, 45.26f, "45.3"},
        {3, 123.4f, 123.4f, "123"},
        {2, 2.7f, 2.7f, "2.70"},
        {2, 9.999f, 9.999f, "10.00"},
        {16, 99.5f, 99.5f, "99.5"},           // out of range: stored as sent
        {0, 2.5f, 2.5f, "3"},                 // an option shows its rounded element number
        {0, 2.0f, 2.0f, "2"},
        {8, 1.0f, 1.0f, "1.00"},
        {5, NAN, 0.0f, "0.00"},               // not finite → 0
        {5, INFINITY, 0.0f, "0.00"},
        {10, 0.6f, 0.6f, "0.60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(hosting::setParameterFloat(module, id, c.index, c.sent), FF_SUCCESS);
        EXPECT_EQ(hosting::getParameterFloat(module, id, c.index), c.stored);
        EXPECT_EQ(hosting::str(hosting::getParameterDisplay(module, id, c.index)), c.display);
    }
    // Two instances keep their own values.
    FFInstanceID other = instantiate();
    ASSERT_NE(other, nullptr);
    // The second instance is made after the writes, so a 0 here shows that they did not leak into
    // the defaults. The 123.4 below is the last value the table sent to index 3.
    EXPECT_EQ(hosting::getParameterFloat(module, other, 3), 0.0f);
    EXPECT_EQ(hosting::getParameterFloat(module, id, 3), 123.4f);
}

}  // namespace
