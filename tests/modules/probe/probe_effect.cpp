/*
 * Draws the input picture through one fragment shader whose uniforms carry the parameter values
 * and the host's time. The constructor registers the parameters and keeps their indices, which
 * render() and ProcessOpenGL() use to read the values back. ProcessOpenGL() looks at the caption
 * first and hands accepted frames to the base class. The same code is an effect or, with
 * PROBE_AS_SOURCE defined, a source.
 */
#include "probe_effect.h"

#include <cmath>
#include <new>
#include <string>

#include "fx/shader_texts.h"
#include "host/ffgl_plugin_info.h"
#include "host/log_channel.h"

namespace {

// The bar fills the left eighth of the picture below uBarTop and sets alpha to 1, so it shows even
// over transparent input.
const char* const kFragment = R"glsl(#version 410 core
uniform sampler2D uIn;
uniform vec2 uMaxUV;
uniform vec2 uRes;
uniform float uGain;
uniform float uInvert;
uniform vec3 uTint;
uniform float uBarTop;
uniform float uBarLevel;
uniform vec3 uBarColour;
in vec2 vUV;
out vec4 fragColor;
void main() {
    vec4 c = texture(uIn, vUV * uMaxUV);          // premultiplied
    vec3 rgb = clamp(c.rgb * uGain * uTint, 0.0, 1.0) ;
    rgb = mix(rgb, vec3(c.a) - rgb, uInvert);    // inverted within its alpha
    if (vUV.x < 0.125 && vUV.y < uBarTop) { rgb = uBarColour * uBarLevel; c.a = 1.0; }
    fragColor = vec4(rgb, c.a);
}
)glsl";

// The nothrow new turns a failed allocation into a null pointer, reported as FF_FAIL instead of an
// exception crossing into the host.
FFResult createInstance(CFFGLPlugin** instance) {
    if (!instance) return FF_FAIL;
    *instance = new (std::nothrow) ProbeEffect();
    return *instance ? FF_SUCCESS : FF_FAIL;
}

// Built a second time as a source, which effect hosts must pass by.
#ifdef PROBE_AS_SOURCE
constexpr FFUInt32 kType = FF_SOURCE;
const char* const kId = "VLPS";
const char* const kName = "Probe Source";
#else
constexpr FFUInt32 kType = FF_EFFECT;
const char* const kId = "VLPR";
const char* const kName = "Probe Effect";
#endif

// descriptor is defined further down, so its description must be a constant that is ready before
// dynamic initialisation starts.
const CFFGLPluginInfo pluginInfo(createInstance, kId, kName, 2, 1, 1, 0, kType, ProbeEffect::descriptor.description,
                                 "A test effect of the Vando Lumivex authors");

}  // namespace

const fx::EffectDescriptor ProbeEffect::descriptor = {
    "VLPR",
    "Probe Effect",
    0,
    "Shows what its host sent: values of every kind and the host's time",
};

ProbeEffect::ProbeEffect() : fx::FxPlugin(descriptor) {
    gain = addFloatParam("Gain", 1.0f, 0.0f, 2.0f, "Main");
    steps = addIntParam("Steps", 8, 1, 16, "Main");
    invert = addBoolParam("Invert", false, "Main");
    flash = addEventParam("Flash", "Main");
    pattern = addOptionParam("Pattern", {"Plain", "Red Bar", "Green Bar"}, 0, "Main");
    // A colour takes three consecutive indices: render() reads red at tint, green at tint + 1 and
    // blue at tint + 2.
    tint = addColorParam("Tint", 1.0f, 1.0f, 1.0f, "Colour");
    caption = addTextParam("Caption", "hello", "Extra");
    mask = addFileParam("Mask File", {"png", "jpg"}, "Extra");
}

bool ProbeEffect::buildPrograms() { return program.build(fx::fullscreenVertexShader, kFragment, "probe"); }

void ProbeEffect::releaseGL() { program.release(); }

void ProbeEffect::abandonGL() { program.abandon(); }

FFResult ProbeEffect::ProcessOpenGL(ProcessOpenGLStruct* frame) {
    const char* text = paramText(caption);
    // The null test comes first because a std::string cannot be built from a null pointer.
    if (text && std::string(text) == "fail") {
        fx::logMessage("Probe Effect: this frame fails, as its caption asks");
        return FF_FAIL;
    }
    return fx::FxPlugin::ProcessOpenGL(frame);
}

void ProbeEffect::render() {
    // Kept in double until the whole part is gone: 10 s gives 2.5 and a bar of 0.5. With floor, -1
    // s gives 0.75, still within 0..1.
    const double t = hostTimeSeconds() / 4.0;
    const int which = int(std::lround(paramValue(pattern)));
    const float barColours[3][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}};
    // Held to 0..2, so no pattern value can index outside the table.
    const float* bar = barColours[which < 0 ? 0 : which > 2 ? 2 : which];
    glUseProgram(program.id);
    program.bindTexture("uIn", 0, inputTexture);
    program.setVec2("uMaxUV", inputMaxUV[0], inputMaxUV[1]);
    program.setFloat("uGain", paramValue(gain));
    program.setFloat("uInvert", paramValue(invert) > 0.5f ? 1.0f : 0.0f);
    program.setVec3("uTint", paramValue(tint), paramValue(tint + 1), paramValue(tint + 2));
    program.setFloat("uBarTop", float(t - std::floor(t)));
    program.setFloat("uBarLevel", paramValue(steps) / 16.0f);
    program.setVec3("uBarColour", bar[0], bar[1], bar[2]);
    drawFullscreen(program);
}
