// A loaded FFGL plugin module, reached only through its two exports:
// plugMain and SetLogCallback. Everything else a host does goes through
// call() (raw) or the typed wrappers of host.h.
#pragma once

#include <string>

#include "host/ffgl_types.h"

namespace hosting {

typedef FFMixed(FF_CALL* PlugMainFunc)(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
typedef void(FF_CALL* SetLogCallbackFunc)(FFLogCallback callback);

// plugMain input values with all eight bytes set, as a 64-bit host sets
// them: a number leaves the upper half zero.
inline FFMixed uintValue(FFUInt32 value) {
    FFMixed m;
    m.PointerValue = nullptr;
    m.UIntValue = value;
    return m;
}
inline FFMixed pointerValue(const void* pointer) {
    FFMixed m;
    m.PointerValue = const_cast<void*>(pointer);
    return m;
}

class PluginModule {
public:
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    PluginModule() = default;
    ~PluginModule() { unload(); }

    // Opens the library and resolves both exports. A module that lacks
    // plugMain is refused (closed again); SetLogCallback is optional for a
    // host, so its absence only leaves setLogCallbackFunc null.
    bool load(const std::string& path, std::string& error);
    // Closes the library (no FFGL call is made first: that is the caller's job).
    void unload();
    bool loaded() const { return plugMainFunc != nullptr; }

    // The raw plugMain call. Must only be used while loaded().
    FFMixed call(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instance = nullptr) const;
    // Same, with the input as an unsigned value or a pointer (all 8 bytes set).
    FFMixed callUInt(FFUInt32 functionCode, FFUInt32 value, FFInstanceID instance = nullptr) const;
    FFMixed callPtr(FFUInt32 functionCode, const void* pointer, FFInstanceID instance = nullptr) const;

    // Calls the module's SetLogCallback (null switches logging off). Does
    // nothing when the module has no such export.
    void setLogCallback(FFLogCallback callback) const;

    PlugMainFunc plugMainFunc = nullptr;
    SetLogCallbackFunc setLogCallbackFunc = nullptr;
    std::string path;

private:
    void* handle = nullptr;
};

}  // namespace hosting
