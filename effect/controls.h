// The effect's controls: one row each, in the order the host lists them. The
// effect declares its parameters from this table, the pipeline feeds the
// final stage from it, and the tests and the README check against it. A new
// control is a row here plus its use in a look or in the light model of the
// final stage's text: its uniform and per-pixel value are declared from here.
#pragma once

#include <iterator>

namespace lumivex {

enum class ControlKind {
    slider,  // a float in [min, max]
    option,  // one of a list; the "Look" list is the look list
    toggle,  // off 0, on 1
    colour,  // red, green and blue: three parameters in a row
};

// What the pipeline does with a control's value.
enum class ControlUse {
    uniform,       // the value as set, into `uniform` (its `component` for a vector)
    radians,       // degrees, into `uniform` as radians
    optionSwitch,  // 1 when the value rounds to the second option, else 0, into the int `uniform`
    look,          // chooses the look's program
    speed,         // the rate of the animation clock behind uTime
    beatFlash,     // switches the flash on the beat behind uBeatFlash
    blur,          // the blur steps of the fine and coarse maps
    depth,         // the relief's depth: uShape of the surface pass
};

// Far outside every range, and small enough that the final stage's chain of
// gains (light or ambient x colour x saturation x contrast x glow x amount)
// stays below float's limit: an infinity there times a zero factor is NaN.
inline constexpr float kFarValue = 1e4f;

struct Control {
    const char* name;
    ControlKind kind;
    const char* group;
    float value[3];  // the default: a colour's channels, else value[0]
    float min, max;  // a slider's range
    ControlUse use;
    // Of the final stage, for the uses that name one: declared from this
    // table, as a float, a vector of the components its rows fill, a vec3
    // for a colour, an int for an option switch.
    const char* uniform;
    int component;  // of a vector uniform
    // The vertex stage hands the value on to every pixel, as the flat value
    // named with d for the uniform's u (uGlow: dGlow); else only the vertex
    // stage reads it.
    bool toPixels;
    const char* const* options;  // an option list but the look list
    int optionCount;
    // Where a stored value is held (NaN as 0) before any stage uses it. Hosts
    // may store anything a float holds, and a divisor of 0, an overflow to
    // infinity or a NaN reaching clamp() gives black or undefined pixels on
    // a GPU. Every range lies well inside, so values in range are kept bit
    // for bit. A "radians" control outside its range is instead wrapped
    // into it: the same light.
    float holdMin = -kFarValue;
    float holdMax = kFarValue;
};

inline constexpr const char* kColorsOptions[] = {"Look", "Custom"};

inline constexpr Control kControls[] = {
    {"Look", ControlKind::option, "Light", {0}, 0, 0, ControlUse::look, nullptr, 0, false, nullptr, 0},
    {"Amount", ControlKind::slider, "Light", {1.0f}, 0.0f, 1.0f, ControlUse::uniform, "uAmount", 0, true, nullptr, 0},
    {"Intensity", ControlKind::slider, "Light", {1.0f}, 0.0f, 3.0f,
     ControlUse::uniform, "uIntensity", 0, false, nullptr, 0},
    {"Light Angle", ControlKind::slider, "Light", {0.0f}, -180.0f, 180.0f,
     ControlUse::radians, "uAngle", 0, false, nullptr, 0},
    // Past 4 the light's own clamp gives the same height.
    {"Light Height", ControlKind::slider, "Light", {0.0f}, -1.0f, 1.0f,
     ControlUse::uniform, "uHeight", 0, false, nullptr, 0, -4.0f, 4.0f},
    // 1 + wrap divides: at -1, the lowest, it stays at least 0.4.
    {"Softness", ControlKind::slider, "Light", {0.4f}, 0.0f, 1.0f, ControlUse::uniform, "uSoft", 0, false, nullptr, 0,
     -1.0f, kFarValue},
    {"Ambient", ControlKind::slider, "Light", {1.0f}, 0.0f, 3.0f, ControlUse::uniform, "uAmbient", 0, false, nullptr, 0},
    {"Speed", ControlKind::slider, "Light", {1.0f}, 0.0f, 4.0f, ControlUse::speed, nullptr, 0, false, nullptr, 0},
    {"Flash On Beat", ControlKind::toggle, "Light", {0.0f}, 0, 1, ControlUse::beatFlash, nullptr, 0, false, nullptr, 0},
    {"Colors", ControlKind::option, "Color", {0.0f}, 0, 0, ControlUse::optionSwitch, "uCustom", 0, false, kColorsOptions,
     static_cast<int>(std::size(kColorsOptions))},
    {"Key Color", ControlKind::colour, "Color", {1.0f, 0.6f, 0.3f}, 0, 1,
     ControlUse::uniform, "uKeyCol", 0, false, nullptr, 0},
    {"Fill Color", ControlKind::colour, "Color", {0.1f, 0.3f, 0.6f}, 0, 1,
     ControlUse::uniform, "uFillCol", 0, false, nullptr, 0},
    {"Saturation", ControlKind::slider, "Color", {1.0f}, 0.0f, 2.0f, ControlUse::uniform, "uSat", 0, false, nullptr, 0},
    {"Contrast", ControlKind::slider, "Color", {1.0f}, 0.5f, 2.0f,
     ControlUse::uniform, "uContrast", 0, false, nullptr, 0},
    {"Vignette", ControlKind::slider, "Color", {1.0f}, 0.0f, 2.0f,
     ControlUse::uniform, "uVignette", 0, false, nullptr, 0},
    {"Glow", ControlKind::slider, "Color", {1.0f}, 0.0f, 3.0f, ControlUse::uniform, "uGlow", 0, false, nullptr, 0},
    {"Depth", ControlKind::slider, "Shape", {1.0f}, 0.0f, 3.0f, ControlUse::depth, nullptr, 0, false, nullptr, 0},
    // The blur folds its taps into texel weights that reach as far as its
    // range's steps do, no further.
    {"Smooth", ControlKind::slider, "Shape", {0.5f}, 0.0f, 1.0f, ControlUse::blur, nullptr, 0, false, nullptr, 0, 0.0f,
     1.0f},
    // The patterns divide by it.
    {"Pattern Size", ControlKind::slider, "Shape", {1.0f}, 0.3f, 3.0f,
     ControlUse::uniform, "uPattern", 0, false, nullptr, 0, 0.01f, kFarValue},
    {"Spot X", ControlKind::slider, "Shape", {0.5f}, 0.0f, 1.0f, ControlUse::uniform, "uSpot", 0, false, nullptr, 0},
    {"Spot Y", ControlKind::slider, "Shape", {0.45f}, 0.0f, 1.0f, ControlUse::uniform, "uSpot", 1, false, nullptr, 0},
};

inline constexpr int kControlCount = static_cast<int>(std::size(kControls));

// Host parameters a control takes: three for a colour, else one.
constexpr int parameterCount(const Control& c) { return c.kind == ControlKind::colour ? 3 : 1; }

// The first host parameter index of each control, as the host numbers them.
constexpr int parameterIndex(int control) {
    int index = 0;
    for (int i = 0; i < control; ++i) index += parameterCount(kControls[i]);
    return index;
}

inline constexpr int kParameterCount = parameterIndex(kControlCount);

// Every host parameter at its control's default, by index.
inline void defaultParameters(float (&values)[kParameterCount]) {
    for (int i = 0; i < kControlCount; ++i)
        for (int c = 0; c < parameterCount(kControls[i]); ++c) values[parameterIndex(i) + c] = kControls[i].value[c];
}

// The row of a control by its name, or -1.
constexpr int controlNamed(const char* name) {
    for (int i = 0; i < kControlCount; ++i) {
        const char* a = kControls[i].name;
        const char* b = name;
        while (*a && *a == *b) ++a, ++b;
        if (*a == *b) return i;
    }
    return -1;
}

// The first host parameter of a control by its name, or -1.
constexpr int parameterNamed(const char* name) {
    const int control = controlNamed(name);
    return control < 0 ? -1 : parameterIndex(control);
}

// The row of the control with a use the pipeline itself reads, or -1.
constexpr int controlUsedFor(ControlUse use) {
    for (int i = 0; i < kControlCount; ++i)
        if (kControls[i].use == use) return i;
    return -1;
}

}  // namespace lumivex
