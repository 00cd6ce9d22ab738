// What a module says it is, read once through the global FFGL codes after
// it is initialised: its information records, capabilities and every
// parameter. No GL needed, so a host can describe modules it never draws
// with (a registry scan, a list of effects to choose from).
#pragma once

#include <string>

#include "hosting/core/param_catalog.h"
#include "hosting/core/plugin_module.h"

namespace hosting {

struct ModuleDescription {
    std::string path;
    std::string name;  // the information record's name (at most 16 characters)
    std::string id;    // the four-character unique ID
    unsigned type = FF_EFFECT;
    unsigned apiMajor = 0, apiMinor = 0;
    unsigned versionMajor = 0, versionMinor = 0;
    std::string description, about;
    unsigned minInputs = 0, maxInputs = 0;
    bool takesTime = false;  // FF_CAP_SET_TIME: the host's time through FF_SET_TIME
    ParamCatalog params;
};

// False, with the reason, when the module gives no information record.
bool describeModule(const PluginModule& module, ModuleDescription& out, std::string& error);

// Why a described module cannot be hosted as a video effect on one input
// ("" when it can): an FFGL 2.x effect that takes one input.
std::string whyNotHostableEffect(const ModuleDescription& d);

// The text of a fixed-size, maybe unterminated field of a record.
std::string fixedText(const char* text, size_t size);

}  // namespace hosting
