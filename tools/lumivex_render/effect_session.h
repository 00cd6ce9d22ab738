// The renderer as an FFGL host: a GL context of its own, the plugin module
// loaded and driven only through plugMain (via ffglhost), one instance, the
// input texture it hands over and the framebuffer it gets drawn into.
// Pictures go in with straight alpha and are uploaded premultiplied, as
// hosts do; frames come back top row first.
#pragma once

#include <string>
#include <vector>

#include "ffgl_host/gl_context.h"
#include "ffgl_host/gl_images.h"
#include "ffgl_host/plugin_module.h"
#include "lumivex_render/image.h"
#include "lumivex_render/param_catalog.h"
#include "lumivex_render/param_values.h"

namespace renderer {

class EffectSession {
public:
    EffectSession() = default;
    ~EffectSession();
    EffectSession(const EffectSession&) = delete;
    EffectSession& operator=(const EffectSession&) = delete;

    // Loads the module and initialises it; reads its parameter catalogue.
    // Needs no GL context (--list uses only this).
    bool load(const std::string& pluginPath, std::string& error);
    // Creates the GL context and an instance drawing width x height.
    bool start(int width, int height, std::string& error);

    const ffglhost::PluginModule& module() const { return plugin; }
    const ParamCatalog& catalog() const { return params; }
    int maxTextureSize() const { return maxTexture; }

    void apply(const ParamSetting& setting);
    void apply(const std::vector<ParamSetting>& settings);
    void setFloat(unsigned index, float value);
    void setBeat(float bpm, float barPhase);

    // Hands `picture` (straight alpha, top row first) to the plugin as its
    // input from the next frame on.
    void setInput(const Image& picture);
    // One frame at the instance's size into the output framebuffer.
    bool renderFrame(std::string& error);
    // One frame at a small size into a scratch framebuffer: advances the
    // plugin's clock without paying for a full-size frame.
    bool renderScratchFrame(std::string& error);
    // The last output frame, top row first; straight alpha unless
    // `premultiplied` (the picture over black, for outputs without alpha).
    Image readFrame(bool premultiplied = false);
    // Same into a caller's buffer (straight RGBA), reused across frames.
    void readFrameInto(Image& frame, bool premultiplied);

private:
    bool process(const ffglhost::HostFramebuffer& target, std::string& error);
    void stop();

    ffglhost::PluginModule plugin;
    ffglhost::GlContext context;
    ParamCatalog params;
    bool initialised = false;
    FFInstanceID instance = nullptr;
    int width = 0, height = 0;
    int maxTexture = 0;
    FFGLTextureStruct input{};
    ffglhost::HostFramebuffer output;
    ffglhost::HostFramebuffer scratch;
    std::vector<uint8_t> upload;
};

}  // namespace renderer
