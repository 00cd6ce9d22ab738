// The plugin's parameters as a host learns them: everything the global
// FFGL codes tell about each one (name, type, group, range, default,
// option elements, a file parameter's extensions). Read once after FF_INITIALISE_V2; no GL needed.
#pragma once

#include <string>
#include <vector>

#include "hosting/core/plugin_module.h"

namespace hosting {

struct OptionElement {
    std::string name;
    float value = 0.0f;
};

struct ParamInfo {
    unsigned index = 0;
    std::string name;
    unsigned type = 0;  // FF_TYPE_*
    std::string group;
    float min = 0.0f, max = 1.0f;  // FF_GET_RANGE
    float defaultValue = 0.0f;
    std::string defaultText;              // text-valued types
    std::vector<OptionElement> elements;  // option lists
    std::vector<std::string> fileExtensions;  // file parameters: "png", "jpg" (none: any file)
};

using ParamCatalog = std::vector<ParamInfo>;

ParamCatalog readCatalog(const hosting::PluginModule& module);

// A short name of an FFGL parameter type for listings ("slider", "option" ...).
std::string typeName(unsigned type);

}  // namespace hosting
