// Every call a host makes to an instance, each with a valid record: so that
// a test can send them with a missing, stale or foreign instance and see
// them refused without anything written, drawn or changed. The records
// live in this object; it is not copied, so the inputs keep pointing at them.
#pragma once

#include <vector>

#include "common/no_copies.h"
#include "hosting/core/ffgl_calls.h"

namespace hosttest {

class InstanceCalls : NoCopies {
public:
    struct Call {
        FFUInt32 code;
        FFMixed input;
    };

    // Frames go to `hostFbo`, with `input` as their one input when given.
    explicit InstanceCalls(FFUInt32 hostFbo, const FFGLTextureStruct* input = nullptr) {
        if (input) texture = *input;
        frame.numInputTextures = input ? 1 : 0;
        frame.inputTextures = input ? inputs : nullptr;
        frame.HostFBO = hostFbo;
        setParam.ParameterNumber = 0;
        setParam.NewParameterValue = hosting::uintValue(hosting::floatBits(0.5f));
        setElement.NewParameterValue = hosting::uintValue(hosting::floatBits(0.5f));
        getEvents.numEvents = 4;
        getEvents.events = events;
        getString.stringBuffer.address = text;
        getString.stringBuffer.maxToWrite = sizeof text - 1;
    }

    std::vector<Call> calls() const {
        using hosting::pointerValue;
        using hosting::uintValue;
        return {
            {FF_GET_PARAMETER_DISPLAY, uintValue(0)},  // answers the pointer value 0xFFFFFFFF
            {FF_SET_PARAMETER, pointerValue(&setParam)},
            {FF_GET_PARAMETER, uintValue(0)},
            {FF_GET_INPUT_STATUS, uintValue(0)},
            {FF_PROCESS_OPENGL, pointerValue(&frame)},
            {FF_DEINSTANTIATE_GL, uintValue(0)},
            {FF_SET_TIME, pointerValue(&time)},
            {FF_CONNECT, uintValue(0)},
            {FF_DISCONNECT, uintValue(0)},
            {FF_RESIZE, pointerValue(&viewport)},
            {FF_SET_PARAMETER_ELEMENT_VALUE, pointerValue(&setElement)},
            {FF_SET_BEATINFO, pointerValue(&beat)},
            {FF_SET_HOSTINFO, pointerValue(&hostInfo)},
            {FF_SET_SAMPLERATE, uintValue(44100)},
            {FF_GET_PARAMETER_EVENTS, pointerValue(&getEvents)},
            {FF_ENABLE_PLUGIN_CAP, uintValue(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION)},
            {FF_GET_PARAM_DISPLAY_NAME, pointerValue(&getString)},
        };
    }

    // What a refused call must not have written.
    const char* displayName() const { return text; }
    FFUInt32 eventCapacity() const { return getEvents.numEvents; }

private:
    FFGLTextureStruct texture{};
    FFGLTextureStruct* inputs[1] = {&texture};
    ProcessOpenGLStruct frame{};
    double time = 1.0;
    FFGLViewportStruct viewport = {0, 0, 64, 48};
    SetParameterStruct setParam{};
    SetParameterElementValueStruct setElement{};
    SetBeatinfoStruct beat{120.0f, 0.5f};
    SetHostinfoStruct hostInfo{"test host", "1.0"};
    ParamEventStruct events[4] = {};
    GetParamEventsStruct getEvents{};
    char text[64] = {};
    GetStringStruct getString{};
};

}  // namespace hosttest
