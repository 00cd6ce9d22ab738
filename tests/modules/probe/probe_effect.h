// "Probe Effect": a second FFGL 2.x effect of our own, for trying hosts
// with a module that is not the light-look one. Parameters of every kind
// a host must offer (slider, integer, toggle, event, option list, RGB
// colour, text, file) and the host's time (FF_SET_TIME), all visible in
// the picture, so a test can tell from the frame what the host sent:
//   out = input x Gain x Tint, inverted when "Invert" is on, with a bar
//   whose height is fract(host time / 4) and whose brightness is
//   Steps / 16, in the Pattern's colour. The caption "fail" fails frames.
#pragma once

#include "fx/fx_plugin.h"
#include "fx/gl_program.h"

class ProbeEffect : public fx::FxPlugin {
public:
    ProbeEffect();

    bool buildPrograms() override;
    void releaseGL() override;
    void abandonGL() override;
    void render() override;
    // A frame fails (FF_FAIL, with a log line) while "Caption" is "fail":
    // what a host must report rather than show a black stream.
    FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

    static const fx::EffectDescriptor descriptor;

private:
    fx::GlProgram program;
    int gain = 0, steps = 0, invert = 0, flash = 0, pattern = 0, tint = 0, caption = 0, mask = 0;
};
