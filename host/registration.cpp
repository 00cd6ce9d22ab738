// Registers the module's one plugin, Lumivex, when the library is loaded.

#include <new>

#include "effect/lumivex.h"
#include "host/ffgl_plugin_info.h"

// The build gives the project's version; the plain fallback keeps the file
// compilable on its own.
#ifndef LUMIVEX_VERSION_MAJOR
#define LUMIVEX_VERSION_MAJOR 1
#define LUMIVEX_VERSION_MINOR 0
#endif

namespace {

FFResult createInstance(CFFGLPlugin** instance) {
    if (!instance) return FF_FAIL;
    // No exception may leave plugMain: without memory the host is told "no".
    *instance = new (std::nothrow) Lumivex();
    return *instance ? FF_SUCCESS : FF_FAIL;
}

const CFFGLPluginInfo pluginInfo(createInstance, Lumivex::descriptor.uniqueId, Lumivex::descriptor.pluginName,
                                 2, 1,  // FFGL API 2.1
                                 LUMIVEX_VERSION_MAJOR, LUMIVEX_VERSION_MINOR,
                                 FF_EFFECT, Lumivex::descriptor.description,
                                 "Vando Lumivex by the Vando Lumivex authors - real-time relighting for live video");

}  // namespace
