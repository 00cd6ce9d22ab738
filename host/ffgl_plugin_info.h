// The plugin information record and instance factory registered with the
// dispatcher by static initialisation, before the host can make its first call.
#pragma once

#include <string>

#include "host/ffgl_types.h"

class CFFGLPlugin;
typedef FFResult (*FFGLPluginFactory)(CFFGLPlugin** instance);
typedef FFResult (*FFGLInitHook)();

class CFFGLPluginInfo {
public:
    CFFGLPluginInfo(FFGLPluginFactory factory, const char* uniqueId, const char* name, FFUInt32 apiMajor,
                    FFUInt32 apiMinor, FFUInt32 pluginMajor, FFUInt32 pluginMinor, FFUInt32 type,
                    const char* description, const char* about, FFGLInitHook initHook = nullptr,
                    FFGLInitHook deinitHook = nullptr);
    ~CFFGLPluginInfo();
    CFFGLPluginInfo(const CFFGLPluginInfo&) = delete;
    CFFGLPluginInfo& operator=(const CFFGLPluginInfo&) = delete;

    const PluginInfoStruct* GetPluginInfo() const { return &record.info; }
    const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &record.extended; }
    FFGLPluginFactory GetFactory() const { return factory; }
    FFGLInitHook GetInitHook() const { return initHook; }
    FFGLInitHook GetDeinitHook() const { return deinitHook; }

    // The one record registered in this module, or null before registration.
    static const CFFGLPluginInfo* Registered();

private:
    // The information record followed directly by its extended part.
    struct Record {
        PluginInfoStruct info;
        PluginExtendedInfoStruct extended;
    } record;
    std::string description;
    std::string about;
    FFGLPluginFactory factory;
    FFGLInitHook initHook;
    FFGLInitHook deinitHook;
};
