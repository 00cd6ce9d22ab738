// What the centre of a flat mid-grey picture (0.5, 0.5, 0.5, opaque) becomes
// under a few looks, at default settings, to three digits: held both by the
// final pass alone (gl/shader_sources_test.cpp) and by the whole effect
// through plugMain (host/looks_test.cpp).
#pragma once

namespace looktest {

struct MidGreyCentre {
    int look;
    float rgba[4];
};

inline constexpr MidGreyCentre kMidGreyCentres[] = {
    {0, {0.085f, 0.079f, 0.0715f, 1}},  // Split Lighting
    {7, {0.874f, 0.874f, 0.874f, 1}},   // High Key
    {8, {0.174f, 0.159f, 0.143f, 1}},   // Low Key
    {23, {0.239f, 0.285f, 0.492f, 1}},  // Blue Hour
    {5, {1, 1, 1, 1}},                  // Direct Flash
};

}  // namespace looktest
