// A short host-level run of the plugin module through our headless host:
// information, parameters, instantiate, frames of a few looks, deinstantiate.
//
// The same source builds for Linux and for Windows. Built natively it writes
// the reference frames; cross-built it runs under Wine and compares its frames
// with those references, so the Windows DLL is held to what the Linux module
// draws, not to a picture frozen in the repository.
//
// Usage: lumivex_host_run MODULE OUT_DIR [REF_DIR [TOLERANCE]]
//   Writes OUT_DIR/look-NN.pam for every look drawn. With REF_DIR, every frame
//   must match REF_DIR/look-NN.pam within TOLERANCE (8-bit levels, default 2).
// Prints one line per check and closes with "N passed, N failed".
#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect/controls.h"
#include "effect/looks.h"
#include "ffgl_host/gl_context.h"
#include "ffgl_host/gl_images.h"
#include "hosting/core/ffgl_calls.h"
#include "ffgl_host/log_capture.h"

using namespace ffglhost;
using namespace hosting;

namespace {

int passed = 0;
int failed = 0;

bool check(bool ok, const std::string& what, const std::string& detail = std::string()) {
    if (ok) {
        ++passed;
        std::printf("ok   %s\n", what.c_str());
    } else {
        ++failed;
        std::printf("FAIL %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
    std::fflush(stdout);
    return ok;
}

std::string fmt(const char* format, double a, double b = 0) {
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

// A small frame keeps llvmpipe quick; odd sizes catch row-alignment slips.
constexpr int kWidth = 190;
constexpr int kHeight = 106;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // rows bottom-up, as glReadPixels gives them
};

// A picture with relief for the light model to find: a bright disc, a ramp,
// bars, and a transparent corner (premultiplied, so its colour is zero too).
Image makeInput() {
    Image img{kWidth, kHeight, std::vector<unsigned char>(size_t(kWidth) * kHeight * 4)};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double dx = x - 0.4 * kWidth, dy = y - 0.55 * kHeight;
            const double disc = std::exp(-(dx * dx + dy * dy) / (2.0 * 18.0 * 18.0));
            const double ramp = double(x) / (kWidth - 1);
            const double bars = ((x / 12) % 2) ? 0.15 : 0.0;
            const double r = std::fmin(1.0, 0.2 + 0.7 * disc + 0.1 * ramp);
            const double g = std::fmin(1.0, 0.1 + 0.5 * ramp + bars);
            const double b = std::fmin(1.0, 0.3 + 0.4 * (1.0 - ramp) * disc + 0.2 * double(y) / kHeight);
            const double a = (x < kWidth / 6 && y > kHeight * 3 / 4) ? 0.0 : 1.0;
            unsigned char* p = &img.rgba[(size_t(y) * kWidth + x) * 4];
            p[0] = static_cast<unsigned char>(std::lround(255.0 * r * a));
            p[1] = static_cast<unsigned char>(std::lround(255.0 * g * a));
            p[2] = static_cast<unsigned char>(std::lround(255.0 * b * a));
            p[3] = static_cast<unsigned char>(std::lround(255.0 * a));
        }
    }
    return img;
}

bool writePam(const std::string& path, const Image& img) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", img.width, img.height);
    // PAM rows run top-down.
    for (int y = img.height - 1; y >= 0; --y)
        std::fwrite(&img.rgba[size_t(y) * img.width * 4], 1, size_t(img.width) * 4, f);
    return std::fclose(f) == 0;
}

bool readPam(const std::string& path, Image& img) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int w = 0, h = 0, depth = 0, maxval = 0;
    char tupl[32] = {};
    const int n = std::fscanf(f, "P7 WIDTH %d HEIGHT %d DEPTH %d MAXVAL %d TUPLTYPE %31s ENDHDR", &w, &h, &depth, &maxval, tupl);
    if (n != 5 || depth != 4 || maxval != 255 || w <= 0 || h <= 0 || std::fgetc(f) != '\n') {
        std::fclose(f);
        return false;
    }
    img = Image{w, h, std::vector<unsigned char>(size_t(w) * h * 4)};
    bool ok = true;
    for (int y = h - 1; y >= 0 && ok; --y)
        ok = std::fread(&img.rgba[size_t(y) * w * 4], 1, size_t(w) * 4, f) == size_t(w) * 4;
    std::fclose(f);
    return ok;
}

// The looks drawn: plain lights, a projected pattern, time-driven patterns
// (standing still, as "Speed" is 0) and one with the user's own colours.
struct LookCase {
    int look;
    bool customColors;
};
const LookCase kLooks[] = {
    {0, false},   // Split Lighting
    {2, false},   // Golden Hour
    {3, false},   // Stage Spotlight
    {9, false},   // Disco Ball
    {14, false},  // Venetian Blinds
    {20, false},  // Club Laser
    {12, true},   // Rembrandt with custom key and fill colours
};

// Parameter indices used below.
constexpr FFUInt32 kLook = lumivex::parameterNamed("Look"), kSpeed = lumivex::parameterNamed("Speed"),
                   kColors = lumivex::parameterNamed("Colors");

struct ParamCase {
    FFUInt32 index;
    const char* name;
    FFUInt32 type;
    float defaultValue;
};
const ParamCase kParams[] = {
    {kLook, "Look", FF_TYPE_OPTION, 0.0f},
    {lumivex::parameterNamed("Amount"), "Amount", FF_TYPE_STANDARD, 1.0f},
    {lumivex::parameterNamed("Softness"), "Softness", FF_TYPE_STANDARD, 0.4f},
    {lumivex::parameterNamed("Flash On Beat"), "Flash On Beat", FF_TYPE_BOOLEAN, 0.0f},
    {lumivex::parameterNamed("Key Color"), "Key Color", FF_TYPE_RED, 1.0f},
    {lumivex::parameterNamed("Key Color") + 1, "Key Color_green", FF_TYPE_GREEN, 0.6f},
    {lumivex::parameterNamed("Fill Color") + 2, "Fill Color_blue", FF_TYPE_BLUE, 0.6f},
    {lumivex::parameterNamed("Spot Y"), "Spot Y", FF_TYPE_STANDARD, 0.45f},
};

void checkInformation(const PluginModule& m) {
    const auto info = getInfo(m);
    check(info.has_value(), "information record");
    if (info) {
        check(info->APIMajorVersion == 2 && info->APIMinorVersion == 1, "API version 2.1");
        check(std::memcmp(info->PluginUniqueID, "QZT7", 4) == 0, "unique ID");
        check(std::memcmp(info->PluginName, "Vando Lumivex\0\0\0", 16) == 0, "plugin name");
        check(info->PluginType == FF_EFFECT, "effect type");
    }
    const auto ext = getExtendedInfo(m);
    check(ext && ext->PluginMajorVersion == LUMIVEX_VERSION_MAJOR &&
              ext->PluginMinorVersion == LUMIVEX_VERSION_MINOR &&
              str(ext->Description).rfind(std::to_string(lumivex::kLookCount) + " real-time lighting looks", 0) == 0,
          "extended information");
    check(getPluginCaps(m, FF_CAP_MINIMUM_INPUT_FRAMES) == 1 && getPluginCaps(m, FF_CAP_MAXIMUM_INPUT_FRAMES) == 1,
          "one input");
    check(getPluginCaps(m, FF_CAP_SET_TIME) == FF_TRUE, "time supported");
}

void checkParameters(const PluginModule& m) {
    check(getNumParameters(m) == FFUInt32(lumivex::kParameterCount), "every parameter",
          fmt("got %.0f", getNumParameters(m)));
    for (const ParamCase& p : kParams) {
        const std::string what = "parameter " + std::to_string(p.index) + " " + p.name;
        const std::string name = str(getParameterName(m, p.index));
        const FFUInt32 type = getParameterType(m, p.index);
        const float def = getParameterDefaultFloat(m, p.index);
        check(name == p.name && type == p.type && def == p.defaultValue, what,
              "name '" + name + "', type " + std::to_string(type) + fmt(", default %g", def));
    }
    RangeStruct range{};
    check(getParameterRange(m, lumivex::parameterNamed("Light Angle"), range) == FF_SUCCESS && range.min == -180.0f &&
              range.max == 180.0f,
          "Light Angle range", fmt("%g .. %g", range.min, range.max));
    const lumivex::Look& last = lumivex::kLooks[lumivex::kLookCount - 1];
    check(str(getParameterElementName(m, kLook, lumivex::kLookCount - 1)) == last.name, "last look's name");
    std::string group;
    check(getParameterGroup(m, lumivex::parameterNamed("Depth"), group) == FF_SUCCESS && group == "Shape",
          "Depth's group", group);
}

Image readBack(const HostFramebuffer& fb) {
    return Image{int(fb.width), int(fb.height), readPixelsBytes(fb)};
}

// Largest per-channel difference and the share of channels off by more than one level.
void compare(const Image& a, const Image& b, int& maxDiff, double& offShare) {
    maxDiff = 0;
    size_t off = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        const int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        if (d > maxDiff) maxDiff = d;
        if (d > 1) ++off;
    }
    offShare = a.rgba.empty() ? 0.0 : double(off) / double(a.rgba.size());
}

void runFrames(const PluginModule& m, const std::string& outDir, const std::string& refDir, int tolerance) {
    GlContext gl;
    std::string error;
    if (!check(gl.create(error), "OpenGL 4.1 core context", error)) return;
    std::printf("     GL %s on %s\n", GlContext::version().c_str(), GlContext::renderer().c_str());

    const Image input = makeInput();
    FFGLTextureStruct inputTex = createInputTextureRGBA8(kWidth, kHeight, input.rgba.data());
    HostFramebuffer out = createFramebuffer(kWidth, kHeight);
    if (!check(inputTex.Handle != 0 && out.fbo != 0, "input texture and host framebuffer")) return;

    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    FFInstanceID instance = instantiate(m, viewport);
    if (!check(instance != nullptr, "instantiate")) return;

    // "Speed" 0 holds the animation clock at 0, so time-driven looks draw the
    // same frame on every machine however long each frame took.
    check(setParameterFloat(m, instance, kSpeed, 0.0f) == FF_SUCCESS, "Speed set to 0");
    const std::vector<FFGLTextureStruct> inputs{inputTex};

    for (const LookCase& c : kLooks) {
        char name[32];
        std::snprintf(name, sizeof(name), "look-%02d", c.look);
        const std::string what = std::string("frame ") + name + (c.customColors ? " custom colours" : "");
        setParameterFloat(m, instance, kLook, float(c.look));
        setParameterFloat(m, instance, kColors, c.customColors ? 1.0f : 0.0f);

        clearFramebuffer(out, 0.5f, 0.5f, 0.5f, 0.5f);  // the effect must cover every pixel
        // A host binds its framebuffer and sets the viewport before the call.
        glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
        glViewport(0, 0, kWidth, kHeight);
        const FFResult rc = processFrame(m, instance, inputs, out.fbo);
        GLint boundFbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!check(rc == FF_SUCCESS && GLuint(boundFbo) == out.fbo, what + " drawn",
                   fmt("result %.0f, framebuffer %.0f", double(rc), double(boundFbo))))
            continue;

        const Image frame = readBack(out);
        // A frame still grey everywhere means nothing was drawn.
        size_t grey = 0;
        for (size_t i = 0; i < frame.rgba.size(); i += 4)
            grey += (frame.rgba[i] == 128 && frame.rgba[i + 1] == 128 && frame.rgba[i + 2] == 128 &&
                     frame.rgba[i + 3] == 128);
        check(grey < frame.rgba.size() / 8, what + " covers the frame");
        const std::string file = std::string(name) + (c.customColors ? "-custom" : "") + ".pam";
        check(writePam(outDir + "/" + file, frame), what + " written");
        if (refDir.empty()) continue;

        Image ref;
        if (!check(readPam(refDir + "/" + file, ref) && ref.width == kWidth && ref.height == kHeight,
                   what + " reference read", refDir + "/" + file))
            continue;
        int maxDiff = 0;
        double offShare = 0;
        compare(frame, ref, maxDiff, offShare);
        const std::string measured =
            fmt("largest difference %.0f levels, %.3f%% of channels off by more than 1", maxDiff, offShare * 100.0);
        if (check(maxDiff <= tolerance && offShare <= 0.01, what + " matches the reference", measured))
            std::printf("     %s\n", measured.c_str());
    }

    check(deinstantiate(m, instance) == FF_SUCCESS, "deinstantiate");
    check(glGetError() == GL_NO_ERROR, "no GL error left for the host");
    deleteFramebuffer(out);
    deleteTexture(inputTex);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MODULE OUT_DIR [REF_DIR [TOLERANCE]]\n", argv[0]);
        return 2;
    }
    const std::string modulePath = argv[1];
    const std::string outDir = argv[2];
    const std::string refDir = argc > 3 ? argv[3] : "";
    const int tolerance = argc > 4 ? std::atoi(argv[4]) : 2;

    PluginModule module;
    std::string error;
    if (check(module.load(modulePath, error), "module loaded", error)) {
        check(module.setLogCallbackFunc != nullptr, "SetLogCallback exported");
        module.setLogCallback(&captureLogLine);
        check(initialise(module) == FF_SUCCESS, "initialise");
        checkInformation(module);
        checkParameters(module);
        runFrames(module, outDir, refDir, tolerance);
        check(deinitialise(module) == FF_SUCCESS, "deinitialise");
        module.setLogCallback(nullptr);
        for (const std::string& line : logLines()) std::printf("     log: %s\n", line.c_str());
        module.unload();
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
