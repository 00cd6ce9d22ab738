// An FFGL module's parameters as frei0r hosts see them. frei0r knows only
// doubles (0 .. 1), booleans, colours, positions and strings, so:
//   - a slider, an integer and the other single numbers: a double, 0 .. 1
//     spread over the parameter's own range (its explanation says how:
//     "Light Angle, -180 .. 180: 0 = -180, 0.5 = 0, 1 = 180");
//   - a toggle or an event: a bool;
//   - a red, green, blue triplet: one colour, each channel 0 .. 1 spread
//     over that channel's range;
//   - an option list: a string, an element's name (any case) or its index
//     ("Golden Hour" or "2"), so a host that takes strings can name it and
//     ffmpeg's filter_params can give either;
//   - a text or a file: a string.
// Out-of-range numbers are held to the range, NaN takes the default, an
// index past the list takes the last element; an unknown name changes
// nothing (and says so). Plain logic: no module, no GL.
#pragma once

#include <string>
#include <vector>

#include "hosting/core/param_catalog.h"
#include "hosting/core/param_values.h"

namespace hosting {
namespace frei0r {

// frei0r's own type numbers (frei0r.h), so this part needs no frei0r header.
enum Frei0rType { kBool = 0, kDouble = 1, kColour = 2, kPosition = 3, kString = 4 };

struct Frei0rParam {
    std::string name;         // the FFGL parameter's name (a colour: its red channel's)
    std::string explanation;  // what it is, its range and how 0 .. 1 maps onto it
    int type = kDouble;
    std::vector<ParamInfo> ffgl;  // the FFGL parameters it sets: three for a colour, else one
};

std::vector<Frei0rParam> frei0rParams(const ParamCatalog& catalog);

// A frei0r double (or a colour channel) onto the FFGL parameter's range,
// and back. Integers are rounded to whole steps.
float numberFromFrei0r(const ParamInfo& p, double value);
double numberToFrei0r(const ParamInfo& p, float value);
// A frei0r double as it is kept and read back: held to 0 .. 1, NaN the
// default's place.
double frei0rNumber(const ParamInfo& p, double value);

// A frei0r bool (0 .. 1, on from 0.5) as an FFGL toggle value, and back.
float toggleFromFrei0r(double value);

// An option list's element from a name (any case, surrounding spaces
// ignored) or an index (a whole number; past the ends: the nearest end).
// False, with the reason and the closest name, when the text is neither.
bool choiceFromText(const ParamInfo& p, const std::string& text, size_t& element, std::string& error);
// The element an FFGL option value stands for (the one nearest to it).
size_t choiceOfValue(const ParamInfo& p, float value);

// The FFGL settings a frei0r double, bool or colour stands for.
std::vector<ParamSetting> settingsFromNumbers(const Frei0rParam& p, const double* values, size_t count);

}  // namespace frei0r
}  // namespace hosting
