// The frame driver: GL set-up and tear-down, per-frame timing and beat, and
// the promise to every host that its GL state comes back clean.

#include "fx/fx_plugin.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "fx/frame_step.h"
#include "fx/gl_program.h"
#include "host/log_channel.h"

namespace fx {

namespace {
// Set once the first InitGL of any instance has loaded the GL entry points.
// Hosts may initialise instances on two threads at once (each with its own
// context): the loading is serialised, and a failed one is tried again by
// the next instance.
std::atomic<bool> glEntryPointsLoaded{false};
std::mutex glEntryPointsLock;

bool loadGlEntryPoints() {
    if (glEntryPointsLoaded.load(std::memory_order_acquire)) return true;
    const std::lock_guard<std::mutex> lock(glEntryPointsLock);
    if (glEntryPointsLoaded.load(std::memory_order_relaxed)) return true;
    // The rule our own host's contexts follow too (tools/ffgl_host/
    // gl_entry_points.cpp): glewExperimental on, since core contexts list no
    // extensions the old way; glewInit's own answer is not the test, because
    // without a window-system display (EGL surfaceless, some hosts) it
    // reports an error although every function is loaded, so only missing
    // functions are a failure; and the GL errors its probing left pending are
    // drained (a driver may hold several flags, a lost context may answer for
    // ever, hence the bound).
    glewExperimental = GL_TRUE;
    const GLenum rc = glewInit();
    if (rc != GLEW_OK && !glCreateShader) {
        logMessage("Vando: glewInit failed (%u)", static_cast<unsigned>(rc));
        return false;
    }
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glEntryPointsLoaded.store(true, std::memory_order_release);
    return true;
}

// The module draws only through the draw binding and never binds the read
// framebuffer, so the host's read binding needs neither a query nor a
// restore: only the draw binding is saved and given back.
struct SavedHostState {
    GLuint framebuffer = 0;
    FFGLViewportStruct viewport = {0, 0, 0, 0};
};

// Reads what we must give back. Values the query leaves unset keep the
// fallbacks (framebuffer 0, viewport at the origin with the given size).
SavedHostState saveHostState(GLuint fallbackWidth, GLuint fallbackHeight) {
    SavedHostState saved;
    saved.viewport = {0, 0, fallbackWidth, fallbackHeight};
    GLint fbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    saved.framebuffer = static_cast<GLuint>(fbo);
    GLint vp[4] = {0, 0, static_cast<GLint>(fallbackWidth), static_cast<GLint>(fallbackHeight)};
    glGetIntegerv(GL_VIEWPORT, vp);
    saved.viewport = {static_cast<FFUInt32>(vp[0]), static_cast<FFUInt32>(vp[1]), static_cast<FFUInt32>(vp[2]),
                      static_cast<FFUInt32>(vp[3])};
    return saved;
}
}  // namespace

bool glEntryPointsAreLoaded() { return glEntryPointsLoaded.load(std::memory_order_acquire); }

FxPlugin::FxPlugin(const EffectDescriptor& descriptor_) : CFFGLPlugin(false), descriptor(descriptor_) {
    const bool source = descriptor.kind == 1;
    SetMinInputs(source ? 0 : 1);
    SetMaxInputs(source ? 0 : 1);
    SetTimeSupported(true);
}

FxPlugin::~FxPlugin() = default;

void FxPlugin::onTextParamChanged(int) {}

FFResult FxPlugin::InitGL(const FFGLViewportStruct* viewport) {
    const FFGLViewportStruct vp = hostViewport(viewport);
    const SavedHostState saved = saveHostState(vp.width, vp.height);

    if (!loadGlEntryPoints()) return FF_FAIL;

    if (emptyVertexArray == 0) glGenVertexArrays(1, &emptyVertexArray);

    glContext = currentGlContext();
    contextMark.abandon();
    contextMark.make();
    glReady = true;
    glFailed = !buildPrograms();
    if (glFailed) logMessage("Vando %s: GL init failed - output stays clear", descriptor.pluginName);

    resetHostState(saved.framebuffer, saved.viewport);
    return FF_SUCCESS;
}

bool FxPlugin::inOwnContext() const {
    // The handle tells live contexts apart without a GL call, so a context
    // that is gone is never called into; the mark tells ours from a later
    // one that took its handle. Where no handle is known, the mark decides.
    if (glContext.known() && currentGlContext() != glContext) return false;
    return contextMark.presentInCurrentContext();
}

FFResult FxPlugin::DeInitGL() {
    if (glReady && !inOwnContext()) {
        // Our objects went with our context (or stay with one that is not
        // current): neither its state nor another context's objects are
        // ours to touch. Their names are left as they are.
        abandonGL();
        emptyVertexArray = 0;
        contextMark.abandon();
        logMessage("Vando %s: deinstantiated outside the GL context it was made in (destroyed?); its GL objects "
                   "there are left, not deleted",
                   descriptor.pluginName);
    } else if (glReady) {
        const FFGLViewportStruct vp = hostViewport(nullptr);
        const SavedHostState saved = saveHostState(vp.width, vp.height);
        releaseGL();
        if (emptyVertexArray != 0) {
            glDeleteVertexArrays(1, &emptyVertexArray);
            emptyVertexArray = 0;
        }
        contextMark.release();
        resetHostState(saved.framebuffer, saved.viewport);
    }
    glReady = false;
    return FF_SUCCESS;
}

FFResult FxPlugin::ProcessOpenGL(ProcessOpenGLStruct* frame) {
    if (!frame || !glReady) return FF_FAIL;

    hostFbo = frame->HostFBO;
    frameViewport = hostViewport(nullptr);
    outputWidth = static_cast<int32_t>(frameViewport.width);
    outputHeight = static_cast<int32_t>(frameViewport.height);
    if (outputWidth <= 0 || outputHeight <= 0) return FF_FAIL;

    // Only the first input is used.
    inputTexture = 0;
    inputWidth = 0;
    inputHeight = 0;
    inputMaxUV[0] = 1.0f;
    inputMaxUV[1] = 1.0f;
    inputTexelUV[0] = 1.0f;
    inputTexelUV[1] = 1.0f;
    if (frame->numInputTextures != 0 && frame->inputTextures && frame->inputTextures[0]) {
        const FFGLTextureStruct& tex = *frame->inputTextures[0];
        inputTexture = tex.Handle;
        inputWidth = tex.Width;
        inputHeight = tex.Height;
        inputMaxUV[0] = tex.HardwareWidth ? static_cast<float>(tex.Width) / static_cast<float>(tex.HardwareWidth) : 1.0f;
        inputMaxUV[1] =
            tex.HardwareHeight ? static_cast<float>(tex.Height) / static_cast<float>(tex.HardwareHeight) : 1.0f;
        const uint32_t texelsAcross = tex.HardwareWidth ? tex.HardwareWidth : tex.Width;
        const uint32_t texelsUp = tex.HardwareHeight ? tex.HardwareHeight : tex.Height;
        if (texelsAcross) inputTexelUV[0] = 1.0f / static_cast<float>(texelsAcross);
        if (texelsUp) inputTexelUV[1] = 1.0f / static_cast<float>(texelsUp);
    }

    // Our own monotonic clock drives animation: host times differ in unit and
    // origin, and a stalled host must not make the looks jump.
    const double now = monotonicSeconds();
    const float step = frameStep(now, lastClock);
    lastClock = now;
    frameTimeStep = step;
    elapsedTime += static_cast<double>(step);

    const float b = 4.0f * barPhase.load(std::memory_order_relaxed);
    const float f = std::floor(b);
    const int32_t index = static_cast<int32_t>(f) & 3;
    beatPhase = b - f;
    if (frameCount != 0 && index != beatIndex) {
        beatChanged = true;
        beatCount += 1.0;
    } else {
        beatChanged = false;
    }
    beatIndex = index;
    beatPosition = static_cast<double>(beatPhase) + beatCount;

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hostFbo);
    glViewport(static_cast<GLint>(frameViewport.x), static_cast<GLint>(frameViewport.y), outputWidth, outputHeight);
    // Hosts do not always call us with the default state. Each of these would
    // clip, reject, mask or outline our passes (clear included) or change how
    // our maps are filtered and wrapped, so they go to their defaults, where
    // they stay for the host. Set blind, like the hand-back: a frame never
    // queries GL.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Passes bind their textures on the active unit: it must be unit 0.
    glActiveTexture(GL_TEXTURE0);
    // A host's sampler object on a unit the effect samples from would
    // override its textures' filtering and wrapping.
    for (GLuint unit = 0; unit < sampledTextureUnits(); ++unit) glBindSampler(unit, 0);
    // Blending would mix each pass with what its target held, and a bound
    // unpack buffer would be read as the data of a map being allocated.
    glDisable(GL_BLEND);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    beginFrameView();
    if (glFailed) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        try {
            render();
        } catch (...) {
            // Out of memory inside the effect: the host still gets its GL state back.
            endFrameView();
            resetHostState(hostFbo, frameViewport);
            throw;
        }
    }
    endFrameView();
    resetHostState(hostFbo, frameViewport);
    ++frameCount;
    return FF_SUCCESS;
}

FFResult FxPlugin::SetTime(double time) {
    hostTime.store(time, std::memory_order_relaxed);
    return FF_SUCCESS;
}

void FxPlugin::SetBeatInfo(float bpm, float phase) {
    if (std::isfinite(bpm) && bpm > 1.0f && bpm < 1000.0f) tempo.store(bpm, std::memory_order_relaxed);
    if (std::isfinite(phase)) {
        float p = phase - std::floor(phase);
        // A tiny negative phase rounds up to exactly 1; keep it in [0, 1).
        if (p >= 1.0f) p = 0.0f;
        barPhase.store(p, std::memory_order_relaxed);
    }
}

FFResult FxPlugin::Resize(const FFGLViewportStruct* viewport) {
    hostViewport(viewport);
    return FF_SUCCESS;
}

FFGLViewportStruct FxPlugin::hostViewport(const FFGLViewportStruct* replacement) {
    const std::lock_guard<std::mutex> lock(hostInputLock);
    if (replacement) currentViewport = *replacement;
    return currentViewport;
}

void FxPlugin::drawFullscreen(GlProgram& program) {
    program.setVec2("uRes", static_cast<float>(outputWidth), static_cast<float>(outputHeight));
    glBindVertexArray(emptyVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void FxPlugin::drawRect(GlProgram& program, float x0, float y0, float x1, float y1) {
    program.setVec2("uRes", static_cast<float>(outputWidth), static_cast<float>(outputHeight));
    program.setVec4("uRect", x0, y0, x1, y1);
    glBindVertexArray(emptyVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

}  // namespace fx
