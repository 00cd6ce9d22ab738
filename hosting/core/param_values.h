// Turning what the user typed ("Light Angle=45", "Key Color=1,0.5,0.2",
// "--look Disco Ball") into FFGL parameter values, checked against the
// plugin's own names, types, ranges and option elements.
#pragma once

#include <string>
#include <vector>

#include "hosting/core/param_catalog.h"

namespace hosting {

struct ParamSetting {
    unsigned index = 0;
    float value = 0.0f;
    bool isText = false;
    std::string text;

    static ParamSetting number(unsigned index, float value) {
        ParamSetting s;
        s.index = index;
        s.value = value;
        return s;
    }
};

// The parameter named `name`, ignoring case and surrounding spaces; null if none.
const ParamInfo* findParam(const ParamCatalog& catalog, const std::string& name);
// The option parameter that picks the look ("Look"); null if the plugin has none.
const ParamInfo* findLookParam(const ParamCatalog& catalog);

// "Name=value" to one setting (three for an RGB colour given as r,g,b),
// appended to `out`. On a mistake: false and a message naming it.
bool resolveSetting(const ParamCatalog& catalog, const std::string& assignment, std::vector<ParamSetting>& out,
                    std::string& error);
// A look by element name (any case) or index.
bool resolveLook(const ParamCatalog& catalog, const std::string& nameOrIndex, ParamSetting& out, std::string& error);

// The candidate closest to `typed` (few edits or a shared beginning), or "".
std::string closestName(const std::vector<std::string>& candidates, const std::string& typed);
// Numbers for messages: 45, 0.5, -180.
std::string formatNumber(double value);

}  // namespace hosting
