// The effect's 25 parameters as a host lists and drives them through plugMain.

#include <cmath>
#include <string>

#include "host/host_fixture.h"

namespace {

using hosttest::HostFixture;
using Parameters = HostFixture;

struct Expected {
    const char* name;
    FFUInt32 type;
    float def;
    float min, max;
    const char* group;
    FFUInt32 elements;
};

const Expected kParams[25] = {
    {"Look", FF_TYPE_OPTION, 0.0f, 0, 1, "Light", 24},
    {"Amount", FF_TYPE_STANDARD, 1.0f, 0, 1, "Light", 1},
    {"Intensity", FF_TYPE_STANDARD, 1.0f, 0, 3, "Light", 1},
    {"Light Angle", FF_TYPE_STANDARD, 0.0f, -180, 180, "Light", 1},
    {"Light Height", FF_TYPE_STANDARD, 0.0f, -1, 1, "Light", 1},
    {"Softness", FF_TYPE_STANDARD, 0.4f, 0, 1, "Light", 1},
    {"Ambient", FF_TYPE_STANDARD, 1.0f, 0, 3, "Light", 1},
    {"Speed", FF_TYPE_STANDARD, 1.0f, 0, 4, "Light", 1},
    {"Flash On Beat", FF_TYPE_BOOLEAN, 0.0f, 0, 1, "Light", 0},
    {"Colors", FF_TYPE_OPTION, 0.0f, 0, 1, "Color", 2},
    {"Key Color", FF_TYPE_RED, 1.0f, 0, 1, "Color", 1},
    {"Key Color_green", FF_TYPE_GREEN, 0.6f, 0, 1, "Color", 1},
    {"Key Color_blue", FF_TYPE_BLUE, 0.3f, 0, 1, "Color", 1},
    {"Fill Color", FF_TYPE_RED, 0.1f, 0, 1, "Color", 1},
    {"Fill Color_green", FF_TYPE_GREEN, 0.3f, 0, 1, "Color", 1},
    {"Fill Color_blue", FF_TYPE_BLUE, 0.6f, 0, 1, "Color", 1},
    {"Saturation", FF_TYPE_STANDARD, 1.0f, 0, 2, "Color", 1},
    {"Contrast", FF_TYPE_STANDARD, 1.0f, 0.5f, 2, "Color", 1},
    {"Vignette", FF_TYPE_STANDARD, 1.0f, 0, 2, "Color", 1},
    {"Glow", FF_TYPE_STANDARD, 1.0f, 0, 3, "Color", 1},
    {"Depth", FF_TYPE_STANDARD, 1.0f, 0, 3, "Shape", 1},
    {"Smooth", FF_TYPE_STANDARD, 0.5f, 0, 1, "Shape", 1},
    {"Pattern Size", FF_TYPE_STANDARD, 1.0f, 0.3f, 3, "Shape", 1},
    {"Spot X", FF_TYPE_STANDARD, 0.5f, 0, 1, "Shape", 1},
    {"Spot Y", FF_TYPE_STANDARD, 0.45f, 0, 1, "Shape", 1},
};

const char* const kLooks[24] = {
    "Split Lighting", "Neon Pink", "Golden Hour", "Stage Spotlight", "Lightning Storm", "Direct Flash",
    "Teal & Orange", "High Key", "Low Key", "Disco Ball", "Halloween", "Rim Light", "Rembrandt", "Underwater",
    "Venetian Blinds", "Moonlight", "Candlelight", "Neon Light", "Monochrome", "Police Lights", "Club Laser",
    "Sunset", "Fire Glow", "Blue Hour"};

TEST_F(Parameters, TheHostListsAll25WithEveryAttribute) {
    ASSERT_EQ(ffglhost::getNumParameters(module), 25u);
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    for (FFUInt32 i = 0; i < 25; ++i) {
        const Expected& e = kParams[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(ffglhost::str(ffglhost::getParameterName(module, i)), e.name);
        EXPECT_EQ(ffglhost::getParameterType(module, i), e.type);
        EXPECT_EQ(ffglhost::getParameterDefaultFloat(module, i), e.def);
        RangeStruct range = {-7, -7};
        EXPECT_EQ(ffglhost::getParameterRange(module, i, range), FF_SUCCESS);
        EXPECT_EQ(range.min, e.min);
        EXPECT_EQ(range.max, e.max);
        std::string group;
        EXPECT_EQ(ffglhost::getParameterGroup(module, i, group), FF_SUCCESS);
        EXPECT_EQ(group, e.group);
        EXPECT_EQ(ffglhost::getNumParameterElements(module, i), e.elements);
        EXPECT_EQ(ffglhost::getParameterVisibility(module, i), 1u);
        EXPECT_EQ(ffglhost::getParameterUsage(module, i), FF_USAGE_STANDARD);
        // A new instance holds the defaults the list reports.
        EXPECT_EQ(ffglhost::getParameterFloat(module, id, i), e.def);
    }
    for (FFUInt32 k = 0; k < 24; ++k) {
        EXPECT_EQ(ffglhost::str(ffglhost::getParameterElementName(module, 0, k)), kLooks[k]);
        EXPECT_EQ(ffglhost::getParameterElementValue(module, 0, k), float(k));
        EXPECT_EQ(ffglhost::str(ffglhost::getParameterElementName(module, 0, k, id)), kLooks[k]);
    }
    EXPECT_EQ(ffglhost::str(ffglhost::getParameterElementName(module, 9, 0)), "Look");
    EXPECT_EQ(ffglhost::str(ffglhost::getParameterElementName(module, 9, 1)), "Custom");
    EXPECT_EQ(ffglhost::getParameterElementValue(module, 9, 1), 1.0f);
    EXPECT_EQ(ffglhost::getParameterElementName(module, 0, 24), nullptr);
}

TEST_F(Parameters, BadIndicesGetNeutralAnswers) {
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    for (FFUInt32 i : {25u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ffglhost::getParameterName(module, i), nullptr);
        EXPECT_EQ(ffglhost::getParameterType(module, i), FF_FAIL);
        EXPECT_EQ(ffglhost::floatBits(ffglhost::getParameterDefaultFloat(module, i)), FF_FAIL);
        RangeStruct range = {-7, -7};
        EXPECT_EQ(ffglhost::getParameterRange(module, i, range), FF_SUCCESS);
        EXPECT_EQ(range.min, 0.0f);
        EXPECT_EQ(range.max, 1.0f);
        std::string group = "x";
        EXPECT_EQ(ffglhost::getParameterGroup(module, i, group), FF_SUCCESS);
        EXPECT_EQ(group, "");
        EXPECT_EQ(ffglhost::getNumParameterElements(module, i), FF_FAIL);
        EXPECT_EQ(ffglhost::setParameterFloat(module, id, i, 0.5f), FF_FAIL);
        EXPECT_EQ(ffglhost::getParameterFloat(module, id, i), 0.0f);
        EXPECT_EQ(ffglhost::str(ffglhost::getParameterDisplay(module, id, i)), "");
    }
}

TEST_F(Parameters, ValuesRoundTripInDeclaredUnitsWithDisplayTexts) {
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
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
        EXPECT_EQ(ffglhost::setParameterFloat(module, id, c.index, c.sent), FF_SUCCESS);
        EXPECT_EQ(ffglhost::getParameterFloat(module, id, c.index), c.stored);
        EXPECT_EQ(ffglhost::str(ffglhost::getParameterDisplay(module, id, c.index)), c.display);
    }
    // Two instances keep their own values.
    FFInstanceID other = instantiate();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ffglhost::getParameterFloat(module, other, 3), 0.0f);
    EXPECT_EQ(ffglhost::getParameterFloat(module, id, 3), 123.4f);
}

}  // namespace
