// CFFGLPlugin: the instance side of a plugin. The dispatcher routes every
// instance request to one of these virtual operations; defaults follow what
// FFGL hosts expect from a plugin that does not override them.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "host/ffgl_plugin_manager.h"

class CFFGLPlugin : public CFFGLPluginManager {
public:
    explicit CFFGLPlugin(bool supportTopLeftTextureOrientation = false);
    ~CFFGLPlugin() override = default;

    // Virtual operations, in slot order.
    virtual FFResult InitGL(const FFGLViewportStruct* viewport);
    virtual FFResult DeInitGL();
    virtual const char* GetParameterDisplay(unsigned int index);
    virtual FFResult SetFloatParameter(unsigned int index, float value);
    virtual FFResult SetTextParameter(unsigned int index, const char* value);
    virtual float GetFloatParameter(unsigned int index);
    virtual const char* GetTextParameter(unsigned int index);
    virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame);
    virtual FFResult SetTime(double time);
    virtual void SetBeatInfo(float bpm, float barPhase);
    virtual void SetHostInfo(const char* hostName, const char* hostVersion);
    virtual void SetSampleRate(unsigned int rate);
    virtual FFUInt32 GetInputStatus(FFUInt32 index);
    virtual FFResult Connect();
    virtual FFResult Disconnect();
    virtual const char* GetShortName();
    virtual FFResult Resize(const FFGLViewportStruct* viewport);

    // Set by the dispatcher around instantiation and the first frame.
    std::atomic<bool> connected{false};
    std::atomic<bool> topLeftTextureOrientation{false};

protected:
    // What a host may send from any thread between frames (viewport, time,
    // beat, host details) is written and read under this lock.
    mutable std::mutex hostInputLock;
    FFGLViewportStruct currentViewport = {0, 0, 0, 0};
    double baseTime = 0.0;
    float baseBpm = 120.0f;
    float baseBarPhase = 0.0f;
    unsigned int sampleRate = 0;
    std::string hostName;
    std::string hostVersion;
};
