// --list: what a plugin says about itself through the global FFGL codes
// (its information records, capabilities and every parameter), printed on
// standard output.
#pragma once

#include <string>

#include "hosting/core/plugin_module.h"
#include "session/effect_session.h"

namespace session {

bool listPlugin(EffectSession& session, std::string& error);

// The name in the plugin's information record ("" when it gives none).
std::string pluginName(const hosting::PluginModule& module);

}  // namespace session
