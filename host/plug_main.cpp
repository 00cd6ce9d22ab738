// plugMain: the one entry point every host request goes through. It answers
// global queries from the registered information record and a prototype
// instance, and routes instance requests to live instances.
//
// Hosts are not always well behaved, so this dispatcher checks what the
// interface leaves to trust: every record pointer is null-tested and an
// instance ID must be one we handed out and have not yet destroyed (a stale
// or twice-freed ID answers FF_FAIL instead of touching freed memory).
// Nothing is thrown across this boundary.
//
// Hosts call from several threads at once: a render thread per output, a UI
// thread reading and setting values, a loader creating instances. The
// registry of live instances and the prototype are what those calls share
// here; every lookup reads them under a shared lock (no allocation), and
// only instantiate, deinstantiate and the global set-up write them.

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <vector>

#include "host/ffgl_plugin.h"
#include "host/ffgl_plugin_info.h"
#include "host/log_channel.h"

#if defined(_WIN32)
#define FF_EXPORT extern "C" __declspec(dllexport)
#else
#define FF_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

std::shared_mutex registryLock;
CFFGLPlugin* prototype = nullptr;          // guarded by registryLock
std::vector<CFFGLPlugin*> liveInstances;  // guarded by registryLock

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

FFMixed uintResult(FFUInt32 v) {
    FFMixed r;
    r.PointerValue = nullptr;  // zero the upper half; hosts read the low 32 bits
    r.UIntValue = v;
    return r;
}

FFMixed pointerResult(const void* p) {
    FFMixed r;
    r.PointerValue = const_cast<void*>(p);
    return r;
}

FFMixed floatResult(float f) {
    FFUInt32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return uintResult(bits);
}

float floatFromBits(FFUInt32 bits) {
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Codes 7 and 18 report failure with this pointer value, not with null.
const FFMixed kFailPointer = pointerResult(reinterpret_cast<void*>(static_cast<uintptr_t>(FF_FAIL)));

CFFGLPlugin* makePlugin() {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    if (!info || !info->GetFactory()) return nullptr;
    CFFGLPlugin* plugin = nullptr;
    if (info->GetFactory()(&plugin) != FF_SUCCESS) {
        delete plugin;
        return nullptr;
    }
    return plugin;
}

// The prototype answers list and capability queries; made on first need.
// The library's init hook (if one is registered) runs whenever the prototype
// is made, and on every FF_INITIALISE_V2. Called with registryLock held for
// writing.
CFFGLPlugin* makePrototypeLocked(const CFFGLPluginInfo* info) {
    if (!prototype) {
        if (FFGLInitHook hook = info->GetInitHook()) {
            if (hook() != FF_SUCCESS) return nullptr;
        }
        prototype = makePlugin();
    }
    return prototype;
}

CFFGLPlugin* ensurePrototype() {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    if (!info) return nullptr;
    {
        ReadLock lock(registryLock);
        if (prototype) return prototype;
    }
    WriteLock lock(registryLock);
    return makePrototypeLocked(info);
}

FFResult initialise(const CFFGLPluginInfo* info) {
    WriteLock lock(registryLock);
    if (prototype) {
        FFGLInitHook hook = info->GetInitHook();
        return hook ? hook() : FF_SUCCESS;
    }
    return makePrototypeLocked(info) ? FF_SUCCESS : FF_FAIL;
}

void deinitialise(const CFFGLPluginInfo* info) {
    WriteLock lock(registryLock);
    delete prototype;
    prototype = nullptr;
    if (FFGLInitHook hook = info->GetDeinitHook()) hook();
}

CFFGLPlugin* liveInstance(FFInstanceID id) {
    if (!id) return nullptr;
    ReadLock lock(registryLock);
    for (CFFGLPlugin* p : liveInstances)
        if (p == id) return p;
    return nullptr;
}

// Takes an instance out of the registry; false when it was not there (a
// second deinstantiate racing the first gets no instance to free twice).
bool unregister(CFFGLPlugin* plugin) {
    WriteLock lock(registryLock);
    for (size_t i = 0; i < liveInstances.size(); ++i) {
        if (liveInstances[i] == plugin) {
            liveInstances.erase(liveInstances.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// "Own list if an instance is named, else the prototype's."
CFFGLPluginManager* listOwner(FFInstanceID id) {
    if (id) return liveInstance(id);
    return ensurePrototype();
}

const ParamInfo* prototypeParam(FFUInt32 index) {
    CFFGLPlugin* proto = ensurePrototype();
    return proto ? proto->FindParamInfo(index) : nullptr;
}

FFUInt32 prototypeParamType(FFUInt32 index) {
    const ParamInfo* p = prototypeParam(index);
    return p ? p->type : FF_FAIL;
}

FFMixed instantiate(const FFGLViewportStruct* viewport) {
    if (!CFFGLPluginInfo::Registered() || !viewport) return kFailPointer;
    CFFGLPlugin* proto = ensurePrototype();
    if (!proto) return kFailPointer;
    std::unique_ptr<CFFGLPlugin> plugin(makePlugin());
    if (!plugin) return kFailPointer;

    // Push every default through the instance's own setters, as hosts expect
    // a fresh instance to hold the values the list reports.
    const FFUInt32 count = proto->GetNumParams();
    for (FFUInt32 i = 0; i < count; ++i) {
        const ParamInfo* p = proto->FindParamInfo(i);
        FFResult rc = FF_FAIL;
        if (p && ffIsTextType(p->type))
            rc = plugin->SetTextParameter(i, p->defaultText.c_str());
        else if (p)
            rc = plugin->SetFloatParameter(i, p->defaultFloat);
        if (rc == FF_FAIL) return kFailPointer;
    }

    // Registered before InitGL: once InitGL has made GL objects, nothing may
    // fail before the host owns the instance. No one else knows its ID yet.
    {
        WriteLock lock(registryLock);
        liveInstances.push_back(plugin.get());
    }
    if (plugin->InitGL(viewport) != FF_SUCCESS) {
        unregister(plugin.get());
        plugin->DeInitGL();
        return kFailPointer;
    }
    return pointerResult(plugin.release());
}

FFMixed deinstantiate(CFFGLPlugin* plugin) {
    if (!unregister(plugin)) return uintResult(FF_FAIL);
    if (plugin->connected.exchange(false)) plugin->Disconnect();
    plugin->DeInitGL();
    delete plugin;
    return uintResult(FF_SUCCESS);
}

FFUInt32 capability(CFFGLPlugin* proto, FFUInt32 cap) {
    switch (cap) {
        case FF_CAP_SET_TIME: return proto->GetTimeSupported() ? FF_TRUE : FF_FALSE;
        case FF_CAP_MINIMUM_INPUT_FRAMES: return static_cast<FFUInt32>(proto->GetMinInputs());
        case FF_CAP_MAXIMUM_INPUT_FRAMES: return static_cast<FFUInt32>(proto->GetMaxInputs());
        case FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION:
            return proto->GetTopLeftTextureOrientationSupported() ? FF_TRUE : FF_FALSE;
        default: return FF_FALSE;  // retired and unknown capabilities read "no", not failure
    }
}

// Copies at most maxToWrite bytes, no terminator: the host pre-fills its buffer.
FFMixed copyToStringBuffer(const GetStringStruct* request, const std::string& text) {
    if (!request || !request->stringBuffer.address || request->stringBuffer.maxToWrite == 0)
        return uintResult(FF_FAIL);
    size_t n = text.size() < request->stringBuffer.maxToWrite ? text.size() : request->stringBuffer.maxToWrite;
    std::memcpy(request->stringBuffer.address, text.data(), n);
    return uintResult(FF_SUCCESS);
}

FFMixed dispatch(FFUInt32 code, FFMixed input, FFInstanceID instanceId) {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    switch (code) {
        case FF_GET_INFO:
            return pointerResult(info ? info->GetPluginInfo() : nullptr);
        case FF_GET_EXTENDED_INFO:
            return pointerResult(info ? info->GetPluginExtendedInfo() : nullptr);

        case FF_INITIALISE_V2:
            if (!info) return uintResult(FF_FAIL);
            return uintResult(initialise(info));

        case FF_DEINITIALISE:
            if (!info) return uintResult(FF_FAIL);
            deinitialise(info);
            return uintResult(FF_SUCCESS);

        case FF_GET_NUM_PARAMETERS: {
            CFFGLPlugin* proto = ensurePrototype();
            return uintResult(proto ? proto->GetNumParams() : FF_FAIL);
        }
        case FF_GET_PARAMETER_NAME: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            return pointerResult(p ? p->name.c_str() : nullptr);
        }
        case FF_GET_PARAMETER_DEFAULT: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            if (!p) return uintResult(FF_FAIL);
            if (ffIsTextType(p->type)) return pointerResult(p->defaultText.c_str());
            return floatResult(p->defaultFloat);
        }
        case FF_GET_PARAMETER_TYPE: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            return uintResult(p ? p->type : FF_FAIL);
        }
        case FF_GET_PARAMETER_USAGE: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            return uintResult(p ? p->usage : FF_FAIL);
        }
        case FF_GET_PLUGIN_CAPS: {
            CFFGLPlugin* proto = ensurePrototype();
            return uintResult(proto ? capability(proto, input.UIntValue) : FF_FAIL);
        }
        case FF_GET_PLUGIN_SHORT_NAME: {
            CFFGLPlugin* proto = ensurePrototype();
            return pointerResult(proto ? proto->GetShortName() : nullptr);
        }
        case FF_GET_RANGE: {
            auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
            if (!request) return uintResult(FF_FAIL);
            const ParamInfo* p = prototypeParam(request->parameterNumber);
            request->range.min = p ? p->rangeMin : 0.0f;
            request->range.max = p ? p->rangeMax : 1.0f;
            return uintResult(FF_SUCCESS);
        }
        case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            return uintResult(p ? static_cast<FFUInt32>(p->fileExtensions.size()) : 0);
        }
        case FF_GET_FILE_PARAMETER_EXTENSION: {
            auto* request = static_cast<GetFileParameterExtensionStruct*>(input.PointerValue);
            if (!request) return pointerResult(nullptr);
            const ParamInfo* p = prototypeParam(request->ParameterNumber);
            if (!p || request->ExtensionNumber >= p->fileExtensions.size()) return pointerResult(nullptr);
            return pointerResult(p->fileExtensions[request->ExtensionNumber].c_str());
        }
        case FF_GET_NUM_ELEMENT_SEPARATORS: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            return uintResult(p ? static_cast<FFUInt32>(p->separators.size()) : 0);
        }
        case FF_GET_SEPARATOR_ELEMENT_INDEX: {
            auto* request = static_cast<GetSeparatorElementIndexStruct*>(input.PointerValue);
            if (!request) return uintResult(FF_FAIL);
            const ParamInfo* p = prototypeParam(request->ParameterNumber);
            if (!p || request->SeparatorIndex >= p->separators.size()) return uintResult(0xFFFFFFFFu);
            return uintResult(p->separators[request->SeparatorIndex]);
        }
        case FF_GET_PARAM_GROUP: {
            auto* request = static_cast<GetStringStruct*>(input.PointerValue);
            if (!request) return uintResult(FF_FAIL);
            const ParamInfo* p = prototypeParam(request->parameterNumber);
            return copyToStringBuffer(request, p ? p->group : std::string());
        }

        // Codes that read the instance's own list when one is named.
        case FF_GET_NUM_PARAMETER_ELEMENTS: {
            CFFGLPluginManager* owner = listOwner(instanceId);
            if (!owner) return uintResult(FF_FAIL);
            const auto lock = owner->LockParamInfo();
            const ParamInfo* p = owner->FindParamInfo(input.UIntValue);
            return uintResult(p ? static_cast<FFUInt32>(p->elements.size()) : FF_FAIL);
        }
        case FF_GET_PARAMETER_ELEMENT_NAME: {
            auto* request = static_cast<GetParameterElementNameStruct*>(input.PointerValue);
            CFFGLPluginManager* owner = request ? listOwner(instanceId) : nullptr;
            if (!owner) return pointerResult(nullptr);
            // The text stays the host's to read until the effect renames the
            // element (it then raises an event): FFGL hands out the pointer.
            const auto lock = owner->LockParamInfo();
            const ParamInfo* p = owner->FindParamInfo(request->ParameterNumber);
            if (!p || request->ElementNumber >= p->elements.size()) return pointerResult(nullptr);
            return pointerResult(p->elements[request->ElementNumber].name.c_str());
        }
        case FF_GET_PARAMETER_ELEMENT_VALUE: {
            auto* request = static_cast<GetParameterElementValueStruct*>(input.PointerValue);
            CFFGLPluginManager* owner = request ? listOwner(instanceId) : nullptr;
            if (!owner) return uintResult(FF_FAIL);
            const auto lock = owner->LockParamInfo();
            const ParamInfo* p = owner->FindParamInfo(request->ParameterNumber);
            if (!p || request->ElementNumber >= p->elements.size()) return uintResult(FF_FAIL);
            return floatResult(p->elements[request->ElementNumber].value);
        }
        case FF_GET_PRAMETER_VISIBILITY: {
            CFFGLPluginManager* owner = listOwner(instanceId);
            if (!owner) return uintResult(FF_FAIL);
            const auto lock = owner->LockParamInfo();
            const ParamInfo* p = owner->FindParamInfo(input.UIntValue);
            return uintResult(p ? (p->visible ? 1u : 0u) : FF_FAIL);
        }

        case FF_INSTANTIATE_GL:
            return instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));

        case FF_GET_THUMBNAIL: {
            auto* request = static_cast<GetThumbnailStruct*>(input.PointerValue);
            if (!request) return uintResult(FF_FAIL);
            request->width = 0;  // no embedded thumbnail
            request->height = 0;
            return uintResult(FF_FAIL);
        }

        default:
            break;
    }

    // Everything below needs a live instance.
    CFFGLPlugin* plugin = liveInstance(instanceId);
    switch (code) {
        case FF_GET_PARAMETER_DISPLAY: {
            if (!plugin) return kFailPointer;
            return pointerResult(plugin->GetParameterDisplay(input.UIntValue));
        }
        case FF_SET_PARAMETER: {
            auto* request = static_cast<SetParameterStruct*>(input.PointerValue);
            if (!plugin || !request) return uintResult(FF_FAIL);
            const FFUInt32 index = request->ParameterNumber;
            if (ffIsTextType(prototypeParamType(index)))
                return uintResult(plugin->SetTextParameter(
                    index, static_cast<const char*>(request->NewParameterValue.PointerValue)));
            return uintResult(plugin->SetFloatParameter(index, floatFromBits(request->NewParameterValue.UIntValue)));
        }
        case FF_GET_PARAMETER: {
            if (!plugin) return uintResult(FF_FAIL);
            const FFUInt32 index = input.UIntValue;
            if (ffIsTextType(prototypeParamType(index))) return pointerResult(plugin->GetTextParameter(index));
            return floatResult(plugin->GetFloatParameter(index));
        }
        case FF_GET_INPUT_STATUS:
            return uintResult(plugin ? plugin->GetInputStatus(input.UIntValue) : FF_FAIL);
        case FF_PROCESS_OPENGL: {
            auto* frame = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
            if (!plugin || !frame) return uintResult(FF_FAIL);
            if (!plugin->connected.exchange(true)) plugin->Connect();
            return uintResult(plugin->ProcessOpenGL(frame));
        }
        case FF_DEINSTANTIATE_GL:
            if (!plugin) return uintResult(FF_FAIL);
            return deinstantiate(plugin);
        case FF_SET_TIME: {
            auto* time = static_cast<const double*>(input.PointerValue);
            if (!plugin || !time) return uintResult(FF_FAIL);
            return uintResult(plugin->SetTime(*time));
        }
        case FF_CONNECT: {
            if (!plugin) return uintResult(FF_FAIL);
            FFResult rc = plugin->Connect();
            if (rc == FF_SUCCESS) plugin->connected = true;
            return uintResult(rc);
        }
        case FF_DISCONNECT: {
            if (!plugin) return uintResult(FF_FAIL);
            FFResult rc = plugin->Disconnect();
            if (rc == FF_SUCCESS) plugin->connected = false;
            return uintResult(rc);
        }
        case FF_RESIZE:
            if (!plugin) return uintResult(FF_FAIL);
            return uintResult(plugin->Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
        case FF_SET_PARAMETER_ELEMENT_VALUE: {
            auto* request = static_cast<SetParameterElementValueStruct*>(input.PointerValue);
            if (!plugin || !request) return uintResult(FF_FAIL);
            const auto lock = plugin->LockParamInfo();
            ParamInfo* p = plugin->FindParamInfo(request->ParameterNumber);
            if (!p || request->ElementNumber >= p->elements.size()) return uintResult(FF_FAIL);
            p->elements[request->ElementNumber].value = floatFromBits(request->NewParameterValue.UIntValue);
            return uintResult(FF_SUCCESS);
        }
        case FF_SET_BEATINFO: {
            auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
            if (!plugin || !beat) return uintResult(FF_FAIL);
            plugin->SetBeatInfo(beat->bpm, beat->barPhase);
            return uintResult(FF_SUCCESS);
        }
        case FF_SET_HOSTINFO: {
            auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
            if (!plugin || !host) return uintResult(FF_FAIL);
            plugin->SetHostInfo(host->name, host->version);
            return uintResult(FF_SUCCESS);
        }
        case FF_SET_SAMPLERATE:
            if (!plugin) return uintResult(FF_FAIL);
            plugin->SetSampleRate(input.UIntValue);
            return uintResult(FF_SUCCESS);
        case FF_GET_PARAMETER_EVENTS: {
            auto* request = static_cast<GetParamEventsStruct*>(input.PointerValue);
            if (!plugin || !request) return uintResult(FF_FAIL);
            if (!request->events)
                request->numEvents = plugin->CountPendingEvents();
            else
                request->numEvents = plugin->TakePendingEvents(request->events, request->numEvents);
            return uintResult(FF_SUCCESS);
        }
        case FF_ENABLE_PLUGIN_CAP:
            // Hosts learn top-left orientation support from FF_GET_PLUGIN_CAPS;
            // enabling a capability is never reported as done.
            if (plugin && input.UIntValue == FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION) {
                const CFFGLPlugin* proto = ensurePrototype();
                if (proto && proto->GetTopLeftTextureOrientationSupported())
                    plugin->topLeftTextureOrientation = true;
            }
            return uintResult(FF_FAIL);
        case FF_GET_PARAM_DISPLAY_NAME: {
            auto* request = static_cast<GetStringStruct*>(input.PointerValue);
            if (!plugin || !request) return uintResult(FF_FAIL);
            const auto lock = plugin->LockParamInfo();
            const ParamInfo* p = plugin->FindParamInfo(request->parameterNumber);
            return copyToStringBuffer(request, p ? p->displayName : std::string());
        }
        default:
            return uintResult(FF_FAIL);  // retired and unknown codes
    }
}

}  // namespace

FF_EXPORT FFMixed FF_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceId) {
    try {
        return dispatch(functionCode, inputValue, instanceId);
    } catch (...) {
        // Out of memory or any other surprise: the host gets the code's own
        // failure answer, never an exception through a C boundary.
        switch (functionCode) {
            case FF_INSTANTIATE_GL:
            case FF_GET_PARAMETER_DISPLAY:
                return kFailPointer;
            case FF_GET_INFO:
            case FF_GET_EXTENDED_INFO:
            case FF_GET_PARAMETER_NAME:
            case FF_GET_PLUGIN_SHORT_NAME:
            case FF_GET_PARAMETER_ELEMENT_NAME:
            case FF_GET_FILE_PARAMETER_EXTENSION:
                return pointerResult(nullptr);  // hosts test these texts for null
            default:
                return uintResult(FF_FAIL);
        }
    }
}

FF_EXPORT void FF_CALL SetLogCallback(FFLogCallback callback) { fx::setLogCallback(callback); }
