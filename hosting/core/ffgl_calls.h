// Typed wrappers for the FFGL calls a host makes, one per function code.
// Each builds the record the code expects, calls plugMain and decodes the
// answer. For odd input (null records, bad indices, foreign instance IDs)
// use PluginModule::call / callUInt / callPtr directly.
//
// Conventions:
// - FFResult / FFUInt32 results are the UIntValue of the answer, unchanged
//   (FF_FAIL stays visible).
// - Float results are the 32 bits of UIntValue reinterpreted; a failure reads
//   as the NaN with bits FF_FAIL (check with floatBits()).
// - Text results are the pointer the plugin returned, or null when it
//   returned null or the failure pointer value (UIntValue == FF_FAIL).
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hosting/core/plugin_module.h"

namespace hosting {

inline float bitsToFloat(FFUInt32 bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline FFUInt32 floatBits(float f) {
    FFUInt32 bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
// Pointer answers of codes 7 and 18 fail with the value 0xFFFFFFFF.
inline bool isFailPointer(FFMixed answer) { return answer.UIntValue == FF_FAIL; }
// Null-safe text for comparisons and messages.
inline std::string str(const char* text) { return text ? std::string(text) : std::string(); }

// --- Global codes (no instance) ---------------------------------------------
FFResult initialise(const PluginModule& m);    // 34 FF_INITIALISE_V2
FFResult deinitialise(const PluginModule& m);  // 2 FF_DEINITIALISE
// 0 / 13: copies of the static records; nullopt when the answer is null.
std::optional<PluginInfoStruct> getInfo(const PluginModule& m);
std::optional<PluginExtendedInfoStruct> getExtendedInfo(const PluginModule& m);
FFUInt32 getPluginCaps(const PluginModule& m, FFUInt32 capability);  // 10
const char* getShortName(const PluginModule& m);                      // 33

// --- Parameter definitions (answered from the prototype) --------------------
FFUInt32 getNumParameters(const PluginModule& m);                   // 4
const char* getParameterName(const PluginModule& m, FFUInt32 index);  // 5
FFUInt32 getParameterType(const PluginModule& m, FFUInt32 index);     // 15
float getParameterDefaultFloat(const PluginModule& m, FFUInt32 index);             // 6, float types
const char* getParameterDefaultText(const PluginModule& m, FFUInt32 index);        // 6, types 100/14
FFResult getParameterRange(const PluginModule& m, FFUInt32 index, RangeStruct& out);  // 41
FFUInt32 getParameterUsage(const PluginModule& m, FFUInt32 index);                 // 32
// 50: the group text. The buffer of `bufferSize` bytes is zero-filled and
// maxToWrite = bufferSize - 1, so the text is always terminated.
FFResult getParameterGroup(const PluginModule& m, FFUInt32 index, std::string& out, FFUInt32 bufferSize = 256);
FFUInt32 getNumFileExtensions(const PluginModule& m, FFUInt32 index);                      // 43
const char* getFileExtension(const PluginModule& m, FFUInt32 index, FFUInt32 extension);   // 44
FFUInt32 getNumElementSeparators(const PluginModule& m, FFUInt32 index);                   // 47
FFUInt32 getSeparatorElementIndex(const PluginModule& m, FFUInt32 index, FFUInt32 separator);  // 48

// "opt" codes: the instance's own list when `instance` is non-null, else the prototype's.
FFUInt32 getParameterVisibility(const PluginModule& m, FFUInt32 index, FFInstanceID instance = nullptr);  // 45
FFUInt32 getNumParameterElements(const PluginModule& m, FFUInt32 index, FFInstanceID instance = nullptr);  // 31
const char* getParameterElementName(const PluginModule& m, FFUInt32 index, FFUInt32 element,
                                    FFInstanceID instance = nullptr);  // 35
float getParameterElementValue(const PluginModule& m, FFUInt32 index, FFUInt32 element,
                               FFInstanceID instance = nullptr);  // 36

// --- Instance lifecycle ----------------------------------------------------
// 18: the new instance, or null when the answer is FF_FAIL (or null).
FFInstanceID instantiate(const PluginModule& m, const FFGLViewportStruct& viewport);
FFResult deinstantiate(const PluginModule& m, FFInstanceID instance);  // 19
FFResult connect(const PluginModule& m, FFInstanceID instance);        // 21
FFResult disconnect(const PluginModule& m, FFInstanceID instance);     // 22

// --- Instance values -------------------------------------------------------
FFResult setParameterFloat(const PluginModule& m, FFInstanceID instance, FFUInt32 index, float value);  // 8
FFResult setParameterText(const PluginModule& m, FFInstanceID instance, FFUInt32 index, const char* text);  // 8
float getParameterFloat(const PluginModule& m, FFInstanceID instance, FFUInt32 index);        // 9
const char* getParameterText(const PluginModule& m, FFInstanceID instance, FFUInt32 index);  // 9
const char* getParameterDisplay(const PluginModule& m, FFInstanceID instance, FFUInt32 index);  // 7
// 51: the instance's display name, buffer handled as for getParameterGroup.
FFResult getParameterDisplayName(const PluginModule& m, FFInstanceID instance, FFUInt32 index, std::string& out,
                                 FFUInt32 bufferSize = 256);
FFResult setParameterElementValue(const PluginModule& m, FFInstanceID instance, FFUInt32 index, FFUInt32 element,
                                  float value);  // 37
// 46 with a null events pointer: how many parameters have pending events.
FFResult countParameterEvents(const PluginModule& m, FFInstanceID instance, FFUInt32& count);
// 46: takes up to `capacity` pending events into `out` (resized to the count).
FFResult takeParameterEvents(const PluginModule& m, FFInstanceID instance, FFUInt32 capacity,
                             std::vector<ParamEventStruct>& out);

// --- Time, beat, host, size ------------------------------------------------
FFResult setTime(const PluginModule& m, FFInstanceID instance, double time);                   // 20
FFResult setBeatInfo(const PluginModule& m, FFInstanceID instance, float bpm, float barPhase);  // 38
FFResult setHostInfo(const PluginModule& m, FFInstanceID instance, const char* name, const char* version);  // 39
FFResult setSampleRate(const PluginModule& m, FFInstanceID instance, FFUInt32 rate);          // 40
FFResult resize(const PluginModule& m, FFInstanceID instance, const FFGLViewportStruct& viewport);  // 23
FFUInt32 getInputStatus(const PluginModule& m, FFInstanceID instance, FFUInt32 input);        // 16
FFResult enablePluginCap(const PluginModule& m, FFInstanceID instance, FFUInt32 capability);  // 49

// --- Frames ------------------------------------------------------------------
// 17: one frame into `hostFbo` with the given inputs (in order; none is fine).
FFResult processFrame(const PluginModule& m, FFInstanceID instance, const std::vector<FFGLTextureStruct>& inputs,
                      FFUInt32 hostFbo);
// The same for one input, with nothing allocated: a host's every frame.
FFResult processFrame(const PluginModule& m, FFInstanceID instance, const FFGLTextureStruct& input, FFUInt32 hostFbo);

// 42: fills record.width/height and, when record.rgbaPixelBuffer is non-null,
// width*height RGBA words into it.
FFResult getThumbnail(const PluginModule& m, GetThumbnailStruct& record);

}  // namespace hosting
