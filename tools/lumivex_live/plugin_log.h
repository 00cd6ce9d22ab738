// The module's log lines (SetLogCallback), kept until the window's next
// frame shows them. The FFGL callback has no user-data argument and a
// module may log from any thread, so this is one guarded process-wide list.
#pragma once

#include <string>
#include <vector>

#include "host/ffgl_types.h"

namespace live {

void FF_CALL collectPluginLog(char* text);
// The lines since the last call, oldest first.
std::vector<std::string> takePluginLog();

}  // namespace live
