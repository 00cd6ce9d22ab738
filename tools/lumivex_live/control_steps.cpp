/*
 * Works out new parameter values for key, wheel and reset input without storing or sending them:
 * the functions read a ParamInfo or the catalogue and return the result for the caller to apply.
 * Option steps start from the element optionIndex finds nearest to the current value, and resets
 * come back as lists of settings.
 */
#include "lumivex_live/control_steps.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/ffgl_types.h"

namespace live {
namespace {

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can be.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isAngle(const hosting::ParamInfo& p) {
    const std::string name = lower(p.name);
    for (const char* word : {"angle", "direction", "rotation", "azimuth", "elevation"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

bool isNumberText(const std::string& text) {
    // strtod consumes nothing of an empty text, and the end check alone would take that for a
    // number.
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end && *end == 0;
}

}  // namespace

int lookParameter(const hosting::ParamCatalog& catalog) {
    int first = -1;
    for (size_t i = 0; i < catalog.size(); ++i) {
        if (catalog[i].type != FF_TYPE_OPTION || catalog[i].elements.empty()) continue;
        if (lower(catalog[i].name) == "look") return int(i);
        if (first < 0) first = int(i);
    }
    return first;
}

float steppedOption(const hosting::ParamInfo& p, float value, int steps) {
    const int count = int(p.elements.size());
    if (count == 0) return value;
    const int at = std::max(optionIndex(p, value), 0);
    // C++ remainders keep the sign: with 3 elements, stepping -1 from 0 gives -1, then -1 + 3 = 2,
    // the last element.
    const int next = ((at + steps) % count + count) % count;
    return p.elements[size_t(next)].value;
}

bool optionAt(const hosting::ParamInfo& p, int position, float& value) {
    if (position < 0 || size_t(position) >= p.elements.size()) return false;
    value = p.elements[size_t(position)].value;
    return true;
}

float steppedSlider(const hosting::ParamInfo& p, float value, float notches) {
    // A range may run downwards, and std::clamp needs its bounds in order.
    const float lo = std::fmin(p.min, p.max), hi = std::fmax(p.min, p.max);
    const float step = p.type == FF_TYPE_INTEGER ? 1.0f : (hi - lo) / 100.0f;
    float v = value + notches * step;
    // A fractional notch on an integer slider can round away: 5 + 0.4 goes back to 5.
    if (p.type == FF_TYPE_INTEGER) v = std::round(v);
    return std::clamp(v, lo, hi);
}

std::vector<hosting::ParamSetting> defaultSettings(const hosting::ParamCatalog& catalog, unsigned index,
                                                   unsigned count) {
    std::vector<hosting::ParamSetting> out;
    for (unsigned i = index; i < index + count && i < catalog.size(); ++i) {
        const hosting::ParamInfo& p = catalog[i];
        if (p.type == FF_TYPE_EVENT || p.type == FF_TYPE_BUFFER) continue;
        hosting::ParamSetting s;
        s.index = i;
        if (ffIsTextType(p.type)) {
            s.isText = true;
            s.text = p.defaultText;
        } else {
            s.value = p.defaultValue;
        }
        out.push_back(s);
    }
    return out;
}

std::vector<hosting::ParamSetting> allDefaultSettings(const hosting::ParamCatalog& catalog) {
    return defaultSettings(catalog, 0, unsigned(catalog.size()));
}

std::string withUnit(const hosting::ParamInfo& p, const std::string& text) {
    // On an angle, "45" gets the sign but "Auto" does not.
    if (!isAngle(p) || !isNumberText(text)) return text;
    return text + "\u00b0";  // the default font has the degree sign
}

}  // namespace live
