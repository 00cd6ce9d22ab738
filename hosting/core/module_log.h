// The one log channel of the modules a host program loads. FFGL's log
// callback carries no context, so every module of the process writes into
// this channel: each line is kept (the last few, numbered) so that an
// error the host reports can quote what the module said, and handed on to
// the sink the host program sets (GStreamer's debug log, OBS's log).
// Safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ffgl_types.h"

namespace hosting {

// The callback to give modules (SetLogCallback).
FFLogCallback moduleLogCallback();

// Where lines go besides the kept ones; null: only kept.
using LogSink = void (*)(const char* line);
void setModuleLogSink(LogSink sink);

// The number the next line will get: take it before a call, then ask for
// the lines since.
uint64_t moduleLogMark();
// The kept lines logged since `mark`, oldest first (at most the last 32).
std::vector<std::string> moduleLogSince(uint64_t mark);

}  // namespace hosting
