// fx::FxPlugin: the framework's base for OpenGL effects. It drives frames
// (clock, beat, host GL state), owns the parameter registry and offers the
// full-screen and rectangle draws. An effect fills in the hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "fx/context_mark.h"
#include "fx/gl.h"
#include "fx/gl_context_key.h"
#include "fx/shared_value.h"
#include "host/ffgl_plugin.h"

namespace fx {

class GlProgram;

struct EffectDescriptor {
    const char* uniqueId;
    const char* pluginName;
    int32_t kind;  // 1 = source (no input frame); anything else = effect with one input
    const char* description;
};

// Seconds on a monotonic clock, counted from its first use in the process.
double monotonicSeconds();

// Hands the GL state back to the host: its framebuffer and viewport, and
// everything else we may touch at the OpenGL default. Never queries GL.
void resetHostState(GLuint framebuffer, const FFGLViewportStruct& viewport);

// Process-wide: GL entry points are loaded once, by the first InitGL that
// succeeds; instances initialised on two threads at once load them once.
bool glEntryPointsAreLoaded();

class FxPlugin : public CFFGLPlugin {
public:
    explicit FxPlugin(const EffectDescriptor& descriptor);
    ~FxPlugin() override;

    // Frame driver.
    FFResult InitGL(const FFGLViewportStruct* viewport) override;
    FFResult DeInitGL() override;
    FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;
    FFResult SetTime(double time) override;
    void SetBeatInfo(float bpm, float barPhase) override;
    FFResult Resize(const FFGLViewportStruct* viewport) override;

    // Parameter registry, host side.
    const char* GetParameterDisplay(unsigned int index) override;
    FFResult SetFloatParameter(unsigned int index, float value) override;
    FFResult SetTextParameter(unsigned int index, const char* value) override;
    float GetFloatParameter(unsigned int index) override;
    const char* GetTextParameter(unsigned int index) override;

    // Hooks the effect implements.
    virtual bool buildPrograms() = 0;
    virtual void releaseGL() = 0;
    // Instead of releaseGL when the context GL was initialised in is not
    // current at de-initialisation (the host destroyed it under us, or left
    // another one current, maybe a new one under the old handle): forget
    // the GL objects without a GL call, since their names may now belong to
    // another context's objects.
    virtual void abandonGL() {}
    virtual void render() = 0;
    virtual void onTextParamChanged(int handle);
    // How many texture units, from 0, the effect's passes sample from.
    virtual GLuint sampledTextureUnits() const { return 1; }

    // Parameter registry, effect side. A negative or unknown handle is absent.
    // During render these read the values as they were when the frame began
    // (one snapshot per frame, whatever other threads set meanwhile); at any
    // other time the latest values. Meant for the effect's own thread.
    float paramValue(int handle) const;
    const char* paramText(int handle) const;
    bool takeParamEvent(int handle);
    bool paramChanged(int handle) const;
    const float* paramBuffer(int handle, int& count);
    void setParamValue(int handle, float value, bool notifyHost);
    void setParamValueRaw(int handle, float value, bool notifyHost);
    void setParamText(int handle, const char* text, bool notifyHost);
    void setParamDisplayName(int handle, const char* name);
    void setParamVisible(int handle, bool visible);
    int paramCountDeclared() const { return paramCount; }

    const EffectDescriptor& effectDescriptor() const { return descriptor; }
    double hostTimeSeconds() const { return hostTime.load(std::memory_order_relaxed); }
    bool isGlReady() const { return glReady; }
    bool hasGlFailed() const { return glFailed; }
    // The context that was current at the last InitGL.
    const GlContextKey& glContextKey() const { return glContext; }

protected:
    // Declarations, from the effect's constructor only. Each returns the handle.
    int addFloatParam(const char* name, float def, float min, float max, const char* group = nullptr);
    int addIntParam(const char* name, int def, int min, int max, const char* group = nullptr);
    int addBoolParam(const char* name, bool def, const char* group = nullptr);
    int addEventParam(const char* name, const char* group = nullptr);
    int addOptionParam(const char* name, const std::vector<std::string>& elements, int defaultIndex,
                       const char* group = nullptr);
    int addTextParam(const char* name, const char* def, const char* group = nullptr);
    int addFileParam(const char* name, const std::vector<std::string>& extensions, const char* group = nullptr);
    int addColorParam(const char* name, float r, float g, float b, const char* group = nullptr);
    int addBufferParam(const char* name, int elementCount);

    // Draws with the empty vertex array; uRes is set to the output size.
    void drawFullscreen(GlProgram& program);
    void drawRect(GlProgram& program, float x0, float y0, float x1, float y1);

public:
    // Frame state, filled by the frame driver before render().
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    double elapsedTime = 0.0;
    float frameTimeStep = 0.0f;
    // The host's beat as last sent (any thread may send it); a frame reads
    // the bar phase once.
    std::atomic<float> tempo{120.0f};
    std::atomic<float> barPhase{0.0f};
    float beatPhase = 0.0f;
    double beatPosition = 0.0;
    double beatCount = 0.0;
    bool beatChanged = false;
    int32_t beatIndex = 0;
    uint64_t frameCount = 0;
    GLuint inputTexture = 0;
    uint32_t inputWidth = 0;
    uint32_t inputHeight = 0;
    float inputMaxUV[2] = {1.0f, 1.0f};    // the frame's far corner in texture coordinates
    float inputTexelUV[2] = {1.0f, 1.0f};  // one texel of the input texture, likewise
    GLuint hostFbo = 0;
    FFGLViewportStruct frameViewport = {0, 0, 0, 0};
    GLuint emptyVertexArray = 0;

private:
    int appendSlot(float initialValue, FFUInt32 type);
    bool inFrame() const;
    // Stores the host's viewport when given one; returns it either way.
    FFGLViewportStruct hostViewport(const FFGLViewportStruct* replacement);
    void storeParamValue(size_t index, float value);
    // The frame's view of the values and texts, taken once as it begins;
    // at its end the view becomes the previous frame's values.
    void beginFrameView();
    void endFrameView();

    EffectDescriptor descriptor;

    // Registry storage: one entry per declared parameter in each array.
    std::vector<SharedValue<float>> paramValues;       // latest, any thread
    std::vector<float> frameParamValues;               // the frame's snapshot
    std::vector<float> prevParamValues;                // the previous frame's
    std::vector<SharedValue<uint8_t>> paramEventPending;
    std::vector<uint8_t> paramIsText;
    int paramCount = 0;
    // Texts cannot be stored whole in one step: they are guarded, and a
    // frame copies them only after one changed.
    mutable std::mutex textLock;
    std::vector<std::string> paramTexts;  // guarded by textLock
    std::vector<std::string> frameTexts;
    std::atomic<bool> textsChanged{false};

    double lastClock = -1.0;
    std::atomic<double> hostTime{0.0};
    bool glReady = false;
    bool glFailed = false;
    GlContextKey glContext;
    // Left in the context at InitGL; DeInitGL releases only where it finds it.
    ContextMark contextMark;
    // Whether the current context is the one GL was initialised in.
    bool inOwnContext() const;
};

}  // namespace fx
