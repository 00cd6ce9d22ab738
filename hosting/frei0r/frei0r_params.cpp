/*
 * Turns an FFGL parameter catalogue into the list a frei0r host sees, and converts values between
 * the two. The catalogue is walked once to group, type and explain the parameters; a position in
 * the resulting list is the frei0r index, while the FFGL index stays in the ParamInfo copies. Host
 * numbers are held as places in 0 .. 1 and become FFGL values in settingsFromNumbers, and option
 * texts are resolved by choiceFromText. The functions share no state and work only on their
 * arguments.
 */
#include "hosting/frei0r/frei0r_params.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/ffgl_types.h"
#include "hosting/core/numbers.h"

namespace hosting {
namespace frei0r {
namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 can be,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isColour(const ParamCatalog& c, size_t i) {
    // The size test must come before the two reads ahead. A red without green and blue right
    // behind it is no colour and becomes an ordinary double.
    return c[i].type == FF_TYPE_RED && i + 2 < c.size() && c[i + 1].type == FF_TYPE_GREEN &&
           c[i + 2].type == FF_TYPE_BLUE;
}

// "-180 .. 180: 0 = -180, 0.5 = 0, 1 = 180"
std::string scaleText(const ParamInfo& p) {
    // Taken through the real conversion, so an integer shows its rounded middle: 0 .. 5 gives 3,
    // not 2.5.
    const float mid = numberFromFrei0r(p, 0.5);
    return formatNumber(p.min) + " .. " + formatNumber(p.max) + ": 0 = " + formatNumber(p.min) +
           ", 0.5 = " + formatNumber(mid) + ", 1 = " + formatNumber(p.max);
}

std::string groupText(const ParamInfo& p) { return p.group.empty() ? "" : " [" + p.group + "]"; }

std::string explanationOf(const ParamCatalog& catalog, size_t i, bool colour) {
    const ParamInfo& p = catalog[i];
    if (colour)
        return p.name + ", a colour; each channel 0 .. 1 = " + formatNumber(p.min) + " .. " + formatNumber(p.max) +
               groupText(p);
    switch (p.type) {
        case FF_TYPE_BOOLEAN:
            return p.name + ", on or off" + groupText(p);
        case FF_TYPE_EVENT:
            return p.name + ", an event: on fires it" + groupText(p);
        case FF_TYPE_OPTION: {
            // The empty case is handled apart because size() - 1 would wrap around to a huge
            // unsigned number.
            std::string text = p.name + ", by name or index 0 .. " +
                               std::to_string(p.elements.empty() ? 0 : p.elements.size() - 1) + ":";
            for (size_t e = 0; e < p.elements.size(); ++e)
                text += (e ? ", " : " ") + std::to_string(e) + " " + p.elements[e].name;
            return text + groupText(p);
        }
        case FF_TYPE_TEXT:
            return p.name + ", text" + groupText(p);
        case FF_TYPE_FILE:
            return p.name + ", a file's path" + groupText(p);
        case FF_TYPE_INTEGER:
            return p.name + ", whole numbers " + scaleText(p) + groupText(p);
        default:
            return p.name + ", " + scaleText(p) + groupText(p);
    }
}

int frei0rTypeOf(unsigned ffglType) {
    switch (ffglType) {
        case FF_TYPE_BOOLEAN:
        case FF_TYPE_EVENT:
            return kBool;
        case FF_TYPE_OPTION:
        case FF_TYPE_TEXT:
        case FF_TYPE_FILE:
            return kString;
        default:
            return kDouble;
    }
}

}  // namespace

std::vector<Frei0rParam> frei0rParams(const ParamCatalog& catalog) {
    std::vector<Frei0rParam> out;
    for (size_t i = 0; i < catalog.size(); ++i) {
        const ParamInfo& p = catalog[i];
        // Skipped entries make frei0r indices run behind the catalogue's, so the two must not be
        // mixed.
        if (p.type == FF_TYPE_BUFFER) continue;  // no frei0r host can fill one
        if (p.type == FF_TYPE_OPTION && p.elements.empty()) continue;
        Frei0rParam f;
        f.name = p.name;
        const bool colour = isColour(catalog, i);
        f.explanation = explanationOf(catalog, i, colour);
        if (colour) {
            f.type = kColour;
            f.ffgl.assign(catalog.begin() + long(i), catalog.begin() + long(i) + 3);
            // With the loop's own step this passes green and blue, which would otherwise appear
            // again as doubles.
            i += 2;
        } else {
            f.type = frei0rTypeOf(p.type);
            f.ffgl.push_back(p);
        }
        out.push_back(f);
    }
    return out;
}

float numberFromFrei0r(const ParamInfo& p, double value) {
    // NaN has to be caught first: clamp compares, and NaN would come through it unchanged.
    if (std::isnan(value)) return p.defaultValue;
    const double t = std::clamp(value, 0.0, 1.0);
    // Linear from min to max: on -180 .. 180, 0.75 gives -180 + 0.75 * 360 = 90.
    double v = double(p.min) + t * (double(p.max) - double(p.min));
    if (p.type == FF_TYPE_INTEGER) v = std::round(v);
    // Rounding can step past a fractional bound (2.5 becomes 3), so the result is held again; min
    // and max are sorted because clamp needs its low bound first.
    return float(std::clamp(v, double(std::min(p.min, p.max)), double(std::max(p.min, p.max))));
}

double numberToFrei0r(const ParamInfo& p, float value) {
    const double span = double(p.max) - double(p.min);
    // A range of one point has no places to tell apart, and dividing by its span would be a
    // division by zero.
    if (span == 0.0 || std::isnan(value)) return 0.0;
    return std::clamp((double(value) - double(p.min)) / span, 0.0, 1.0);
}

double frei0rNumber(const ParamInfo& p, double value) {
    // The place is not rounded for integers, so a host reads back the 0.3 it set even when the
    // FFGL value went to a whole step.
    return std::isnan(value) ? numberToFrei0r(p, p.defaultValue) : std::clamp(value, 0.0, 1.0);
}

// NaN fails the comparison and so counts as off.
float toggleFromFrei0r(double value) { return value >= 0.5 ? 1.0f : 0.0f; }

bool choiceFromText(const ParamInfo& p, const std::string& text, size_t& element, std::string& error) {
    if (p.elements.empty()) {
        error = "\"" + p.name + "\" has no elements";
        return false;
    }
    const std::string t = trimmed(text);
    // Names are tried before numbers, so an element called "2" wins over the element at index 2.
    for (size_t e = 0; e < p.elements.size(); ++e)
        if (sameName(p.elements[e].name, t)) {
            element = e;
            return true;
        }
    double n = 0;
    if (parseNumber(t, n)) {
        const double last = double(p.elements.size() - 1);
        // Clamped while still a double, as a negative number cannot be cast to size_t. With four
        // elements "7" gives 3 and "-1" gives 0.
        element = size_t(std::clamp(std::round(n), 0.0, last));
        return true;
    }
    std::vector<std::string> names;
    for (const OptionElement& e : p.elements) names.push_back(e.name);
    const std::string guess = closestName(names, t);
    error = "\"" + p.name + "\" has no element \"" + t + "\"" +
            (guess.empty() ? "" : " (did you mean \"" + guess + "\"?)") + "; the value stays as it was";
    return false;
}

size_t choiceOfValue(const ParamInfo& p, float value) {
    size_t best = 0;
    // The strict comparison keeps the earlier element on a tie. An empty list gives 0, so callers
    // must have elements before indexing with it.
    for (size_t e = 1; e < p.elements.size(); ++e)
        if (std::fabs(p.elements[e].value - value) < std::fabs(p.elements[best].value - value)) best = e;
    return best;
}

std::vector<ParamSetting> settingsFromNumbers(const Frei0rParam& p, const double* values, size_t count) {
    std::vector<ParamSetting> out;
    // Both bounds count: callers may pass three numbers for a parameter that has only one FFGL
    // entry.
    for (size_t c = 0; c < p.ffgl.size() && c < count; ++c) {
        ParamSetting s;
        s.index = p.ffgl[c].index;
        s.value = p.type == kBool ? toggleFromFrei0r(values[c]) : numberFromFrei0r(p.ffgl[c], values[c]);
        out.push_back(s);
    }
    return out;
}

}  // namespace frei0r
}  // namespace hosting
