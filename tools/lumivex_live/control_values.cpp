/*
 * Keeps the numbers and texts of a module's parameters in two lists of the catalogue's size, and
 * converts single values between a parameter's range and the forms its controls use.
 */
#include "lumivex_live/control_values.h"

#include <cmath>

#include "host/ffgl_types.h"

namespace live {

ParamValues defaultValues(const hosting::ParamCatalog& catalog) {
    ParamValues v;
    v.numbers.resize(catalog.size());
    v.texts.resize(catalog.size());
    for (size_t i = 0; i < catalog.size(); ++i) {
        v.numbers[i] = catalog[i].defaultValue;
        v.texts[i] = catalog[i].defaultText;
    }
    return v;
}

void applySetting(ParamValues& values, const hosting::ParamSetting& s) {
    // defaultValues gives both lists the same size, so one check covers either; a setting beyond
    // it is dropped.
    if (s.index >= values.numbers.size()) return;
    if (s.isText)
        values.texts[s.index] = s.text;
    else
        values.numbers[s.index] = s.value;
}

float toUnit(const hosting::ParamInfo& p, float value) {
    // An empty range would divide by zero. A range running down works: from 1 to 0, the value 0.25
    // becomes 0.75.
    if (p.max == p.min) return 0.0f;
    const float u = (value - p.min) / (p.max - p.min);
    return u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
}

float fromUnit(const hosting::ParamInfo& p, float unit) { return p.min + unit * (p.max - p.min); }

int optionIndex(const hosting::ParamInfo& p, float value) {
    int best = -1;
    float bestDistance = 0.0f;
    for (size_t e = 0; e < p.elements.size(); ++e) {
        const float d = std::fabs(p.elements[e].value - value);
        // Strictly less, so on a tie the earlier element wins: 0.5 between values 0 and 1 picks
        // the first.
        if (best < 0 || d < bestDistance) {
            best = int(e);
            bestDistance = d;
        }
    }
    return best;
}

std::string literalFormat(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace live
