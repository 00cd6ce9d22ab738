// The FFGL 2.x binary interface as our module sees it: scalar types, result
// and type constants, function codes and the records a host passes in.
// Layouts are fixed by the interface (64-bit, little-endian); static_asserts
// below pin them so a layout slip fails the build instead of a host.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint16_t FFUInt16;
typedef uint32_t FFUInt32;
typedef uint64_t FFUInt64;
// Unsigned, so a failure is found by comparing with FF_FAIL; a test for a negative result never
// holds.
typedef FFUInt32 FFResult;
typedef void* FFInstanceID;

// Both members share the same eight bytes, and nothing in the union tells which one was written.
// Writing UIntValue sets only four of the bytes, so PointerValue must not be read afterwards.
union FFMixed {
    FFUInt32 UIntValue;
    void* PointerValue;
};
static_assert(sizeof(FFMixed) == 8, "FFMixed is 8 bytes");

// Result codes and truth values.
enum : FFUInt32 {
    // Zero means success as a result code but false or unsupported as a truth value, so testing an
    // FFResult like a boolean inverts its meaning.
    FF_SUCCESS = 0,
    FF_FAIL = 0xFFFFFFFFu,
    FF_TRUE = 1,
    FF_FALSE = 0,
    FF_SUPPORTED = 1,
    FF_UNSUPPORTED = 0,
};

// Plugin kinds.
enum : FFUInt32 { FF_EFFECT = 0, FF_SOURCE = 1, FF_MIXER = 2 };

// Input status and parameter usage.
enum : FFUInt32 { FF_INPUT_NOTINUSE = 0, FF_INPUT_INUSE = 1 };
enum : FFUInt32 { FF_USAGE_STANDARD = 0, FF_USAGE_FFT = 1 };

// Capability codes asked through FF_GET_PLUGIN_CAPS.
enum : FFUInt32 {
    // These enums are unscoped and their numbers overlap: 10 is also FF_TYPE_STANDARD among the
    // types and FF_GET_PLUGIN_CAPS among the function codes.
    FF_CAP_SET_TIME = 5,
    FF_CAP_MINIMUM_INPUT_FRAMES = 10,
    FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
    FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

// Parameter types. Types 100 and 14 carry text; every other one a float.
enum : FFUInt32 {
    FF_TYPE_BOOLEAN = 0,
    FF_TYPE_EVENT = 1,
    FF_TYPE_RED = 2,
    FF_TYPE_GREEN = 3,
    FF_TYPE_BLUE = 4,
    FF_TYPE_XPOS = 5,
    FF_TYPE_YPOS = 6,
    FF_TYPE_STANDARD = 10,
    FF_TYPE_OPTION = 11,
    FF_TYPE_BUFFER = 12,
    FF_TYPE_INTEGER = 13,
    FF_TYPE_FILE = 14,
    FF_TYPE_TEXT = 100,
    FF_TYPE_HUE = 200,
    FF_TYPE_SATURATION = 201,
    FF_TYPE_BRIGHTNESS = 202,
    FF_TYPE_ALPHA = 203,
};

// Decides whether a value is handled as a string or a float, so a new text type has to be added
// here too.
inline bool ffIsTextType(FFUInt32 type) { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }

// Pending host-event flags of a parameter.
enum : FFUInt64 {
    // One bit each, so that several changes share one 64-bit field; a new flag needs a bit of its
    // own, such as 0x10.
    FF_EVENT_FLAG_VISIBILITY = 0x1,
    FF_EVENT_FLAG_DISPLAY_NAME = 0x2,
    FF_EVENT_FLAG_VALUE = 0x4,
    FF_EVENT_FLAG_ELEMENTS = 0x8,
};

// Function codes of plugMain.
enum : FFUInt32 {
    // Hosts send these numbers, so existing codes must keep their values, gaps included.
    FF_GET_INFO = 0,
    FF_DEINITIALISE = 2,
    FF_GET_NUM_PARAMETERS = 4,
    FF_GET_PARAMETER_NAME = 5,
    FF_GET_PARAMETER_DEFAULT = 6,
    FF_GET_PARAMETER_DISPLAY = 7,
    FF_SET_PARAMETER = 8,
    FF_GET_PARAMETER = 9,
    FF_GET_PLUGIN_CAPS = 10,
    FF_GET_EXTENDED_INFO = 13,
    FF_GET_PARAMETER_TYPE = 15,
    FF_GET_INPUT_STATUS = 16,
    FF_PROCESS_OPENGL = 17,
    FF_INSTANTIATE_GL = 18,
    FF_DEINSTANTIATE_GL = 19,
    FF_SET_TIME = 20,
    FF_CONNECT = 21,
    FF_DISCONNECT = 22,
    FF_RESIZE = 23,
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,
    FF_GET_PARAMETER_USAGE = 32,
    FF_GET_PLUGIN_SHORT_NAME = 33,
    FF_INITIALISE_V2 = 34,
    FF_GET_PARAMETER_ELEMENT_NAME = 35,
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,
    FF_SET_PARAMETER_ELEMENT_VALUE = 37,
    FF_SET_BEATINFO = 38,
    FF_SET_HOSTINFO = 39,
    FF_SET_SAMPLERATE = 40,
    FF_GET_RANGE = 41,
    FF_GET_THUMBNAIL = 42,
    FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
    FF_GET_FILE_PARAMETER_EXTENSION = 44,
    // The spelling is only a source name; a host sees 45.
    FF_GET_PRAMETER_VISIBILITY = 45,
    FF_GET_PARAMETER_EVENTS = 46,
    FF_GET_NUM_ELEMENT_SEPARATORS = 47,
    FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
    FF_ENABLE_PLUGIN_CAP = 49,
    FF_GET_PARAM_GROUP = 50,
    FF_GET_PARAM_DISPLAY_NAME = 51,
};

// The text fields need not end in a zero: a 16-character name fills PluginName completely, so
// readers must limit the length. The sizes add up to 4 + 4 + 4 + 16 + 4 = 32 bytes without
// padding.
struct PluginInfoStruct {
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4];
    char PluginName[16];
    FFUInt32 PluginType;
};

// The strings are plain pointers, so their storage must outlive the record's use. Four bytes of
// padding after FreeFrameExtendedDataSize put the data block at offset 32.
struct PluginExtendedInfoStruct {
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    const char* Description;
    const char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};

// The union is aligned to eight bytes, so it starts at offset 8 after four bytes of padding.
struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    FFMixed NewParameterValue;
};

struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
};

struct SetHostinfoStruct {
    const char* name;
    const char* version;
};

struct RangeStruct {
    float min;
    float max;
};

struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
};

struct StringBufferStruct {
    char* address;
    FFUInt32 maxToWrite;
};

struct GetStringStruct {
    FFUInt32 parameterNumber;
    StringBufferStruct stringBuffer;
};

struct GetThumbnailStruct {
    FFUInt32 width;
    FFUInt32 height;
    void* rgbaPixelBuffer;
};

struct FFGLViewportStruct {
    FFUInt32 x;
    FFUInt32 y;
    FFUInt32 width;
    FFUInt32 height;
};

struct FFGLTextureStruct {
    FFUInt32 Width;
    FFUInt32 Height;
    FFUInt32 HardwareWidth;
    FFUInt32 HardwareHeight;
    FFUInt32 Handle;
};

// inputTextures points to an array of pointers, not of records. HostFBO lies at offset 16, and
// four bytes of tail padding round the size up to 24.
struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;
    FFUInt32 HostFBO;
};

struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};
typedef GetParameterElementNameStruct GetParameterElementValueStruct;

struct SetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
    FFMixed NewParameterValue;
};

struct GetSeparatorElementIndexStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 SeparatorIndex;
};

struct GetFileParameterExtensionStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ExtensionNumber;
};

// The 64-bit flags start at offset 8, so an array of events steps by 16 bytes.
struct ParamEventStruct {
    FFUInt32 ParameterNumber;
    FFUInt64 eventFlags;
};

struct GetParamEventsStruct {
    FFUInt32 numEvents;
    ParamEventStruct* events;
};

// The host's log function and the signature of both exports.
#if defined(_WIN32)
#define FF_CALL __stdcall
#else
#define FF_CALL
#endif
// A callback must be declared with FF_CALL, since 32-bit Windows needs caller and callee to agree
// on who cleans the stack.
typedef void(FF_CALL* FFLogCallback)(char* text);

static_assert(sizeof(PluginInfoStruct) == 32, "PluginInfoStruct layout");
static_assert(sizeof(PluginExtendedInfoStruct) == 40, "PluginExtendedInfoStruct layout");
// A size check alone can miss reordered fields, so the offset is pinned too.
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32, "extended data block offset");
static_assert(sizeof(SetParameterStruct) == 16, "SetParameterStruct layout");
static_assert(sizeof(GetRangeStruct) == 12, "GetRangeStruct layout");
static_assert(sizeof(GetStringStruct) == 24, "GetStringStruct layout");
static_assert(sizeof(ProcessOpenGLStruct) == 24, "ProcessOpenGLStruct layout");
static_assert(offsetof(ProcessOpenGLStruct, HostFBO) == 16, "HostFBO offset");
static_assert(sizeof(FFGLTextureStruct) == 20, "FFGLTextureStruct layout");
static_assert(sizeof(SetParameterElementValueStruct) == 16, "SetParameterElementValueStruct layout");
static_assert(sizeof(ParamEventStruct) == 16, "ParamEventStruct layout");
static_assert(sizeof(GetParamEventsStruct) == 16, "GetParamEventsStruct layout");
static_assert(sizeof(GetThumbnailStruct) == 16, "GetThumbnailStruct layout");
