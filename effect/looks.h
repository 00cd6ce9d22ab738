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

}  // namespace lumivex
