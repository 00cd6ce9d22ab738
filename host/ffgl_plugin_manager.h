// CFFGLPluginManager: the parameter-info list and the input/capability
// settings every plugin object (prototype and instances alike) carries.
// The dispatcher answers the host's global parameter queries from it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "host/ffgl_types.h"

struct ParamElement {
    std::string name;
    float value = 0.0f;
};

// One entry of the parameter-info list, as the host sees a parameter.
struct ParamInfo {
    FFUInt32 number = 0;
    std::string name;
    std::string displayName;
    FFUInt32 type = FF_TYPE_STANDARD;
    float defaultFloat = 0.0f;
    std::string defaultText;
    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    std::string group;
    bool visible = true;
    FFUInt32 usage = FF_USAGE_STANDARD;
    std::vector<ParamElement> elements;
    std::vector<FFUInt32> separators;
    std::vector<std::string> fileExtensions;
    FFUInt64 pendingEvents = 0;
};

class CFFGLPluginManager {
public:
    CFFGLPluginManager() = default;
    virtual ~CFFGLPluginManager() = default;

    // Global queries answered for the host.
    int GetMinInputs() const { return minInputs < 0 ? 0 : minInputs; }
    int GetMaxInputs() const { return maxInputs < 0 ? 0 : maxInputs; }
    bool GetTimeSupported() const { return timeSupported; }
    bool GetTopLeftTextureOrientationSupported() const { return topLeftOrientationSupported; }

    FFUInt32 GetNumParams() const { return static_cast<FFUInt32>(params.size()); }
    const ParamInfo* FindParamInfo(FFUInt32 number) const;
    ParamInfo* FindParamInfo(FFUInt32 number);

    // Collects pending host events in declaration order (FF_GET_PARAMETER_EVENTS).
    FFUInt32 CountPendingEvents() const;
    FFUInt32 TakePendingEvents(ParamEventStruct* out, FFUInt32 capacity);

    // The list's entries are fixed once declared, but an effect may change
    // display names, visibility, option lists and element values while a
    // host reads them from another thread. Readers of those fields hold
    // this lock; the setters below take it themselves.
    std::unique_lock<std::mutex> LockParamInfo() const { return std::unique_lock<std::mutex>(infoLock); }

protected:
    void SetMinInputs(int n) { minInputs = n; }
    void SetMaxInputs(int n) { maxInputs = n; }
    void SetTimeSupported(bool on) { timeSupported = on; }
    void SetTopLeftTextureOrientationSupported(bool on) { topLeftOrientationSupported = on; }

    // Declarations: each appends one entry, numbers are not checked for duplicates.
    void SetParamInfo(FFUInt32 number, const char* name, FFUInt32 type, float defaultValue);
    void SetParamInfo(FFUInt32 number, const char* name, FFUInt32 type, bool defaultValue);
    void SetParamInfo(FFUInt32 number, const char* name, FFUInt32 type, const char* defaultText);
    void SetOptionParamInfo(FFUInt32 number, const char* name, unsigned elementCount, float defaultValue);
    void SetBufferParamInfo(FFUInt32 number, const char* name, unsigned elementCount, FFUInt32 usage);
    void SetFileParamInfo(FFUInt32 number, const char* name, const std::vector<std::string>& extensions,
                          const char* defaultText);

    void SetParamElementInfo(FFUInt32 number, FFUInt32 element, const char* name, float value);
    void SetParamElements(FFUInt32 number, const std::vector<std::string>& names, const std::vector<float>& values,
                          bool raiseEvent);
    void AddElementSeparator(FFUInt32 number, FFUInt32 beforeElement);
    void SetParamRange(FFUInt32 number, float min, float max);
    void SetParamGroup(FFUInt32 number, const char* group);
    void SetParamDisplayName(FFUInt32 number, const char* displayName, bool raiseEvent);
    void SetParamVisibility(FFUInt32 number, bool visible, bool raiseEvent);
    void RaiseParamEvent(FFUInt32 number, FFUInt64 flags);

private:
    // Appends an entry; numbers are not checked for duplicates.
    ParamInfo& AppendParam(FFUInt32 number, const char* name, FFUInt32 type);

    std::vector<ParamInfo> params;
    mutable std::mutex infoLock;
    int minInputs = 0;
    int maxInputs = 0;
    bool timeSupported = true;
    bool topLeftOrientationSupported = false;
};
