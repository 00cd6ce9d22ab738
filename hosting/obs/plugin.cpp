// The OBS module: the "FFGL Effect" filter, and what FFGL modules log
// written into OBS's log.
#include <obs-module.h>

#include "ffgl_filter.h"
#include "hosting/core/module_log.h"

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("vando-lumivex-obs", "en-US")

namespace {

void logLine(const char* line) { blog(LOG_INFO, "[FFGL] %s", line); }

}  // namespace

MODULE_EXPORT const char* obs_module_description(void) {
    return "FFGL Effect: FFGL 2.x video effects as an OBS filter (Vando Lumivex)";
}

bool obs_module_load(void) {
    hosting::setModuleLogSink(&logLine);
    obs_register_source(&obsffgl::filterInfo());
    return true;
}

void obs_module_unload(void) { hosting::setModuleLogSink(nullptr); }
