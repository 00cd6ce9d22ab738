/*
 * Supplies the base behaviour of a plugin instance, which a derived class overrides where it needs
 * more. Viewport, time, beat and host details are copied into members under hostInputLock, so a
 * reader on another thread has to take the same lock. Parameter access and drawing report failure
 * or empty values here, while lifecycle calls succeed without touching GL.
 */
#include "host/ffgl_plugin.h"

#include <cstdio>

CFFGLPlugin::CFFGLPlugin(bool supportTopLeftTextureOrientation) {
    SetTopLeftTextureOrientationSupported(supportTopLeftTextureOrientation);
}

FFResult CFFGLPlugin::InitGL(const FFGLViewportStruct* viewport) {
    const std::lock_guard<std::mutex> lock(hostInputLock);
    if (viewport) currentViewport = *viewport;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::DeInitGL() { return FF_SUCCESS; }

// An unknown number gives null, and text and file parameters go through GetTextParameter. Other
// types are printed into the buffer, so that text lasts only until the next such call on the same
// thread; 0.5 becomes 0.500000.
const char* CFFGLPlugin::GetParameterDisplay(unsigned int index) {
    const ParamInfo* info = FindParamInfo(index);
    if (!info) return nullptr;
    if (ffIsTextType(info->type)) return GetTextParameter(index);
    // One buffer per thread: a host calling from two threads never shares it.
    static thread_local char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(GetFloatParameter(index)));
    return buffer;
}

FFResult CFFGLPlugin::SetFloatParameter(unsigned int, float) { return FF_FAIL; }
FFResult CFFGLPlugin::SetTextParameter(unsigned int, const char*) { return FF_FAIL; }
float CFFGLPlugin::GetFloatParameter(unsigned int) { return 0.0f; }
const char* CFFGLPlugin::GetTextParameter(unsigned int) { return nullptr; }
FFResult CFFGLPlugin::ProcessOpenGL(ProcessOpenGLStruct*) { return FF_FAIL; }

FFResult CFFGLPlugin::SetTime(double time) {
    const std::lock_guard<std::mutex> lock(hostInputLock);
    baseTime = time;
    return FF_SUCCESS;
}

void CFFGLPlugin::SetBeatInfo(float bpm, float barPhase) {
    const std::lock_guard<std::mutex> lock(hostInputLock);
    baseBpm = bpm;
    baseBarPhase = barPhase;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
    const std::lock_guard<std::mutex> lock(hostInputLock);
    // A null pointer becomes an empty string, since assigning null to std::string is undefined.
    hostName = name ? name : "";
    hostVersion = version ? version : "";
}

void CFFGLPlugin::SetSampleRate(unsigned int rate) {
    const std::lock_guard<std::mutex> lock(hostInputLock);
    sampleRate = rate;
}

FFUInt32 CFFGLPlugin::GetInputStatus(FFUInt32 index) {
    // Widening keeps a large unsigned index from turning negative; with a maximum of two inputs,
    // indices 0 and 1 are in use and 2 returns FF_FAIL.
    return static_cast<int64_t>(index) < GetMaxInputs() ? static_cast<FFUInt32>(FF_INPUT_INUSE) : FF_FAIL;
}

FFResult CFFGLPlugin::Connect() { return FF_SUCCESS; }
FFResult CFFGLPlugin::Disconnect() { return FF_SUCCESS; }
const char* CFFGLPlugin::GetShortName() { return nullptr; }

FFResult CFFGLPlugin::Resize(const FFGLViewportStruct* viewport) {
    const std::lock_guard<std::mutex> lock(hostInputLock);
    if (viewport) currentViewport = *viewport;
    return FF_SUCCESS;
}
