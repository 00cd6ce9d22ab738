// The benchmark's host: one GL context, the plugin module driven through
// plugMain, and per output size one instance with its input texture and
// host framebuffer. A frame call builds nothing on the heap, so the
// allocation count of a frame is the plugin's alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ffgl_host/gl_context.h"
#include "ffgl_host/gl_images.h"
#include "hosting/core/plugin_module.h"
#include "media/image.h"

namespace bench {

struct SizedTarget {
    int width = 0, height = 0;
    FFInstanceID instance = nullptr;
    FFGLTextureStruct input{};
    FFGLTextureStruct* inputList[1] = {nullptr};
    ProcessOpenGLStruct frame{};
    ffglhost::HostFramebuffer framebuffer;
};

class BenchHost {
public:
    ~BenchHost();
    bool open(const std::string& pluginPath, const std::string& picturePath, std::string& error);
    // The instance, input and framebuffer for one size (made on first use).
    // Without `withInstance` a new target has no instance yet, so that the
    // first instantiation can be timed.
    SizedTarget* target(int width, int height, std::string& error, bool withInstance = true);
    // Binds the target's framebuffer and viewport, as a host does before a frame.
    void bind(const SizedTarget& t) const;
    // FF_PROCESS_OPENGL for the target: only the plugMain call.
    bool processFrame(SizedTarget& t) const;
    // FF_SET_PARAMETER on the target's instance (a float parameter's value).
    bool setParameter(SizedTarget& t, unsigned index, float value) const;
    // Replaces the target's instance by a new one, as hosts do when the
    // output size changes. False when the plugin refuses.
    bool recreateInstance(SizedTarget& t) const;
    // One more instance drawing into the target, as a second layer of the
    // effect in the same context; null when the plugin refuses.
    FFInstanceID addInstance(SizedTarget& t) const;
    bool processFrameWith(SizedTarget& t, FFInstanceID instance) const;
    void removeInstance(FFInstanceID instance) const;
    const std::string& pluginPath() const { return path; }
    // The element names of the plugin's first parameter ("Look"), as a host
    // lists them.
    const std::vector<std::string>& lookNames() const { return looks; }

private:
    ffglhost::GlContext context;
    hosting::PluginModule module;
    bool initialised = false;
    media::Image picture;
    std::string path;
    std::vector<std::string> looks;
    std::vector<std::unique_ptr<SizedTarget>> targets;
};

}  // namespace bench
