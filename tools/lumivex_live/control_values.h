// The host's copy of the values it has sent, and the conversions between
// a control's face and the value the module takes.
#pragma once

#include <string>
#include <vector>

#include "hosting/core/param_catalog.h"
#include "hosting/core/param_values.h"

namespace live {

// By parameter index: numbers for every type, texts for text types.
struct ParamValues {
    std::vector<float> numbers;
    std::vector<std::string> texts;
};

// The catalogue's defaults.
ParamValues defaultValues(const hosting::ParamCatalog& catalog);
void applySetting(ParamValues& values, const hosting::ParamSetting& setting);

// A colour channel's value to 0..1 and back, through its own range.
float toUnit(const hosting::ParamInfo& p, float value);
float fromUnit(const hosting::ParamInfo& p, float unit);

// The element whose value is nearest to `value`; -1 when there are none.
int optionIndex(const hosting::ParamInfo& p, float value);

// A printf-style format that prints `text` as it is (every % doubled), for
// widgets that show a value through a format.
std::string literalFormat(const std::string& text);

}  // namespace live
