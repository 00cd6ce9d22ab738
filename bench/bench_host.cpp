/*
 * Sets up a plugin and drives it for the benchmark: `open` creates the GL context, loads and
 * initialises the module, then reads the look names and the picture. `target` builds the texture,
 * framebuffer and, if wanted, the instance for one size, and hands the same object back on later
 * requests. Callers `bind` a target before they process its frame, because the frame calls
 * themselves bind nothing. Teardown runs the other way round, from instances to the module.
 */
#include "bench_host.h"

#include <algorithm>
#include <cstdio>

#include "ffgl_host/gl_state.h"
#include "hosting/core/ffgl_calls.h"
#include "media/image_io.h"

namespace bench {
namespace {

void FF_CALL printPluginLog(char* text) { std::fprintf(stderr, "plugin: %s\n", text ? text : "(null)"); }

// Without the sample picture: a smooth gradient with a bright disc, so the
// relief has shape.
media::Image syntheticPicture() {
    media::Image image(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const int dx = x - 256, dy = y - 220;
            // Inside the disc 120 is added to each colour: the centre (256, 220) becomes 85+120,
            // 73+120, 90+120 = (205, 193, 210).
            const int disc = dx * dx + dy * dy < 140 * 140 ? 120 : 0;
            uint8_t* p = image.pixel(x, y);
            p[0] = uint8_t(std::min(255, x / 3 + disc));
            p[1] = uint8_t(std::min(255, y / 3 + disc));
            p[2] = uint8_t(std::min(255, 90 + disc));
            p[3] = 255;
        }
    return image;
}

}  // namespace

BenchHost::~BenchHost() {
    // Releasing instances and deleting textures and framebuffers are GL work, so the context has
    // to be current first.
    if (context.valid()) context.makeCurrent();
    for (auto& t : targets) {
        if (t->instance) hosting::deinstantiate(module, t->instance);
        ffglhost::deleteTexture(t->input);
        ffglhost::deleteFramebuffer(t->framebuffer);
    }
    targets.clear();
    // Set only once initialise has succeeded, so a failed `open` skips this call. It follows the
    // loop above because instances must go before the module is shut down.
    if (initialised) hosting::deinitialise(module);
    if (module.loaded()) {
        module.setLogCallback(nullptr);
        module.unload();
    }
}

bool BenchHost::open(const std::string& pluginPath, const std::string& picturePath, std::string& error) {
    path = pluginPath;
    if (!context.create(error)) return false;
    if (!module.load(pluginPath, error)) return false;
    module.setLogCallback(&printPluginLog);
    if (hosting::initialise(module) != FF_SUCCESS) {
        error = "the plugin refused to initialise";
        return false;
    }
    initialised = true;
    const FFUInt32 lookCount = hosting::getNumParameterElements(module, 0);
    for (FFUInt32 i = 0; i < lookCount; ++i) looks.push_back(hosting::str(hosting::getParameterElementName(module, 0, i)));
    if (looks.empty()) {
        error = "the plugin's first parameter lists no looks";
        return false;
    }
    std::string why;
    // An unreadable picture is not fatal: the reason goes to stderr through `why`, and `error`
    // stays untouched.
    if (!media::readPicture(picturePath, picture, why)) {
        std::fprintf(stderr, "lumivex-bench: %s; using a generated picture\n", why.c_str());
        picture = syntheticPicture();
    }
    return true;
}

SizedTarget* BenchHost::target(int width, int height, std::string& error, bool withInstance) {
    for (auto& t : targets) {
        if (t->width != width || t->height != height) continue;
        // A target first made without an instance gets one here, when a later caller asks for it.
        if (withInstance && !t->instance && !recreateInstance(*t)) {
            error = "the plugin refused to make an instance";
            return nullptr;
        }
        return t.get();
    }
    auto t = std::make_unique<SizedTarget>();
    t->width = width;
    t->height = height;
    media::Image scaled = media::resizeImage(picture, width, height);
    media::flipRows(scaled.rgba, width, height);  // GL rows run bottom-up; the picture is opaque
    t->input = ffglhost::createInputTextureRGBA8(FFUInt32(width), FFUInt32(height), scaled.rgba.data());
    t->framebuffer = ffglhost::createFramebuffer(FFUInt32(width), FFUInt32(height));
    if (!t->framebuffer.fbo) {
        error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " framebuffer";
        return nullptr;
    }
    if (withInstance && !recreateInstance(*t)) {
        error = "the plugin refused to make an instance";
        return nullptr;
    }
    // The frame struct points into its own SizedTarget. The unique_ptr keeps that object at one
    // address while the vector grows, so these pointers stay valid; copying a SizedTarget would
    // leave them aimed at the old one.
    t->inputList[0] = &t->input;
    t->frame.numInputTextures = 1;
    t->frame.inputTextures = t->inputList;
    t->frame.HostFBO = t->framebuffer.fbo;
    // Stored only when complete, so a size that failed is built afresh on the next request.
    targets.push_back(std::move(t));
    return targets.back().get();
}

void BenchHost::bind(const SizedTarget& t) const {
    ffglhost::bindHostTarget(t.framebuffer.fbo, FFGLViewportStruct{0, 0, FFUInt32(t.width), FFUInt32(t.height)});
}

bool BenchHost::processFrame(SizedTarget& t) const {
    return module.callPtr(FF_PROCESS_OPENGL, &t.frame, t.instance).UIntValue == FF_SUCCESS;
}

bool BenchHost::setParameter(SizedTarget& t, unsigned index, float value) const {
    return hosting::setParameterFloat(module, t.instance, index, value) == FF_SUCCESS;
}

// The old instance is released before the new one is made, so the two never coexist. After a
// refusal `t.instance` is null, and `target` tries again when next asked for an instance.
bool BenchHost::recreateInstance(SizedTarget& t) const {
    if (t.instance) hosting::deinstantiate(module, t.instance);
    bind(t);
    t.instance = hosting::instantiate(module, FFGLViewportStruct{0, 0, FFUInt32(t.width), FFUInt32(t.height)});
    return t.instance != nullptr;
}

// The target keeps no record of this instance, so the destructor will not release it: the caller
// must pass it to `removeInstance` while the host is alive.
FFInstanceID BenchHost::addInstance(SizedTarget& t) const {
    bind(t);
    return hosting::instantiate(module, FFGLViewportStruct{0, 0, FFUInt32(t.width), FFUInt32(t.height)});
}

bool BenchHost::processFrameWith(SizedTarget& t, FFInstanceID instance) const {
    return module.callPtr(FF_PROCESS_OPENGL, &t.frame, instance).UIntValue == FF_SUCCESS;
}

void BenchHost::removeInstance(FFInstanceID instance) const { hosting::deinstantiate(module, instance); }

}  // namespace bench
