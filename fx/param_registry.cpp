// The parameter registry: declarations that register with the host-facing
// parameter list, the host's set/get/display calls, and the effect's
// accessors. Values are kept exactly as the host sends them, in the units of
// the declared range: never mapped, never clamped here.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "fx/fx_plugin.h"

namespace fx {

namespace {
const size_t kMaxTextBytes = 0x100000;  // 1 MiB: longer host texts are cut
const std::string emptyText;

// Rounds to the nearest integer with halves away from zero.
double roundHalfAway(double v) { return std::round(v); }

// The same, as an int; values beyond int (or NaN) are held inside it so the
// conversion is always defined.
int roundToInt(double v) {
    if (!(v == v)) return 0;
    const double r = std::round(v);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(r);
}

// The effect whose frame this thread is rendering, if any: its accessors
// then read the frame's view.
thread_local const FxPlugin* renderingEffect = nullptr;
}  // namespace

// --- declarations ------------------------------------------------------------

int FxPlugin::appendSlot(float initialValue, FFUInt32 type) {
    paramValues.emplace_back(initialValue);
    frameParamValues.push_back(initialValue);
    prevParamValues.push_back(initialValue);
    paramTexts.emplace_back();
    frameTexts.emplace_back();
    paramEventPending.emplace_back(0);
    paramIsText.push_back(ffIsTextType(type) ? 1 : 0);
    return paramCount++;
}

int FxPlugin::addFloatParam(const char* name, float def, float min, float max, const char* group) {
    const int h = appendSlot(def, FF_TYPE_STANDARD);
    const FFUInt32 index = static_cast<FFUInt32>(h);
    SetParamInfo(index, name, FF_TYPE_STANDARD, def);
    // The list limits a standard default to 0..1; a ranged slider reports its
    // default in its own units.
    if (ParamInfo* info = FindParamInfo(index)) info->defaultFloat = def;
    SetParamRange(index, min, max);
    if (group) SetParamGroup(index, group);
    return h;
}

int FxPlugin::addIntParam(const char* name, int def, int min, int max, const char* group) {
    const int h = appendSlot(static_cast<float>(def), FF_TYPE_INTEGER);
    const FFUInt32 index = static_cast<FFUInt32>(h);
    SetParamInfo(index, name, FF_TYPE_INTEGER, static_cast<float>(def));
    if (ParamInfo* info = FindParamInfo(index)) info->defaultFloat = static_cast<float>(def);
    SetParamRange(index, static_cast<float>(min), static_cast<float>(max));
    if (group) SetParamGroup(index, group);
    return h;
}

int FxPlugin::addBoolParam(const char* name, bool def, const char* group) {
    const int h = appendSlot(def ? 1.0f : 0.0f, FF_TYPE_BOOLEAN);
    SetParamInfo(static_cast<FFUInt32>(h), name, FF_TYPE_BOOLEAN, def);
    if (group) SetParamGroup(static_cast<FFUInt32>(h), group);
    return h;
}

int FxPlugin::addEventParam(const char* name, const char* group) {
    const int h = appendSlot(0.0f, FF_TYPE_EVENT);
    SetParamInfo(static_cast<FFUInt32>(h), name, FF_TYPE_EVENT, false);
    if (group) SetParamGroup(static_cast<FFUInt32>(h), group);
    return h;
}

int FxPlugin::addOptionParam(const char* name, const std::vector<std::string>& elements, int defaultIndex,
                             const char* group) {
    const int h = appendSlot(static_cast<float>(defaultIndex), FF_TYPE_OPTION);
    const FFUInt32 index = static_cast<FFUInt32>(h);
    SetOptionParamInfo(index, name, static_cast<unsigned>(elements.size()), static_cast<float>(defaultIndex));
    for (size_t i = 0; i < elements.size(); ++i)
        SetParamElementInfo(index, static_cast<FFUInt32>(i), elements[i].c_str(), static_cast<float>(i));
    if (group) SetParamGroup(index, group);
    return h;
}

int FxPlugin::addTextParam(const char* name, const char* def, const char* group) {
    const int h = appendSlot(0.0f, FF_TYPE_TEXT);
    SetParamInfo(static_cast<FFUInt32>(h), name, FF_TYPE_TEXT, def ? def : "");
    paramTexts[static_cast<size_t>(h)] = def ? def : "";
    frameTexts[static_cast<size_t>(h)] = paramTexts[static_cast<size_t>(h)];
    if (group) SetParamGroup(static_cast<FFUInt32>(h), group);
    return h;
}

int FxPlugin::addFileParam(const char* name, const std::vector<std::string>& extensions, const char* group) {
    const int h = appendSlot(0.0f, FF_TYPE_FILE);
    SetFileParamInfo(static_cast<FFUInt32>(h), name, extensions, "");
    if (group) SetParamGroup(static_cast<FFUInt32>(h), group);
    return h;
}

int FxPlugin::addColorParam(const char* name, float r, float g, float b, const char* group) {
    const std::string base = name ? name : "";
    const int h = appendSlot(r, FF_TYPE_RED);
    SetParamInfo(static_cast<FFUInt32>(h), base.c_str(), FF_TYPE_RED, r);
    appendSlot(g, FF_TYPE_GREEN);
    SetParamInfo(static_cast<FFUInt32>(h + 1), (base + "_green").c_str(), FF_TYPE_GREEN, g);
    appendSlot(b, FF_TYPE_BLUE);
    SetParamInfo(static_cast<FFUInt32>(h + 2), (base + "_blue").c_str(), FF_TYPE_BLUE, b);
    if (group)
        for (int i = 0; i < 3; ++i) SetParamGroup(static_cast<FFUInt32>(h + i), group);
    return h;
}

int FxPlugin::addBufferParam(const char* name, int elementCount) {
    const int h = appendSlot(0.0f, FF_TYPE_BUFFER);
    SetBufferParamInfo(static_cast<FFUInt32>(h), name, elementCount > 0 ? static_cast<unsigned>(elementCount) : 0u,
                       FF_USAGE_FFT);
    return h;
}

// --- host side -----------------------------------------------------------------

FFResult FxPlugin::SetFloatParameter(unsigned int index, float value) {
    if (index >= static_cast<unsigned>(paramCount)) return FF_FAIL;
    if (!std::isfinite(value)) {
        paramValues[index].store(0.0f);
        return FF_SUCCESS;
    }
    const float old = paramValues[index].exchange(value);
    // Events fire on an upward crossing of 0.5; the list is searched only then.
    if (value > 0.5f && !(old > 0.5f)) {
        const ParamInfo* info = FindParamInfo(index);
        if (info && info->type == FF_TYPE_EVENT) paramEventPending[index].store(1);
    }
    return FF_SUCCESS;
}

FFResult FxPlugin::SetTextParameter(unsigned int index, const char* value) {
    if (index >= static_cast<unsigned>(paramCount)) return FF_FAIL;
    const char* text = value ? value : "";
    const size_t length = strnlen(text, kMaxTextBytes);
    {
        const std::lock_guard<std::mutex> lock(textLock);
        std::string& stored = paramTexts[index];
        if (stored.size() == length && std::memcmp(stored.data(), text, length) == 0) return FF_SUCCESS;
        stored.assign(text, length);
        textsChanged.store(true, std::memory_order_release);
    }
    onTextParamChanged(static_cast<int>(index));
    return FF_SUCCESS;
}

float FxPlugin::GetFloatParameter(unsigned int index) {
    return index < static_cast<unsigned>(paramCount) ? paramValues[index].load() : 0.0f;
}

// The text stays valid until the host sets that parameter again: FFGL hands
// the host a pointer, not a copy.
const char* FxPlugin::GetTextParameter(unsigned int index) {
    if (index >= static_cast<unsigned>(paramCount)) return emptyText.c_str();
    const std::lock_guard<std::mutex> lock(textLock);
    return paramTexts[index].c_str();
}

const char* FxPlugin::GetParameterDisplay(unsigned int index) {
    if (index >= static_cast<unsigned>(paramCount)) return emptyText.c_str();
    if (paramIsText[index]) return GetTextParameter(index);
    // One buffer per thread: two host threads asking at once never share it,
    // and nothing is allocated. Wide enough for any float with "%.0f".
    static thread_local char buffer[64];
    const double v = paramValues[index].load();
    const ParamInfo* info = FindParamInfo(index);
    if (info && (info->type == FF_TYPE_OPTION || info->type == FF_TYPE_INTEGER)) {
        std::snprintf(buffer, sizeof(buffer), "%d", roundToInt(v));
    } else {
        const double magnitude = std::fabs(v);
        std::snprintf(buffer, sizeof(buffer), magnitude >= 100.0 ? "%.0f" : magnitude >= 10.0 ? "%.1f" : "%.2f", v);
    }
    return buffer;
}

// --- the frame's view ----------------------------------------------------------

bool FxPlugin::inFrame() const { return renderingEffect == this; }

void FxPlugin::beginFrameView() {
    // Same sizes every frame: copies, no allocation. Texts are copied only
    // after a host changed one.
    for (size_t i = 0; i < frameParamValues.size(); ++i) frameParamValues[i] = paramValues[i].load();
    if (textsChanged.exchange(false, std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(textLock);
        for (size_t i = 0; i < frameTexts.size(); ++i)
            if (paramIsText[i]) frameTexts[i] = paramTexts[i];
    }
    renderingEffect = this;
}

void FxPlugin::endFrameView() {
    renderingEffect = nullptr;
    prevParamValues = frameParamValues;
}

// --- effect side ---------------------------------------------------------------

float FxPlugin::paramValue(int handle) const {
    if (handle < 0 || handle >= paramCount) return 0.0f;
    const size_t i = static_cast<size_t>(handle);
    return inFrame() ? frameParamValues[i] : paramValues[i].load();
}

const char* FxPlugin::paramText(int handle) const {
    if (handle < 0 || handle >= paramCount) return emptyText.c_str();
    const size_t i = static_cast<size_t>(handle);
    if (inFrame()) return frameTexts[i].c_str();
    const std::lock_guard<std::mutex> lock(textLock);
    return paramTexts[i].c_str();
}

bool FxPlugin::takeParamEvent(int handle) {
    if (handle < 0 || handle >= paramCount) return false;
    return paramEventPending[static_cast<size_t>(handle)].exchange(0) != 0;
}

bool FxPlugin::paramChanged(int handle) const {
    if (handle < 0 || handle >= paramCount) return false;
    const float now = paramValue(handle);
    const float before = prevParamValues[static_cast<size_t>(handle)];
    return !(now == before);  // a NaN on either side counts as a change
}

const float* FxPlugin::paramBuffer(int handle, int& count) {
    count = 0;
    if (handle < 0 || handle >= paramCount) return nullptr;
    const ParamInfo* info = FindParamInfo(static_cast<FFUInt32>(handle));
    if (!info) return nullptr;
    const auto lock = LockParamInfo();  // a host may set element values meanwhile
    if (info->elements.empty()) return nullptr;
    // One scratch array per thread: a caller on another thread never sees
    // its data change underneath it.
    static thread_local std::vector<float> scratch;
    scratch.resize(info->elements.size());
    for (size_t i = 0; i < scratch.size(); ++i) scratch[i] = info->elements[i].value;
    count = static_cast<int>(scratch.size());
    return scratch.data();
}

// The effect's own changes reach the host and, inside a frame, the rest of
// that frame.
void FxPlugin::storeParamValue(size_t index, float value) {
    paramValues[index].store(value);
    if (inFrame()) frameParamValues[index] = value;
}

void FxPlugin::setParamValue(int handle, float value, bool notifyHost) {
    if (handle < 0 || handle >= paramCount || !std::isfinite(value)) return;
    const FFUInt32 index = static_cast<FFUInt32>(handle);
    const ParamInfo* info = FindParamInfo(index);
    float stored = value;
    if (info) {
        switch (info->type) {
            case FF_TYPE_BOOLEAN:
            case FF_TYPE_EVENT:
                stored = value > 0.5f ? 1.0f : 0.0f;
                break;
            case FF_TYPE_OPTION: {
                const double r = roundHalfAway(value);
                size_t n = 0;
                {
                    const auto lock = LockParamInfo();  // the effect may replace the list on another call
                    n = info->elements.size();
                }
                const double last = n >= 2 ? static_cast<double>(n - 1) : 0.0;
                stored = static_cast<float>(r < 0.0 ? 0.0 : (r < last ? r : last));
                break;
            }
            case FF_TYPE_INTEGER: {
                float v = value;
                if (v < info->rangeMin) v = info->rangeMin;
                if (v > info->rangeMax) v = info->rangeMax;
                stored = static_cast<float>(roundHalfAway(v));
                break;
            }
            case FF_TYPE_TEXT:
            case FF_TYPE_FILE:
                return;
            default: {
                float lo = info->rangeMin, hi = info->rangeMax;
                if (lo > hi) std::swap(lo, hi);
                stored = value < lo ? lo : (value > hi ? hi : value);
                break;
            }
        }
    }
    storeParamValue(index, stored);
    if (notifyHost) RaiseParamEvent(index, FF_EVENT_FLAG_VALUE);
}

void FxPlugin::setParamValueRaw(int handle, float value, bool notifyHost) {
    if (handle < 0 || handle >= paramCount) return;
    storeParamValue(static_cast<size_t>(handle), value);
    if (notifyHost) RaiseParamEvent(static_cast<FFUInt32>(handle), FF_EVENT_FLAG_VALUE);
}

void FxPlugin::setParamText(int handle, const char* text, bool notifyHost) {
    if (handle < 0 || handle >= paramCount) return;
    const size_t i = static_cast<size_t>(handle);
    {
        const std::lock_guard<std::mutex> lock(textLock);
        paramTexts[i] = text ? text : "";
        textsChanged.store(true, std::memory_order_release);
    }
    if (inFrame()) frameTexts[i] = text ? text : "";  // the rest of the frame sees it too
    if (notifyHost) RaiseParamEvent(static_cast<FFUInt32>(handle), FF_EVENT_FLAG_VALUE);
}

void FxPlugin::setParamDisplayName(int handle, const char* name) {
    if (handle < 0 || handle >= paramCount) return;
    SetParamDisplayName(static_cast<FFUInt32>(handle), name, true);
}

void FxPlugin::setParamVisible(int handle, bool visible) {
    if (handle < 0 || handle >= paramCount) return;
    SetParamVisibility(static_cast<FFUInt32>(handle), visible, true);
}

}  // namespace fx
