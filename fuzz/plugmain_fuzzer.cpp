// libFuzzer target for the host boundary. Each input is a script of host
// calls played against plugMain in-process, in one real GL context made at
// start-up: function codes (known, retired and unknown), an instance choice
// (null, a live one, a destroyed one, a pointer that was never ours, any
// value), indices, floats including NaN and infinities, texts of any length,
// null and valid records, frames with real textures, bogus handles and
// framebuffers, and hostile GL state left by the "host" between calls.
//
// A script is a sequence of operations, read front to back (an exhausted
// input reads as zeros; fuzz/make_seeds.py writes the same format; numbers,
// indices and sizes are one byte, or a marker byte and their raw bits):
//   op byte  0x00-0xEF  plugMain call with code (op & 0x3F): 0-51 assigned, 52-63 unknown
//            0xF0-0xFE  host action (hostile GL state, log callback off or on, drain GL errors)
//            0xFF       plugMain call with a raw 32-bit code that follows
//   then, for a call: instance byte, record byte (low three bits 0 = null record), and the
//   code's own arguments (see buildInput).
//
// Every plugMain call is counted; the totals are printed at exit (see
// reportCalls).
//
// Besides the sanitizers, it checks what must hold whatever the input:
// texts the module returns are readable and terminated, log lines start with
// "Vando" and fit 1023 characters, and after every accepted frame,
// instantiate and deinstantiate the GL state is handed back at its default.

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "effect/controls.h"
#include "effect/looks.h"
#include "ffgl_host/gl_context.h"
#include "ffgl_host/gl_images.h"
#include "hosting/core/ffgl_calls.h"
#include "ffgl_host/hostile_gl_state.h"
#include "host/ffgl_types.h"

extern "C" FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
extern "C" void SetLogCallback(FFLogCallback callback);

namespace {

// Every plugMain call goes through here: a run is measured in host calls,
// which inputs (each up to 256 operations) are not.
uint64_t plugMainCalls = 0;
uint64_t inputsRun = 0;

FFMixed callPlugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID) {
    ++plugMainCalls;
    return plugMain(functionCode, inputValue, instanceID);
}

// At exit: the totals on stderr, and appended as "inputs calls" to the file
// PLUGMAIN_FUZZER_CALLS names, one line per process, so that scripts/fuzz.sh
// can add up the workers of a -fork run. A process that crashes ends without
// exit handlers and is not counted.
void reportCalls() {
    std::fprintf(stderr, "plugmain_fuzzer: %llu inputs, %llu plugMain calls\n",
                 static_cast<unsigned long long>(inputsRun), static_cast<unsigned long long>(plugMainCalls));
    if (const char* path = std::getenv("PLUGMAIN_FUZZER_CALLS")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%llu %llu\n", static_cast<unsigned long long>(inputsRun),
                         static_cast<unsigned long long>(plugMainCalls));
            std::fclose(f);
        }
    }
}

}  // namespace

// Mesa's llvmpipe runs LLVM, which frees some blocks it took with operator new
// through free(); ASan cannot suppress that check per library, so it is off.
extern "C" const char* __asan_default_options() { return "alloc_dealloc_mismatch=0"; }

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "plugmain_fuzzer: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

// --- The input, read front to back --------------------------------------------

class Script {
public:
    Script(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool done() const { return pos >= size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    uint64_t u64() { return uint64_t(u32()) | (uint64_t(u32()) << 32); }

    // Parameter numbers, element numbers, capabilities; the odd ones begin
    // with the first two past the last parameter.
    uint32_t index() {
        static const uint32_t odd[] = {uint32_t(lumivex::kParameterCount), uint32_t(lumivex::kParameterCount) + 1,
                                       255, 256, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, FF_FAIL};
        const uint8_t s = byte();
        if (s < 40) return s;
        if (s < 48) return odd[s - 40];
        return u32();
    }

    // Sizes and offsets of viewports and textures: mostly small.
    uint32_t dimension() {
        static const uint32_t big[] = {64, 48, 100, 256, 400, 1200, 4096, 16384, 65536, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
        const uint8_t s = byte();
        if (s < 128) return s;
        if (s < 128 + 12) return big[s - 128];
        if (s == 255) return u32();
        return s;
    }

    // Floats, by their first byte: 0-23 special values (among them the
    // "Look" list's edges: the last look, one past it, halfway between),
    // 24-127 quarters from -8 to 17.75, 128-191 the raw bits that follow,
    // 192-255 whole numbers from 0, so that every look is one byte away
    // however long the list grows.
    static constexpr float kLastLook = float(lumivex::kLookCount - 1);
    static constexpr uint8_t kWholeNumbers = 192;
    static_assert(lumivex::kLookCount < 256 - kWholeNumbers, "the whole numbers must reach past the last look");

    float number() {
        static const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                                        -std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        0.0f, -0.0f, 1e-45f, -1e-45f, 1.17549435e-38f, 3.4028235e38f, -3.4028235e38f,
                                        1e30f, -1e30f, 0.5f, 1.0f, -1.0f, kLastLook, kLastLook + 1.0f,
                                        kLastLook + 0.5f, -0.5f,
                                        1e8f, -1e8f, 2147483648.0f, -2147483904.0f};
        const uint8_t s = byte();
        if (s < 24) return special[s];
        if (s < 128) return float(int(s) - 24) / 4.0f - 8.0f;  // -8 .. 17.75 in quarters
        if (s >= kWholeNumbers) return float(s - kWholeNumbers);
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

    double time() {
        static const double special[] = {0.0, -0.0, 1.0, -1.0, 1e300, -1e300, 4.9e-324,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity()};
        const uint8_t s = byte();
        if (s < 10) return special[s];
        if (s < 128) return double(s) * 0.25;
        const uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    // A zero-terminated text: short ones from the input, long ones made up;
    // `null` is set instead for a null text.
    std::string text(bool& null) {
        static const size_t lengths[] = {15, 16, 17, 255, 1023, 1024, 4096, (1u << 20) + 3};
        null = false;
        const uint8_t s = byte();
        if (s < 64) {
            std::string t;
            for (uint8_t i = 0; i < s && !done(); ++i) t.push_back(char(byte()));
            return t;
        }
        if (s < 72) {
            std::string t(lengths[s - 64], 'x');
            for (size_t i = 0; i < t.size(); ++i) t[i] = char('a' + i % 26);
            return t;
        }
        null = true;
        return std::string();
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

// --- Host side: context, images, hostile state ------------------------------------

struct Host {
    ffglhost::GlContext context;
    ffglhost::HostFramebuffer targets[2];
    FFGLTextureStruct textures[3] = {};
    GLuint cubeTexture = 0;  // a real name of the wrong kind for a 2D input
    ffglhost::HostGlObjects objects;  // what the hostile settings bind
};
Host* host = nullptr;

void FF_CALL logLine(char* text) {
    if (!text) fail("log line: null text");
    const size_t n = std::strlen(text);
    if (n > 1023) fail("log line longer than 1023 characters");
    if (std::strncmp(text, "Vando", 5) != 0) fail("log line without the Vando tag");
}

void setUpHost() {
    host = new Host;
    std::string error;
    if (!host->context.create(error)) {
        std::fprintf(stderr, "plugmain_fuzzer: no GL context: %s\n", error.c_str());
        std::exit(1);
    }
    host->targets[0] = ffglhost::createFramebuffer(64, 48, ffglhost::ColorFormat::RGBA8);
    host->targets[1] = ffglhost::createFramebuffer(32, 32, ffglhost::ColorFormat::RGBA32F);

    std::vector<uint8_t> bytes(64 * 48 * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + i / 256);
    host->textures[0] = ffglhost::createInputTextureRGBA8(64, 48, bytes.data());
    std::vector<float> floats(16 * 16 * 4);
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(i % 7) / 6.0f;
    ffglhost::TextureOptions padded;
    padded.hardwareWidth = 32;
    padded.hardwareHeight = 32;
    host->textures[1] = ffglhost::createInputTextureRGBA32F(16, 16, floats.data(), padded);
    const uint8_t one[4] = {255, 128, 0, 255};
    host->textures[2] = ffglhost::createInputTextureRGBA8(1, 1, one);

    glGenTextures(1, &host->cubeTexture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, host->cubeTexture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    host->objects = ffglhost::createHostGlObjects();
    while (glGetError() != GL_NO_ERROR) {
    }
    SetLogCallback(&logLine);
}

// One of the host library's hostile settings, or, one past them, another
// framebuffer bound with an odd viewport.
void applyHostileState(uint8_t which) {
    const std::vector<ffglhost::HostileGlSetting>& settings = ffglhost::hostileGlSettings();
    const size_t row = which % (settings.size() + 1);
    if (row < settings.size()) {
        settings[row].apply(host->objects);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, host->targets[1].fbo);
        glViewport(-5, 7, 9, 3000);
    }
}

// Back to the OpenGL defaults between inputs, so that inputs do not depend
// on each other.
void resetHostState() {
    ffglhost::resetHostileGlSettings();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 64, 48);
    while (glGetError() != GL_NO_ERROR) {
    }
}

// What every accepted frame, instantiate and deinstantiate leaves behind,
// whatever the host did before (the framebuffer and viewport are the host's).
void checkHandBack(FFUInt32 code) {
    GLint program = -1, vertexArray = -1, active = -1, arrayBuffer = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    if (program != 0 || vertexArray != 0 || active != GL_TEXTURE0 || arrayBuffer != 0 || glIsEnabled(GL_BLEND))
        fail(code == FF_PROCESS_OPENGL ? "GL state not handed back after a frame"
                                       : "GL state not handed back after instantiate or deinstantiate");
    if (code != FF_PROCESS_OPENGL) return;
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLint sampler = -1, polygonMode[2] = {0, 0}, unpackBuffer = -1;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);  // unit 0, the active one
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    if (glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST) ||
        glIsEnabled(GL_CULL_FACE) || !mask[0] || !mask[1] || !mask[2] || !mask[3] || sampler != 0 ||
        polygonMode[0] != GL_FILL || unpackBuffer != 0)
        fail("a frame left state that changes drawing away from its default");
}

// --- One input --------------------------------------------------------------------

constexpr size_t kMaxLive = 4;
constexpr int kMaxInstantiations = 3;
constexpr int kMaxOperations = 256;

struct Session {
    std::vector<FFInstanceID> live, stale;
    int instantiations = 0;
    // Storage for the records, texts and arrays of the call being made.
    std::deque<std::string> texts;
    std::deque<std::unique_ptr<uint8_t[]>> blocks;

    // Zeroed host memory of exactly `bytes` (0 gives a valid pointer to
    // nothing), so that ASan flags any read past what the host handed over.
    uint8_t* block(size_t bytes) {
        blocks.emplace_back(new uint8_t[bytes]());
        return blocks.back().get();
    }
    template <typename T>
    T* record() {
        return reinterpret_cast<T*>(block(sizeof(T)));
    }
    const char* keepText(Script& s) {
        bool null = false;
        std::string t = s.text(null);
        if (null) return nullptr;
        texts.push_back(std::move(t));
        return texts.back().c_str();
    }
};

int foreignObject = 0;

// PLUGMAIN_FUZZER_TRACE=1 prints every call: to read what a crashing input does.
const bool trace = std::getenv("PLUGMAIN_FUZZER_TRACE") != nullptr;

FFInstanceID chooseInstance(Script& s, Session& session) {
    const uint8_t c = s.byte();
    switch (c % 8) {
        case 0: return nullptr;
        case 1: case 2: case 3: case 4:
            if (session.live.empty()) return nullptr;
            return session.live[c / 8 % session.live.size()];
        case 5:
            if (session.stale.empty()) return &foreignObject;
            return session.stale[c / 8 % session.stale.size()];
        case 6: return &foreignObject;
        default: return reinterpret_cast<FFInstanceID>(static_cast<uintptr_t>(s.u64()));
    }
}

FFGLTextureStruct* textureRecord(Script& s, Session& session) {
    const uint8_t c = s.byte();
    if (c % 8 == 0) return nullptr;
    auto* t = session.record<FFGLTextureStruct>();
    *t = host->textures[c % 3];
    switch (c / 8 % 8) {
        case 0: case 1: case 2: break;  // the texture as it is
        case 3: t->Handle = 0; break;
        case 4: t->Handle = host->cubeTexture; break;
        case 5: t->Handle = host->targets[0].texture; break;  // the texture being drawn into
        case 6: t->Handle = s.u32(); break;
        default:
            t->Width = s.dimension();
            t->Height = s.dimension();
            t->HardwareWidth = s.dimension();
            t->HardwareHeight = s.dimension();
            break;
    }
    return t;
}

FFUInt32 framebufferChoice(Script& s) {
    const uint8_t c = s.byte();
    switch (c % 4) {
        case 0: return host->targets[0].fbo;
        case 1: return host->targets[1].fbo;
        case 2: return 0;
        default: return s.u32();
    }
}

using hosting::pointerValue;
using hosting::uintValue;

FFMixed floatValue(float f) { return uintValue(hosting::floatBits(f)); }

// The input value of one call: a number, or a record the code reads (null
// when the record byte says so).
FFMixed buildInput(FFUInt32 code, Script& s, Session& session) {
    const bool nullRecord = (s.byte() & 7) == 0;
    switch (code) {
        case FF_SET_PARAMETER: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<SetParameterStruct>();
            r->ParameterNumber = s.index();
            if (s.byte() & 1)
                r->NewParameterValue = pointerValue(session.keepText(s));
            else
                r->NewParameterValue = floatValue(s.number());
            return pointerValue(r);
        }
        case FF_PROCESS_OPENGL: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<ProcessOpenGLStruct>();
            const uint8_t shape = s.byte();
            r->numInputTextures = shape % 6;
            if (shape / 6 % 4 != 0) {
                // Exactly as many entries as the record says: reading past them is ours to avoid.
                auto** array =
                    reinterpret_cast<FFGLTextureStruct**>(session.block(sizeof(FFGLTextureStruct*) * r->numInputTextures));
                for (FFUInt32 i = 0; i < r->numInputTextures; ++i) array[i] = textureRecord(s, session);
                r->inputTextures = array;
            }
            r->HostFBO = framebufferChoice(s);
            if (trace) {
                std::fprintf(stderr, "  frame: %u inputs%s, host framebuffer %u\n", r->numInputTextures,
                             r->inputTextures ? "" : " (no array)", r->HostFBO);
                for (FFUInt32 i = 0; r->inputTextures && i < r->numInputTextures; ++i)
                    if (const FFGLTextureStruct* t = r->inputTextures[i])
                        std::fprintf(stderr, "  input %u: %ux%u in %ux%u, texture %u\n", i, t->Width, t->Height,
                                     t->HardwareWidth, t->HardwareHeight, t->Handle);
            }
            return pointerValue(r);
        }
        case FF_INSTANTIATE_GL:
        case FF_RESIZE: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<FFGLViewportStruct>();
            const uint8_t shape = s.byte();
            if (shape % 4 == 0) {
                r->x = s.dimension();
                r->y = s.dimension();
            }
            r->width = shape / 4 % 2 ? s.dimension() : 64;
            r->height = shape / 8 % 2 ? s.dimension() : 48;
            if (trace) std::fprintf(stderr, "  viewport %u, %u, %u x %u\n", r->x, r->y, r->width, r->height);
            return pointerValue(r);
        }
        case FF_SET_TIME: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<double>();
            *r = s.time();
            return pointerValue(r);
        }
        case FF_GET_PARAMETER_ELEMENT_NAME:
        case FF_GET_PARAMETER_ELEMENT_VALUE:
        case FF_GET_SEPARATOR_ELEMENT_INDEX:
        case FF_GET_FILE_PARAMETER_EXTENSION: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<GetParameterElementNameStruct>();  // same layout for all four
            r->ParameterNumber = s.index();
            r->ElementNumber = s.index();
            return pointerValue(r);
        }
        case FF_SET_PARAMETER_ELEMENT_VALUE: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<SetParameterElementValueStruct>();
            r->ParameterNumber = s.index();
            r->ElementNumber = s.index();
            r->NewParameterValue = floatValue(s.number());
            return pointerValue(r);
        }
        case FF_SET_BEATINFO: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<SetBeatinfoStruct>();
            r->bpm = s.number();
            r->barPhase = s.number();
            return pointerValue(r);
        }
        case FF_SET_HOSTINFO: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<SetHostinfoStruct>();
            r->name = session.keepText(s);
            r->version = session.keepText(s);
            return pointerValue(r);
        }
        case FF_GET_RANGE: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<GetRangeStruct>();
            r->parameterNumber = s.index();
            return pointerValue(r);
        }
        case FF_GET_THUMBNAIL: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<GetThumbnailStruct>();
            r->width = s.dimension();
            r->height = s.dimension();
            if (s.byte() & 1) r->rgbaPixelBuffer = session.block(16 * 16 * 4);
            return pointerValue(r);
        }
        case FF_GET_PARAMETER_EVENTS: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<GetParamEventsStruct>();
            const uint8_t capacity = s.byte();
            if (capacity & 0x80) {
                r->numEvents = s.index();  // a count to fill in; no array
            } else {
                r->numEvents = capacity % 40;
                r->events = reinterpret_cast<ParamEventStruct*>(session.block(sizeof(ParamEventStruct) * r->numEvents));
            }
            return pointerValue(r);
        }
        case FF_GET_PARAM_GROUP:
        case FF_GET_PARAM_DISPLAY_NAME: {
            if (nullRecord) return pointerValue(nullptr);
            auto* r = session.record<GetStringStruct>();
            r->parameterNumber = s.index();
            const uint8_t size = s.byte();
            if (size != 0) {
                // The host's duty: maxToWrite never exceeds the buffer.
                r->stringBuffer.address = reinterpret_cast<char*>(session.block(size));
                r->stringBuffer.maxToWrite = s.byte() % (uint32_t(size) + 1);
            } else {
                r->stringBuffer.maxToWrite = s.index();
            }
            return pointerValue(r);
        }
        case FF_GET_PARAMETER_NAME:
        case FF_GET_PARAMETER_DEFAULT:
        case FF_GET_PARAMETER_DISPLAY:
        case FF_GET_PARAMETER:
        case FF_GET_PLUGIN_CAPS:
        case FF_GET_PARAMETER_TYPE:
        case FF_GET_INPUT_STATUS:
        case FF_GET_NUM_PARAMETER_ELEMENTS:
        case FF_GET_PARAMETER_USAGE:
        case FF_SET_SAMPLERATE:
        case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
        case FF_GET_PRAMETER_VISIBILITY:
        case FF_GET_NUM_ELEMENT_SEPARATORS:
        case FF_ENABLE_PLUGIN_CAP:
            return uintValue(s.index());
        case FF_GET_INFO:
        case FF_DEINITIALISE:
        case FF_GET_NUM_PARAMETERS:
        case FF_GET_EXTENDED_INFO:
        case FF_DEINSTANTIATE_GL:
        case FF_CONNECT:
        case FF_DISCONNECT:
        case FF_GET_PLUGIN_SHORT_NAME:
        case FF_INITIALISE_V2:
            return uintValue(s.index());
        default: {
            // Retired and unknown codes: the value must not be looked at, so anything goes.
            FFMixed m;
            m.PointerValue = reinterpret_cast<void*>(static_cast<uintptr_t>(s.u64()));
            return m;
        }
    }
}

void readText(const void* p) {
    if (p) (void)std::strlen(static_cast<const char*>(p));
}

bool isFailPointer(FFMixed r) { return r.PointerValue == reinterpret_cast<void*>(static_cast<uintptr_t>(FF_FAIL)); }

// Reads whatever the answer points at, so that ASan sees a bad pointer.
void readAnswer(FFUInt32 code, FFMixed input, FFMixed answer, FFInstanceID instance) {
    switch (code) {
        case FF_GET_INFO:
            if (answer.PointerValue) {
                PluginInfoStruct copy;
                std::memcpy(&copy, answer.PointerValue, sizeof copy);
            }
            break;
        case FF_GET_EXTENDED_INFO:
            if (answer.PointerValue) {
                const auto* ext = static_cast<const PluginExtendedInfoStruct*>(answer.PointerValue);
                readText(ext->Description);
                readText(ext->About);
            }
            break;
        case FF_GET_PARAMETER_NAME:
        case FF_GET_PLUGIN_SHORT_NAME:
        case FF_GET_PARAMETER_ELEMENT_NAME:
        case FF_GET_FILE_PARAMETER_EXTENSION:
            readText(answer.PointerValue);
            break;
        case FF_GET_PARAMETER_DISPLAY:
            if (!isFailPointer(answer)) readText(answer.PointerValue);
            break;
        case FF_GET_PARAMETER_DEFAULT:
        case FF_GET_PARAMETER: {
            const FFUInt32 type = callPlugMain(FF_GET_PARAMETER_TYPE, uintValue(input.UIntValue), instance).UIntValue;
            if (ffIsTextType(type) && !isFailPointer(answer)) readText(answer.PointerValue);
            break;
        }
        default:
            break;
    }
}

void call(FFUInt32 code, Script& s, Session& session) {
    FFInstanceID instance = chooseInstance(s, session);
    if (code == FF_INSTANTIATE_GL &&
        (session.live.size() >= kMaxLive || session.instantiations >= kMaxInstantiations)) {
        (void)buildInput(code, s, session);  // same bytes consumed, call skipped: keeps runs short
        return;
    }
    const FFMixed input = buildInput(code, s, session);
    if (trace) std::fprintf(stderr, "plugMain(%u, %p, %p)\n", code, input.PointerValue, instance);
    const FFMixed answer = callPlugMain(code, input, instance);
    if (trace) std::fprintf(stderr, "  -> %p\n", answer.PointerValue);
    readAnswer(code, input, answer, instance);

    if (code == FF_INSTANTIATE_GL) {
        ++session.instantiations;
        if (!isFailPointer(answer) && answer.PointerValue) {
            session.live.push_back(answer.PointerValue);
            checkHandBack(code);
        }
    } else if (code == FF_DEINSTANTIATE_GL && answer.UIntValue == FF_SUCCESS) {
        for (size_t i = 0; i < session.live.size(); ++i)
            if (session.live[i] == instance) {
                session.live.erase(session.live.begin() + long(i));
                session.stale.push_back(instance);
                checkHandBack(code);
                break;
            }
    } else if (code == FF_PROCESS_OPENGL && answer.UIntValue == FF_SUCCESS) {
        checkHandBack(code);
    }
    session.texts.clear();
    session.blocks.clear();
}

void hostAction(uint8_t op, Script& s) {
    if (trace) std::fprintf(stderr, "host action 0x%x\n", op);
    switch (op - 0xF0) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9:
            applyHostileState(s.byte());
            break;
        case 10: SetLogCallback(nullptr); break;
        case 11: SetLogCallback(&logLine); break;
        default:
            while (glGetError() != GL_NO_ERROR) {
            }
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setUpHost();
    std::atexit(reportCalls);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ++inputsRun;
    Script s(data, size);
    Session session;
    for (int n = 0; n < kMaxOperations && !s.done(); ++n) {
        const uint8_t op = s.byte();
        if (op < 0xF0)
            call(op & 0x3F, s, session);
        else if (op == 0xFF)
            call(s.u32(), s, session);
        else
            hostAction(op, s);
    }

    // Leave nothing for the next input: instances gone, prototype gone,
    // logging on, GL at its defaults.
    resetHostState();
    for (FFInstanceID id : session.live) {
        if (callPlugMain(FF_DEINSTANTIATE_GL, uintValue(0), id).UIntValue != FF_SUCCESS)
            fail("a live instance refused to be deinstantiated");
    }
    callPlugMain(FF_DEINITIALISE, uintValue(0), nullptr);
    SetLogCallback(&logLine);
    resetHostState();
    return 0;
}
