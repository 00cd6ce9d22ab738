#include "host/ffgl_plugin_info.h"

#include <cstring>

namespace {
const CFFGLPluginInfo* registeredInfo = nullptr;

// Copies byte by byte, at most `size` bytes, stopping after the first zero
// copied; the rest of the field stays zero. A text of `size` or more
// characters fills the field without a terminator, as hosts expect.
void copyField(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    if (!text) return;
    for (size_t i = 0; i < size; ++i) {
        field[i] = text[i];
        if (text[i] == '\0') break;
    }
}
}  // namespace

CFFGLPluginInfo::CFFGLPluginInfo(FFGLPluginFactory factory_, const char* uniqueId, const char* name,
                                 FFUInt32 apiMajor, FFUInt32 apiMinor, FFUInt32 pluginMajor, FFUInt32 pluginMinor,
                                 FFUInt32 type, const char* description_, const char* about_, FFGLInitHook initHook_,
                                 FFGLInitHook deinitHook_)
    : description(description_ ? description_ : ""),
      about(about_ ? about_ : ""),
      factory(factory_),
      initHook(initHook_),
      deinitHook(deinitHook_) {
    std::memset(&record, 0, sizeof(record));
    record.info.APIMajorVersion = apiMajor;
    record.info.APIMinorVersion = apiMinor;
    copyField(record.info.PluginUniqueID, sizeof(record.info.PluginUniqueID), uniqueId);
    copyField(record.info.PluginName, sizeof(record.info.PluginName), name);
    record.info.PluginType = type;
    record.extended.PluginMajorVersion = pluginMajor;
    record.extended.PluginMinorVersion = pluginMinor;
    record.extended.Description = description.c_str();
    record.extended.About = about.c_str();
    record.extended.FreeFrameExtendedDataSize = 0;
    record.extended.FreeFrameExtendedDataBlock = nullptr;
    registeredInfo = this;
}

CFFGLPluginInfo::~CFFGLPluginInfo() {
    if (registeredInfo == this) registeredInfo = nullptr;
}

const CFFGLPluginInfo* CFFGLPluginInfo::Registered() { return registeredInfo; }
