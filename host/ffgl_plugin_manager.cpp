/*
 * Builds and serves the list of parameters that a host sees. Declarations append entries through
 * AppendParam, and later calls find an entry by its number and refine or change it. Declarations,
 * ranges, groups and separators are written without a lock, so they belong before another thread
 * reads the list; display names, visibility, elements and events change under infoLock. Event bits
 * stay on an entry until TakePendingEvents hands them over and clears them.
 */
#include "host/ffgl_plugin_manager.h"

#include <algorithm>

// Takes no lock itself, because setters call it while holding infoLock, and that mutex is not
// recursive. Numbers may repeat, and the first declared entry wins.
const ParamInfo* CFFGLPluginManager::FindParamInfo(FFUInt32 number) const {
    for (const ParamInfo& p : params)
        if (p.number == number) return &p;
    return nullptr;
}

ParamInfo* CFFGLPluginManager::FindParamInfo(FFUInt32 number) {
    for (ParamInfo& p : params)
        if (p.number == number) return &p;
    return nullptr;
}

// The returned reference lasts only until the next append, which may reallocate the vector.
ParamInfo& CFFGLPluginManager::AppendParam(FFUInt32 number, const char* name, FFUInt32 type) {
    params.emplace_back();
    ParamInfo& p = params.back();
    p.number = number;
    p.name = name ? name : "";
    p.type = type;
    return p;
}

void CFFGLPluginManager::SetParamInfo(FFUInt32 number, const char* name, FFUInt32 type, float defaultValue) {
    ParamInfo& p = AppendParam(number, name, type);
    // A standard slider's default is a 0..1 fraction for hosts that know no
    // ranges; ranged declarations write their own default back afterwards.
    if (type == FF_TYPE_STANDARD) {
        // A default of 1.5 is stored as 1 and -0.2 as 0; other types keep their value unchanged.
        if (defaultValue > 1.0f) defaultValue = 1.0f;
        if (defaultValue < 0.0f) defaultValue = 0.0f;
    }
    p.defaultFloat = defaultValue;
    p.elements.resize(1);
}

void CFFGLPluginManager::SetParamInfo(FFUInt32 number, const char* name, FFUInt32 type, bool defaultValue) {
    AppendParam(number, name, type).defaultFloat = defaultValue ? 1.0f : 0.0f;
}

void CFFGLPluginManager::SetParamInfo(FFUInt32 number, const char* name, FFUInt32 type, const char* defaultText) {
    ParamInfo& p = AppendParam(number, name, type);
    p.defaultText = defaultText ? defaultText : "";
    p.elements.resize(1);
}

void CFFGLPluginManager::SetOptionParamInfo(FFUInt32 number, const char* name, unsigned elementCount,
                                            float defaultValue) {
    ParamInfo& p = AppendParam(number, name, FF_TYPE_OPTION);
    p.defaultFloat = defaultValue;
    // Elements start with empty names and value 0; SetParamElementInfo fills them and ignores an
    // index at or beyond this count.
    p.elements.resize(elementCount);
}

void CFFGLPluginManager::SetBufferParamInfo(FFUInt32 number, const char* name, unsigned elementCount,
                                            FFUInt32 usage) {
    ParamInfo& p = AppendParam(number, name, FF_TYPE_BUFFER);
    p.usage = usage;
    p.elements.resize(elementCount);
}

void CFFGLPluginManager::SetFileParamInfo(FFUInt32 number, const char* name,
                                          const std::vector<std::string>& extensions, const char* defaultText) {
    ParamInfo& p = AppendParam(number, name, FF_TYPE_FILE);
    p.defaultText = defaultText ? defaultText : "";
    p.fileExtensions = extensions;
}

void CFFGLPluginManager::SetParamElementInfo(FFUInt32 number, FFUInt32 element, const char* name, float value) {
    const std::lock_guard<std::mutex> lock(infoLock);
    ParamInfo* p = FindParamInfo(number);
    if (!p || element >= p->elements.size()) return;
    p->elements[element].name = name ? name : "";
    p->elements[element].value = value;
}

void CFFGLPluginManager::SetParamElements(FFUInt32 number, const std::vector<std::string>& names,
                                          const std::vector<float>& values, bool raiseEvent) {
    const std::lock_guard<std::mutex> lock(infoLock);
    ParamInfo* p = FindParamInfo(number);
    // Names and values pair up by index, so lists of different lengths leave the entry untouched.
    if (!p || p->type != FF_TYPE_OPTION || names.size() != values.size()) return;
    p->elements.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) p->elements[i] = {names[i], values[i]};
    // Raised even when the new list equals the old one, unlike the display name and visibility
    // setters, which compare first.
    if (raiseEvent) p->pendingEvents |= FF_EVENT_FLAG_ELEMENTS;
}

void CFFGLPluginManager::AddElementSeparator(FFUInt32 number, FFUInt32 beforeElement) {
    if (ParamInfo* p = FindParamInfo(number)) p->separators.push_back(beforeElement);
}

void CFFGLPluginManager::SetParamRange(FFUInt32 number, float min, float max) {
    if (ParamInfo* p = FindParamInfo(number)) {
        p->rangeMin = min;
        p->rangeMax = max;
    }
}

void CFFGLPluginManager::SetParamGroup(FFUInt32 number, const char* group) {
    if (ParamInfo* p = FindParamInfo(number)) p->group = group ? group : "";
}

void CFFGLPluginManager::SetParamDisplayName(FFUInt32 number, const char* displayName, bool raiseEvent) {
    const std::lock_guard<std::mutex> lock(infoLock);
    ParamInfo* p = FindParamInfo(number);
    if (!p) return;
    std::string text = displayName ? displayName : "";
    // Compared before the move below, so that setting the same name again marks no event.
    if (raiseEvent && text != p->displayName) p->pendingEvents |= FF_EVENT_FLAG_DISPLAY_NAME;
    p->displayName = std::move(text);
}

void CFFGLPluginManager::SetParamVisibility(FFUInt32 number, bool visible, bool raiseEvent) {
    const std::lock_guard<std::mutex> lock(infoLock);
    ParamInfo* p = FindParamInfo(number);
    if (!p) return;
    if (raiseEvent && visible != p->visible) p->pendingEvents |= FF_EVENT_FLAG_VISIBILITY;
    p->visible = visible;
}

void CFFGLPluginManager::RaiseParamEvent(FFUInt32 number, FFUInt64 flags) {
    const std::lock_guard<std::mutex> lock(infoLock);
    // Bits accumulate with OR: visibility 0x1 and elements 0x8 pending together read 0x9 and still
    // count as one event.
    if (ParamInfo* p = FindParamInfo(number)) p->pendingEvents |= flags;
}

FFUInt32 CFFGLPluginManager::CountPendingEvents() const {
    const std::lock_guard<std::mutex> lock(infoLock);
    return static_cast<FFUInt32>(
        std::count_if(params.begin(), params.end(), [](const ParamInfo& p) { return p.pendingEvents != 0; }));
}

FFUInt32 CFFGLPluginManager::TakePendingEvents(ParamEventStruct* out, FFUInt32 capacity) {
    const std::lock_guard<std::mutex> lock(infoLock);
    FFUInt32 written = 0;
    for (ParamInfo& p : params) {
        // Entries that do not fit keep their bits for a later call: with three pending and a
        // capacity of two, the third stays pending.
        if (written >= capacity) break;
        if (p.pendingEvents == 0) continue;
        out[written].ParameterNumber = p.number;
        out[written].eventFlags = p.pendingEvents;
        // Cleared under the same lock as the copy, so a flag raised from another thread meanwhile
        // is not lost.
        p.pendingEvents = 0;
        ++written;
    }
    return written;
}
