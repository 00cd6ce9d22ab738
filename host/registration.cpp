// Registers the module's one plugin, Lumivex, when the library is loaded.

#include <new>

#include "effect/lumivex.h"
#include "host/ffgl_plugin_info.h"

namespace {

FFResult createInstance(CFFGLPlugin** instance) {
    if (!instance) return FF_FAIL;
    // No exception may leave plugMain: without memory the host is told "no".
    *instance = new (std::nothrow) Lumivex();
    return *instance ? FF_SUCCESS : FF_FAIL;
}

const CFFGLPluginInfo pluginInfo(createInstance, Lumivex::descriptor.uniqueId, Lumivex::descriptor.pluginName,
                                 2, 1,  // FFGL API 2.1
                                 1, 0,  // plugin version 1.0
                                 FF_EFFECT, Lumivex::descriptor.description,
                                 "Vando Lumivex by the Vando team - real-time relighting for live video");

}  // namespace
