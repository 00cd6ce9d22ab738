// Shared fixture for host-level tests: the built module loaded the way an
// FFGL host loads it (dlopen, then plugMain and SetLogCallback only), a GL
// context, and a host framebuffer bound with its viewport, as a host has
// them when it calls the plugin.
//
// Per test: the module is loaded, its log lines go to ffglhost's capture
// list, FF_INITIALISE_V2 is sent; at the end every instance made through
// instantiate() is deinstantiated, FF_DEINITIALISE is sent, logging is
// switched off and the module is unloaded (or, for a suite that asks, kept
// loaded until the process ends). The GL context is one per process
// (drivers are slow to create them), made current before each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffgl_host/gl_context.h"
#include "ffgl_host/gl_images.h"
#include "ffgl_host/gl_state.h"
#include "hosting/core/ffgl_calls.h"
#include "ffgl_host/log_capture.h"
#include "hosting/core/plugin_module.h"

namespace hosttest {

class HostFixture : public ::testing::Test {
protected:
    // Process: loaded once and never unloaded, as a host keeps a plugin it
    // uses, so that a leak report at exit can still name the module's functions.
    enum class ModuleLifetime { Test, Process };

    explicit HostFixture(ModuleLifetime lifetime = ModuleLifetime::Test)
        : module(lifetime == ModuleLifetime::Process ? processModule() : ownModule),
          unloadAfterEachTest(lifetime == ModuleLifetime::Test) {}

    static constexpr FFUInt32 kWidth = 64;
    static constexpr FFUInt32 kHeight = 48;
    static FFGLViewportStruct fullViewport() { return FFGLViewportStruct{0, 0, kWidth, kHeight}; }

    void SetUp() override {
        std::string error;
        ffglhost::GlContext* context = ffglhost::processGlContext(&error);
        ASSERT_NE(context, nullptr) << "no GL context: " << error;
        ASSERT_TRUE(context->makeCurrent());
        ffglhost::drainGlErrors();
        if (!module.loaded()) {
            ASSERT_TRUE(module.load(LUMIVEX_PLUGIN_PATH, error)) << error;
        }
        ffglhost::clearLogLines();
        module.setLogCallback(&ffglhost::captureLogLine);
        ASSERT_EQ(hosting::initialise(module), FF_SUCCESS);
        hostFbo = ffglhost::createFramebuffer(kWidth, kHeight);
        ASSERT_NE(hostFbo.fbo, 0u) << "cannot make the host framebuffer";
        ffglhost::clearFramebuffer(hostFbo, 0, 0, 0, 0);
        bindHost();
    }

    void TearDown() override {
        if (module.loaded()) {
            for (FFInstanceID id : liveInstances) hosting::deinstantiate(module, id);
            liveInstances.clear();
            hosting::deinitialise(module);
            module.setLogCallback(nullptr);
            if (unloadAfterEachTest) module.unload();
        }
        for (auto& t : inputs) ffglhost::deleteTexture(t);
        inputs.clear();
        ffglhost::deleteFramebuffer(hostFbo);
        ffglhost::bindHostTarget(0, fullViewport());
        ffglhost::drainGlErrors();
        ffglhost::clearLogLines();
    }

    // Binds the host framebuffer with `viewport`, as a host does before a call.
    void bindHost(const FFGLViewportStruct& viewport = fullViewport()) {
        ffglhost::bindHostTarget(hostFbo.fbo, viewport);
    }

    // FF_INSTANTIATE_GL; a made instance is deinstantiated at TearDown unless
    // deinstantiate() below was called for it.
    FFInstanceID instantiate(const FFGLViewportStruct& viewport = fullViewport()) {
        FFInstanceID id = hosting::instantiate(module, viewport);
        if (id) liveInstances.push_back(id);
        return id;
    }

    FFResult deinstantiate(FFInstanceID id) {
        for (size_t i = 0; i < liveInstances.size(); ++i) {
            if (liveInstances[i] == id) {
                liveInstances.erase(liveInstances.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        return hosting::deinstantiate(module, id);
    }

    // FF_PROCESS_OPENGL into the host framebuffer.
    FFResult process(FFInstanceID id, const std::vector<FFGLTextureStruct>& frameInputs) {
        return hosting::processFrame(module, id, frameInputs, hostFbo.fbo);
    }

    // A solid-colour RGBA8 input (bytes 0..255, premultiplied as the host
    // gives it), deleted at TearDown.
    FFGLTextureStruct solidInput(FFUInt32 width, FFUInt32 height, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                                 const ffglhost::TextureOptions& options = ffglhost::TextureOptions()) {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = a;
        }
        inputs.push_back(ffglhost::createInputTextureRGBA8(width, height, pixels.data(), options));
        return inputs.back();
    }

    // The GL state right now, compared with what a plugin must hand back
    // with the host framebuffer and `viewport`; one line per difference.
    std::vector<std::string> handBackDiff(const FFGLViewportStruct& viewport = fullViewport()) {
        return ffglhost::diffGlState(ffglhost::readGlState(), ffglhost::handBackState(hostFbo.fbo, viewport));
    }

    hosting::PluginModule& module;
    ffglhost::HostFramebuffer hostFbo;
    std::vector<FFInstanceID> liveInstances;
    std::vector<FFGLTextureStruct> inputs;

private:
    static hosting::PluginModule& processModule() {
        static hosting::PluginModule* kept = new hosting::PluginModule;
        return *kept;
    }

    hosting::PluginModule ownModule;
    const bool unloadAfterEachTest;
};

// Joins lines for a failure message.
inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n  " + l;
    return out;
}

}  // namespace hosttest
