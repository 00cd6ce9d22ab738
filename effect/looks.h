// The looks, in the order of the "Look" list: the one list of them. A new
// look is a row here plus its two functions in the final stage's text.
#pragma once

#include <iterator>

namespace lumivex {

struct Look {
    const char* name;   // as the "Look" list shows it
    // Its shading function in the final stage; its setup, run by the vertex
    // stage, is this name followed by "Setup".
    const char* function;
    // Its shading filters the caustic waves' grid, worked out before it.
    bool caustics = false;
};

inline constexpr Look kLooks[] = {
    {"Split Lighting", "splitLighting"},
    {"Neon Pink", "neonPink"},
    {"Golden Hour", "goldenHour"},
    {"Stage Spotlight", "stageSpotlight"},
    {"Lightning Storm", "lightningStorm"},
    {"Direct Flash", "directFlash"},
    {"Teal & Orange", "tealAndOrange"},
    {"High Key", "highKey"},
    {"Low Key", "lowKey"},
    {"Disco Ball", "discoBall"},
    {"Halloween", "halloween"},
    {"Rim Light", "rimLight"},
    {"Rembrandt", "rembrandt"},
    {"Underwater", "underwater", true},
    {"Venetian Blinds", "venetianBlinds"},
    {"Moonlight", "moonlight"},
    {"Candlelight", "candlelight"},
    {"Neon Light", "neonLight"},
    {"Monochrome", "monochrome"},
    {"Police Lights", "policeLights"},
    {"Club Laser", "clubLaser"},
    {"Sunset", "sunset"},
    {"Fire Glow", "fireGlow"},
    {"Blue Hour", "blueHour"},
};

inline constexpr int kLookCount = static_cast<int>(std::size(kLooks));

// Hosts and the renderer find a look by its name, and the final stage by its
// function's: two rows with the same either would make one of them
// unreachable, so the build stops here instead.
constexpr bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr bool looksAreDistinct() {
    for (int i = 0; i < kLookCount; ++i)
        for (int j = i + 1; j < kLookCount; ++j)
            if (sameText(kLooks[i].name, kLooks[j].name) || sameText(kLooks[i].function, kLooks[j].function))
                return false;
    return true;
}
static_assert(looksAreDistinct(), "two looks share a name or a shading function");

}  // namespace lumivex
