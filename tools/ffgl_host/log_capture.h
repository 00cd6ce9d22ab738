// The host's log callback: every line the plugin sends is stored in one
// process-wide list that tests read and clear. (The FFGL log callback has no
// user-data argument, so the store is necessarily global.)
#pragma once

#include <string>
#include <vector>

#include "host/ffgl_types.h"

namespace ffglhost {

// The function to hand to PluginModule::setLogCallback. A null text is
// recorded as "(null)" so that a plugin sending one is visible.
void FF_CALL captureLogLine(char* text);

// A copy of the lines received since the last clear, oldest first.
std::vector<std::string> logLines();
size_t logLineCount();
void clearLogLines();

}  // namespace ffglhost
