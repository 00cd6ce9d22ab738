/*
 * Turns typed host calls into a function code plus a number or a record for the module, and
 * decodes the one union that comes back as a number, float bits or a pointer. The wrappers hold no
 * state. The records they build live on the stack, so their addresses are good only until the call
 * returns. Text answers are passed on uncopied, which leaves their lifetime to the plugin.
 */
#include "hosting/core/ffgl_calls.h"

namespace hosting {
namespace {

// Folds both failure forms, a null pointer and the failure value, into null, so callers have one
// test to make.
const char* textOf(FFMixed answer) {
    if (answer.PointerValue == nullptr || isFailPointer(answer)) return nullptr;
    return static_cast<const char*>(answer.PointerValue);
}

// Shared by the codes that write text into a host buffer. A bufferSize of 0 is raised to 1, which
// offers the plugin 0 bytes and still leaves room for the terminator.
FFResult getString(const PluginModule& m, FFUInt32 code, FFInstanceID instance, FFUInt32 index, std::string& out,
                   FFUInt32 bufferSize) {
    out.clear();
    if (bufferSize < 1) bufferSize = 1;
    std::vector<char> buffer(bufferSize, '\0');
    GetStringStruct record{};
    record.parameterNumber = index;
    record.stringBuffer.address = buffer.data();
    record.stringBuffer.maxToWrite = bufferSize - 1;
    FFResult r = m.callPtr(code, &record, instance).UIntValue;
    // Copies up to the first zero byte, so the padding is left out. This happens whatever the
    // result, so a failed call gives whatever text was written, or an empty string.
    out = buffer.data();
    return r;
}

}  // namespace

FFResult initialise(const PluginModule& m) { return m.callUInt(FF_INITIALISE_V2, 0).UIntValue; }
FFResult deinitialise(const PluginModule& m) { return m.callUInt(FF_DEINITIALISE, 0).UIntValue; }

// The record is copied out of the module's memory. In FFGL its ID and name are fixed-size
// character arrays that need not end in a zero, so read them with their lengths.
std::optional<PluginInfoStruct> getInfo(const PluginModule& m) {
    FFMixed r = m.callUInt(FF_GET_INFO, 0);
    if (!r.PointerValue) return std::nullopt;
    return *static_cast<const PluginInfoStruct*>(r.PointerValue);
}

// The copy is shallow: the description and about texts inside it still point into the module, and
// are good only while it stays loaded.
std::optional<PluginExtendedInfoStruct> getExtendedInfo(const PluginModule& m) {
    FFMixed r = m.callUInt(FF_GET_EXTENDED_INFO, 0);
    if (!r.PointerValue) return std::nullopt;
    return *static_cast<const PluginExtendedInfoStruct*>(r.PointerValue);
}

FFUInt32 getPluginCaps(const PluginModule& m, FFUInt32 capability) {
    return m.callUInt(FF_GET_PLUGIN_CAPS, capability).UIntValue;
}

const char* getShortName(const PluginModule& m) { return textOf(m.callUInt(FF_GET_PLUGIN_SHORT_NAME, 0)); }

FFUInt32 getNumParameters(const PluginModule& m) { return m.callUInt(FF_GET_NUM_PARAMETERS, 0).UIntValue; }

const char* getParameterName(const PluginModule& m, FFUInt32 index) {
    return textOf(m.callUInt(FF_GET_PARAMETER_NAME, index));
}

FFUInt32 getParameterType(const PluginModule& m, FFUInt32 index) {
    return m.callUInt(FF_GET_PARAMETER_TYPE, index).UIntValue;
}

// Shares its function code with getParameterDefaultText; the parameter's type decides which of the
// two to call. Used on a text parameter, this one would turn part of a pointer into a meaningless
// float.
float getParameterDefaultFloat(const PluginModule& m, FFUInt32 index) {
    return bitsToFloat(m.callUInt(FF_GET_PARAMETER_DEFAULT, index).UIntValue);
}

const char* getParameterDefaultText(const PluginModule& m, FFUInt32 index) {
    return textOf(m.callUInt(FF_GET_PARAMETER_DEFAULT, index));
}

// The range is copied out even on failure. The record starts zeroed, so a plugin that writes
// nothing leaves 0 to 0; check the result before using it.
FFResult getParameterRange(const PluginModule& m, FFUInt32 index, RangeStruct& out) {
    GetRangeStruct record{};
    record.parameterNumber = index;
    FFResult r = m.callPtr(FF_GET_RANGE, &record).UIntValue;
    out = record.range;
    return r;
}

FFUInt32 getParameterUsage(const PluginModule& m, FFUInt32 index) {
    return m.callUInt(FF_GET_PARAMETER_USAGE, index).UIntValue;
}

// Passes no instance, so the group belongs to the parameter's definition, unlike
// getParameterDisplayName, which asks a given instance.
FFResult getParameterGroup(const PluginModule& m, FFUInt32 index, std::string& out, FFUInt32 bufferSize) {
    return getString(m, FF_GET_PARAM_GROUP, nullptr, index, out, bufferSize);
}

FFUInt32 getNumFileExtensions(const PluginModule& m, FFUInt32 index) {
    return m.callUInt(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, index).UIntValue;
}

const char* getFileExtension(const PluginModule& m, FFUInt32 index, FFUInt32 extension) {
    // Filled by position: the parameter first, then the extension within it.
    GetFileParameterExtensionStruct record{index, extension};
    return textOf(m.callPtr(FF_GET_FILE_PARAMETER_EXTENSION, &record));
}

FFUInt32 getNumElementSeparators(const PluginModule& m, FFUInt32 index) {
    return m.callUInt(FF_GET_NUM_ELEMENT_SEPARATORS, index).UIntValue;
}

// A failure comes back as FF_FAIL, a huge number, so compare before using the answer as an index.
FFUInt32 getSeparatorElementIndex(const PluginModule& m, FFUInt32 index, FFUInt32 separator) {
    GetSeparatorElementIndexStruct record{index, separator};
    return m.callPtr(FF_GET_SEPARATOR_ELEMENT_INDEX, &record).UIntValue;
}

FFUInt32 getParameterVisibility(const PluginModule& m, FFUInt32 index, FFInstanceID instance) {
    return m.callUInt(FF_GET_PRAMETER_VISIBILITY, index, instance).UIntValue;
}

// The count may differ between an instance and the prototype, so pass the same `instance` here and
// when reading the element names and values.
FFUInt32 getNumParameterElements(const PluginModule& m, FFUInt32 index, FFInstanceID instance) {
    return m.callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, index, instance).UIntValue;
}

const char* getParameterElementName(const PluginModule& m, FFUInt32 index, FFUInt32 element, FFInstanceID instance) {
    GetParameterElementNameStruct record{index, element};
    return textOf(m.callPtr(FF_GET_PARAMETER_ELEMENT_NAME, &record, instance));
}

float getParameterElementValue(const PluginModule& m, FFUInt32 index, FFUInt32 element, FFInstanceID instance) {
    GetParameterElementValueStruct record{index, element};
    // The float travels as raw bits, not as a converted number: 0x3F800000 reads as 1.0.
    return bitsToFloat(m.callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &record, instance).UIntValue);
}

FFInstanceID instantiate(const PluginModule& m, const FFGLViewportStruct& viewport) {
    FFMixed r = m.callPtr(FF_INSTANTIATE_GL, &viewport);
    if (r.PointerValue == nullptr || isFailPointer(r)) return nullptr;
    return r.PointerValue;
}

// The ID is dead after this call, so the caller must drop its own copy, as EffectInstance::destroy
// does.
FFResult deinstantiate(const PluginModule& m, FFInstanceID instance) {
    return m.callUInt(FF_DEINSTANTIATE_GL, 0, instance).UIntValue;
}

FFResult connect(const PluginModule& m, FFInstanceID instance) {
    return m.callUInt(FF_CONNECT, 0, instance).UIntValue;
}

FFResult disconnect(const PluginModule& m, FFInstanceID instance) {
    return m.callUInt(FF_DISCONNECT, 0, instance).UIntValue;
}

FFResult setParameterFloat(const PluginModule& m, FFInstanceID instance, FFUInt32 index, float value) {
    SetParameterStruct record{};
    record.ParameterNumber = index;
    // The union is wider than a float where pointers have 64 bits. Clearing the pointer member
    // first leaves no stray upper half beside the 32 bits written next; 0.5 goes in as 0x3F000000.
    record.NewParameterValue.PointerValue = nullptr;
    record.NewParameterValue.UIntValue = floatBits(value);
    return m.callPtr(FF_SET_PARAMETER, &record, instance).UIntValue;
}

FFResult setParameterText(const PluginModule& m, FFInstanceID instance, FFUInt32 index, const char* text) {
    SetParameterStruct record{};
    record.ParameterNumber = index;
    // The cast only fits the union's non-const pointer. The text is not copied here, so it must
    // stay valid throughout the call.
    record.NewParameterValue.PointerValue = const_cast<char*>(text);
    return m.callPtr(FF_SET_PARAMETER, &record, instance).UIntValue;
}

// Uses the same code as getParameterText, so here too the caller picks the decoding by the
// parameter's type.
float getParameterFloat(const PluginModule& m, FFInstanceID instance, FFUInt32 index) {
    return bitsToFloat(m.callUInt(FF_GET_PARAMETER, index, instance).UIntValue);
}

const char* getParameterText(const PluginModule& m, FFInstanceID instance, FFUInt32 index) {
    return textOf(m.callUInt(FF_GET_PARAMETER, index, instance));
}

const char* getParameterDisplay(const PluginModule& m, FFInstanceID instance, FFUInt32 index) {
    return textOf(m.callUInt(FF_GET_PARAMETER_DISPLAY, index, instance));
}

FFResult getParameterDisplayName(const PluginModule& m, FFInstanceID instance, FFUInt32 index, std::string& out,
                                 FFUInt32 bufferSize) {
    return getString(m, FF_GET_PARAM_DISPLAY_NAME, instance, index, out, bufferSize);
}

FFResult setParameterElementValue(const PluginModule& m, FFInstanceID instance, FFUInt32 index, FFUInt32 element,
                                  float value) {
    SetParameterElementValueStruct record{};
    record.ParameterNumber = index;
    record.ElementNumber = element;
    // Cleared before the bits go in, for the same reason as in setParameterFloat.
    record.NewParameterValue.PointerValue = nullptr;
    record.NewParameterValue.UIntValue = floatBits(value);
    return m.callPtr(FF_SET_PARAMETER_ELEMENT_VALUE, &record, instance).UIntValue;
}

// Nothing is taken from the queue by this form. `count` is 0 if the plugin leaves the record
// untouched, so the result tells a failure from an empty queue.
FFResult countParameterEvents(const PluginModule& m, FFInstanceID instance, FFUInt32& count) {
    GetParamEventsStruct record{};
    record.numEvents = 0;
    record.events = nullptr;
    FFResult r = m.callPtr(FF_GET_PARAMETER_EVENTS, &record, instance).UIntValue;
    count = record.numEvents;
    return r;
}

// `out` is first sized to `capacity` so the plugin has room to write, then cut to the number
// reported. If a failing call leaves numEvents alone, `out` keeps `capacity` blank entries, so
// check the result first.
FFResult takeParameterEvents(const PluginModule& m, FFInstanceID instance, FFUInt32 capacity,
                             std::vector<ParamEventStruct>& out) {
    out.assign(capacity, ParamEventStruct{});
    GetParamEventsStruct record{};
    record.numEvents = capacity;
    record.events = out.empty() ? nullptr : out.data();
    // A capacity of 0 with a null pointer would be the counting form; keep
    // the taking form by pointing at a dummy entry.
    ParamEventStruct dummy{};
    if (!record.events) record.events = &dummy;
    FFResult r = m.callPtr(FF_GET_PARAMETER_EVENTS, &record, instance).UIntValue;
    // The reported number is capped, as only `capacity` entries exist: 12 reported for a capacity
    // of 8 leaves 8.
    out.resize(record.numEvents <= capacity ? record.numEvents : capacity);
    return r;
}

// The time is a 64-bit double, too wide for the 32-bit number argument, so its address is passed
// instead.
FFResult setTime(const PluginModule& m, FFInstanceID instance, double time) {
    return m.callPtr(FF_SET_TIME, &time, instance).UIntValue;
}

FFResult setBeatInfo(const PluginModule& m, FFInstanceID instance, float bpm, float barPhase) {
    SetBeatinfoStruct record{bpm, barPhase};
    return m.callPtr(FF_SET_BEATINFO, &record, instance).UIntValue;
}

FFResult setHostInfo(const PluginModule& m, FFInstanceID instance, const char* name, const char* version) {
    SetHostinfoStruct record{name, version};
    return m.callPtr(FF_SET_HOSTINFO, &record, instance).UIntValue;
}

FFResult setSampleRate(const PluginModule& m, FFInstanceID instance, FFUInt32 rate) {
    return m.callUInt(FF_SET_SAMPLERATE, rate, instance).UIntValue;
}

FFResult resize(const PluginModule& m, FFInstanceID instance, const FFGLViewportStruct& viewport) {
    return m.callPtr(FF_RESIZE, &viewport, instance).UIntValue;
}

FFUInt32 getInputStatus(const PluginModule& m, FFInstanceID instance, FFUInt32 input) {
    return m.callUInt(FF_GET_INPUT_STATUS, input, instance).UIntValue;
}

FFResult enablePluginCap(const PluginModule& m, FFInstanceID instance, FFUInt32 capability) {
    return m.callUInt(FF_ENABLE_PLUGIN_CAP, capability, instance).UIntValue;
}

// The record wants an array of pointers, not an array of textures. The pointers are taken once
// `copies` has its final size, since growing it would move the elements. Working on copies also
// keeps the caller's const records from being written through the non-const pointers.
FFResult processFrame(const PluginModule& m, FFInstanceID instance, const std::vector<FFGLTextureStruct>& inputs,
                      FFUInt32 hostFbo) {
    std::vector<FFGLTextureStruct> copies(inputs);
    std::vector<FFGLTextureStruct*> pointers;
    for (auto& t : copies) pointers.push_back(&t);
    ProcessOpenGLStruct record{};
    record.numInputTextures = static_cast<FFUInt32>(pointers.size());
    record.inputTextures = pointers.empty() ? nullptr : pointers.data();
    record.HostFBO = hostFbo;
    return m.callPtr(FF_PROCESS_OPENGL, &record, instance).UIntValue;
}

FFResult processFrame(const PluginModule& m, FFInstanceID instance, const FFGLTextureStruct& input, FFUInt32 hostFbo) {
    FFGLTextureStruct copy = input;  // the record points at a host-owned texture record
    FFGLTextureStruct* pointer = &copy;
    ProcessOpenGLStruct record{};
    record.numInputTextures = 1;
    // The address of a single pointer serves as an array of one, which is how this form avoids
    // both vectors.
    record.inputTextures = &pointer;
    record.HostFBO = hostFbo;
    return m.callPtr(FF_PROCESS_OPENGL, &record, instance).UIntValue;
}

// Hands over the caller's own record, so the plugin's answers land in it directly. Call once with
// a null pixel buffer to learn the size, then again with a buffer that holds it.
FFResult getThumbnail(const PluginModule& m, GetThumbnailStruct& record) {
    return m.callPtr(FF_GET_THUMBNAIL, &record).UIntValue;
}

}  // namespace hosting
