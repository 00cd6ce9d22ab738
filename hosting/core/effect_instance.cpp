/*
 * Keeps one plugin instance usable across size changes and replacements by replaying a map of the
 * last value set for each parameter. Values enter the map before they go to the instance, so they
 * may be set before create(). The class declares no destructor that deinstantiates, so the owner
 * calls destroy() itself, with the context current. The PluginModule is held by address and must
 * outlive the instance.
 */
#include "hosting/core/effect_instance.h"

#include <GL/glew.h>

#include "hosting/core/ffgl_calls.h"

namespace hosting {
namespace {

constexpr int kScratchSize = 32;

void bindTarget(FFUInt32 fbo, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
}

}  // namespace

// The old instance goes first, while `module` still names the module that made it. The remembered
// values are not cleared, so they reach the new instance under the same indices.
bool EffectInstance::create(const PluginModule& m, int width, int height, FFUInt32 targetFbo, std::string& error) {
    destroy();
    module = &m;
    w = width;
    h = height;
    return instantiate(targetFbo, error);
}

bool EffectInstance::instantiate(FFUInt32 targetFbo, std::string& error) {
    const FFGLViewportStruct viewport{0, 0, FFUInt32(w), FFUInt32(h)};
    bindTarget(targetFbo, w, h);
    // The prefix is needed: inside the class the plain name finds the member function.
    instance = hosting::instantiate(*module, viewport);
    if (!instance) {
        error = "the module refused to make an instance";
        return false;
    }
    // set() assigns each entry to itself under its existing key, so nothing is inserted and the
    // loop stays valid.
    for (const auto& entry : sent) set(entry.second);
    return true;
}

void EffectInstance::destroy() {
    if (instance) hosting::deinstantiate(*module, instance);
    instance = nullptr;
    releaseTarget(scratch);
}

bool EffectInstance::resize(int width, int height, FFUInt32 targetFbo, std::string& error) {
    if (width == w && height == h && instance) return true;
    w = width;
    h = height;
    const FFGLViewportStruct viewport{0, 0, FFUInt32(w), FFUInt32(h)};
    if (instance && hosting::resize(*module, instance, viewport) == FF_SUCCESS) return true;
    return remake(targetFbo, error);
}

// The old instance is dropped even when the new one cannot be made; live() is then false.
bool EffectInstance::remake(FFUInt32 targetFbo, std::string& error) {
    FFInstanceID old = instance;
    instance = nullptr;
    const bool ok = instantiate(targetFbo, error);
    if (old) hosting::deinstantiate(*module, old);
    return ok;
}

void EffectInstance::set(const ParamSetting& s) {
    sent[s.index] = s;
    if (!instance) return;  // sent when there is one
    if (s.isText)
        setParameterText(*module, instance, s.index, s.text.c_str());
    else
        setParameterFloat(*module, instance, s.index, s.value);
}

void EffectInstance::setFloat(unsigned index, float value) {
    set(ParamSetting::number(index, value));
}

void EffectInstance::send(unsigned index, float value) {
    if (instance) setParameterFloat(*module, instance, index, value);
}

void EffectInstance::setBeat(float bpm, float barPhase) {
    if (instance) setBeatInfo(*module, instance, bpm, barPhase);
}

void EffectInstance::setTime(double seconds) {
    if (instance) hosting::setTime(*module, instance, seconds);
}

bool EffectInstance::process(const FFGLTextureStruct& input, FFUInt32 targetFbo, int width, int height,
                             std::string& error) {
    if (!instance) {
        error = "the module has no instance to draw with";
        return false;
    }
    bindTarget(targetFbo, width, height);
    if (processFrame(*module, instance, input, targetFbo) != FF_SUCCESS) {
        error = "the module failed to draw a frame";
        return false;
    }
    return true;
}

bool EffectInstance::processScratch(const FFGLTextureStruct& input, std::string& error) {
    if (!sizeTarget(scratch, kScratchSize, kScratchSize)) {
        error = "cannot make a small framebuffer";
        return false;
    }
    // The module draws at the size the host last gave it: resized for the
    // scratch frame and back.
    const FFGLViewportStruct small{0, 0, FFUInt32(kScratchSize), FFUInt32(kScratchSize)};
    // w and h stay at the full size throughout, because the free resize function is called here
    // and not the member, which would record the small size.
    const FFGLViewportStruct full{0, 0, FFUInt32(w), FFUInt32(h)};
    hosting::resize(*module, instance, small);
    const bool ok = process(input, scratch.fbo, kScratchSize, kScratchSize, error);
    hosting::resize(*module, instance, full);
    return ok;
}

}  // namespace hosting
