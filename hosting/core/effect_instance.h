// One instance of a module in the host's current GL context: made and
// destroyed there, given values by parameter, resized, and asked for
// frames. Every value sent is remembered, so an instance that has to be
// made again (a module that refuses FF_RESIZE, a stream that went back in
// time) gets all of them.
//
// Calls that make or free GL objects or draw must come with the context
// the instance was made in current; the caller keeps the host's GL state
// (gl_state_guard.h) around them.
#pragma once

#include <map>
#include <string>

#include "hosting/core/gl_targets.h"
#include "hosting/core/param_values.h"
#include "hosting/core/plugin_module.h"

namespace hosting {

class EffectInstance {
public:
    EffectInstance() = default;
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    // Instantiates `module` drawing width x height, with `targetFbo` bound
    // as the host's framebuffer meanwhile (a module may read it). Values
    // set before are sent.
    bool create(const PluginModule& module, int width, int height, FFUInt32 targetFbo, std::string& error);
    // Deinstantiates; frees the scratch target.
    void destroy();
    bool live() const { return instance != nullptr; }
    FFInstanceID id() const { return instance; }
    int width() const { return w; }
    int height() const { return h; }

    // A new size: FF_RESIZE, or, for a module that refuses it, a new
    // instance with every value sent so far.
    bool resize(int width, int height, FFUInt32 targetFbo, std::string& error);
    // A new instance in place of this one, with every value: the new one
    // is made before the old goes, so what instances of one module share
    // in a context stays made.
    bool remake(FFUInt32 targetFbo, std::string& error);

    // Remembered and sent (when there is an instance).
    void set(const ParamSetting& setting);
    void setFloat(unsigned index, float value);
    // Sent without being remembered: a value the host drives every frame.
    void send(unsigned index, float value);
    void setBeat(float bpm, float barPhase);
    void setTime(double seconds);

    // One frame from `input` (GL order, premultiplied) into `targetFbo`
    // (width x height): FF_PROCESS_OPENGL with that framebuffer bound and
    // the viewport set.
    bool process(const FFGLTextureStruct& input, FFUInt32 targetFbo, int width, int height, std::string& error);
    // One frame at a small size into a scratch target: moves the module's
    // clock on without paying for a full-size frame.
    bool processScratch(const FFGLTextureStruct& input, std::string& error);

private:
    bool instantiate(FFUInt32 targetFbo, std::string& error);

    const PluginModule* module = nullptr;
    FFInstanceID instance = nullptr;
    int w = 0, h = 0;
    ColourTarget scratch;
    std::map<unsigned, ParamSetting> sent;  // the last value of each parameter
};

}  // namespace hosting
