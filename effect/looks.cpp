/*
 * Holds the looks' display names and shading function names as two parallel tables, where one
 * index picks the same look in both.
 */
#include "effect/looks.h"

namespace lumivex {

// A row missing here would still compile and leave a null pointer at the end; an extra one would
// not compile.
const char* const kLookNames[kLookCount] = {
    "Split Lighting", "Neon Pink",    "Golden Hour", "Stage Spotlight", "Lightning Storm", "Direct Flash",
    "Teal & Orange",  "High Key",     "Low Key",     "Disco Ball",      "Halloween",       "Rim Light",
    "Rembrandt",      "Underwater",   "Venetian Blinds", "Moonlight",   "Candlelight",     "Neon Light",
    "Monochrome",     "Police Lights", "Club Laser", "Sunset",          "Fire Glow",       "Blue Hour",
};

// Order must follow the names above: index 13 is "Underwater" there and "underwater" here.
const char* const kLookFunctions[kLookCount] = {
    "splitLighting", "neonPink",     "goldenHour", "stageSpotlight", "lightningStorm", "directFlash",
    "tealAndOrange", "highKey",      "lowKey",     "discoBall",      "halloween",      "rimLight",
    "rembrandt",     "underwater",   "venetianBlinds", "moonlight",  "candlelight",    "neonLight",
    "monochrome",    "policeLights", "clubLaser",  "sunset",         "fireGlow",       "blueHour",
};

}  // namespace lumivex
