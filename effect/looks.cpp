#include "effect/looks.h"

namespace lumivex {

const char* const kLookNames[kLookCount] = {
    "Split Lighting", "Neon Pink",    "Golden Hour", "Stage Spotlight", "Lightning Storm", "Direct Flash",
    "Teal & Orange",  "High Key",     "Low Key",     "Disco Ball",      "Halloween",       "Rim Light",
    "Rembrandt",      "Underwater",   "Venetian Blinds", "Moonlight",   "Candlelight",     "Neon Light",
    "Monochrome",     "Police Lights", "Club Laser", "Sunset",          "Fire Glow",       "Blue Hour",
};

}  // namespace lumivex
