/*
 * Opens a shared library, resolves its two exports and forwards calls to plugMain. The handle and
 * function pointers are set only once plugMain is found and are cleared together on unload, so
 * loaded() can go by plugMain alone. callUInt and callPtr just pack their argument and pass
 * through call().
 */
#include "hosting/core/plugin_module.h"

#include "hosting/core/module_loader.h"

namespace hosting {

bool PluginModule::load(const std::string& modulePath, std::string& error) {
    // Whatever was loaded goes first, so a failed load leaves the object empty, not with the
    // former module.
    unload();
    void* h = platform::openModule(modulePath, error);
    if (!h) return false;
    auto plug = reinterpret_cast<PlugMainFunc>(platform::findSymbol(h, "plugMain"));
    if (!plug) {
        error = "module " + modulePath + " exports no plugMain";
        platform::closeModule(h);
        return false;
    }
    handle = h;
    plugMainFunc = plug;
    setLogCallbackFunc = reinterpret_cast<SetLogCallbackFunc>(platform::findSymbol(h, "SetLogCallback"));
    path = modulePath;
    return true;
}

void PluginModule::unload() {
    platform::closeModule(handle);
    handle = nullptr;
    plugMainFunc = nullptr;
    setLogCallbackFunc = nullptr;
    path.clear();
}

FFMixed PluginModule::call(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instance) const {
    return plugMainFunc(functionCode, inputValue, instance);
}

FFMixed PluginModule::callUInt(FFUInt32 functionCode, FFUInt32 value, FFInstanceID instance) const {
    return call(functionCode, uintValue(value), instance);
}

FFMixed PluginModule::callPtr(FFUInt32 functionCode, const void* pointer, FFInstanceID instance) const {
    return call(functionCode, pointerValue(pointer), instance);
}

void PluginModule::setLogCallback(FFLogCallback callback) const {
    if (setLogCallbackFunc) setLogCallbackFunc(callback);
}

}  // namespace hosting
