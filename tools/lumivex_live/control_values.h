// The host's copy of the values it has sent, and the conversions between
// a control's face and the value the module takes.
#pragma once

#include <string>
#include <vector>

#include "lumivex_render/param_catalog.h"
#include "lumivex_render/param_values.h"

namespace renderer::live {

// By parameter index: numbers for every type, texts for text types.
struct ParamValues {
    std::vector<float> numbers;
    std::vector<std::string> texts;
};

// The catalogue's defaults.
ParamValues defaultValues(const ParamCatalog& catalog);
void applySetting(ParamValues& values, const ParamSetting& setting);

// A colour channel's value to 0..1 and back, through its own range.
float toUnit(const ParamInfo& p, float value);
float fromUnit(const ParamInfo& p, float unit);

// The element whose value is nearest to `value`; -1 when there are none.
int optionIndex(const ParamInfo& p, float value);

// A printf-style format that prints `text` as it is (every % doubled), for
// widgets that show a value through a format.
std::string literalFormat(const std::string& text);

}  // namespace renderer::live
