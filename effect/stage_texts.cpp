#include "effect/stage_texts.h"

#include "effect/controls.h"
#include "effect/looks.h"
#include "effect/uniform_values.h"
#include "fx/shader_texts.h"

namespace lumivex {

namespace {

const char* const analysisBody =
#include "effect/shaders/analysis.glsl.inc"
    ;
const char* const blurBody =
#include "effect/shaders/blur.glsl.inc"
    ;
const char* const surfaceBody =
#include "effect/shaders/surface.glsl.inc"
    ;
const char* const causticsBody =
#include "effect/shaders/caustics.glsl.inc"
    ;
const char* const finalBody =
#include "effect/shaders/final.glsl.inc"
    ;

std::string stageText(const char* body, const std::string& defines = std::string()) {
    return std::string("#version 410 core\n") + defines + fx::shaderPrelude + body;
}

// A text that holds both stages of a program reads VERTEX_STAGE, and names
// what the vertex stage hands the pixels with PER_DRAW (the same for every
// pixel) and PER_PIXEL (interpolated), which each stage spells its own way.
// Interpolated values are noperspective: every corner of the full-screen
// triangle has w = 1, so they come out the same, and a driver that shades on
// the CPU no longer divides each of them by w in every pixel.
const char* const kVertexStageDefines = "#define VERTEX_STAGE\n#define PER_DRAW flat out\n#define PER_PIXEL noperspective out\n";
const char* const kFragmentStageDefines = "#define PER_DRAW flat in\n#define PER_PIXEL noperspective in\n";

// Names the look's setup and shading functions for the final stage's main.
std::string lookDefines(int look) {
    const std::string shade = kLooks[look].function;
    return "#define LOOK_SETUP " + shade + "Setup\n#define LOOK_SHADE " + shade + "\n";
}

std::string glslType(const ControlUniform& u) {
    if (u.isInt) return "int";
    return u.components == 1 ? "float" : "vec" + std::to_string(u.components);
}

// What the controls feed the final stage, declared from the control table
// so that a control is its row plus its use: a uniform each for the vertex
// stage and, for those every pixel reads too, a flat value of the same type
// named with d for the uniform's u (uGlow: dGlow), which the vertex stage
// copies with CONTROLS_TO_PIXELS.
std::string controlDeclarations() {
    float defaults[kParameterCount];
    defaultParameters(defaults);
    const ControlUniforms controls = controlUniforms(defaults);
    std::string perDraw, uniforms, copies;
    for (int i = 0; i < controls.count; ++i) {
        const ControlUniform& u = controls.uniform[i];
        const std::string type = glslType(u);
        uniforms += "uniform " + type + " " + u.name + ";\n";
        if (!u.toPixels) continue;
        const std::string handed = pixelValueName(u.name);
        perDraw += "PER_DRAW " + type + " " + handed + ";\n";
        copies += (copies.empty() ? "" : "; ") + handed + " = " + u.name;
    }
    return perDraw + "#ifdef VERTEX_STAGE\n" + uniforms + "#define CONTROLS_TO_PIXELS " + copies + "\n#endif\n";
}

// The final stage's text holding one look only: what comes before the
// looks, that look's section (from its `// --- "Name"` line to the next
// section) and what follows the last look. The driver then parses and
// checks one look's code instead of all of them.
std::string finalBodyOf(int look) {
    const std::string body = finalBody;
    const std::string marker = "\n// --- \"";
    const size_t firstLook = body.find(marker);
    const size_t own = body.find(marker + kLooks[look].name + "\"");
    if (firstLook == std::string::npos || own == std::string::npos) return body;
    const size_t lastLook = body.rfind(marker);
    const size_t tail = body.find("\n// =====", lastLook);
    if (tail == std::string::npos) return body;
    size_t ownEnd = body.find(marker, own + 1);
    if (ownEnd == std::string::npos || ownEnd > tail) ownEnd = tail;
    return body.substr(0, firstLook) + body.substr(own, ownEnd - own) + body.substr(tail);
}

std::string borderDefine() { return "#define ANALYSIS_BORDER " + std::to_string(kAnalysisBorder) + "\n"; }

}  // namespace

std::string analysisFragmentStage() { return stageText(analysisBody, borderDefine()); }
std::string blurVertexStage() { return stageText(blurBody, kVertexStageDefines); }
std::string blurFragmentStage(bool alongY) {
    return stageText(blurBody,
                     std::string(kFragmentStageDefines) + borderDefine() + (alongY ? "#define BLUR_ALONG_Y\n" : ""));
}
std::string surfaceFragmentStage() { return stageText(surfaceBody); }

std::string causticsVertexStage() { return stageText(causticsBody, kVertexStageDefines); }
std::string causticsFragmentStage() { return stageText(causticsBody, kFragmentStageDefines); }

std::string pixelValueName(const char* uniform) { return std::string("d") + (uniform[0] ? uniform + 1 : ""); }

std::string finalVertexStage(int look) {
    return stageText(finalBodyOf(look).c_str(), kVertexStageDefines + lookDefines(look) + controlDeclarations());
}

std::string finalFragmentStage(int look, InputFit fit) {
    const char* fitDefine = fit == InputFit::fillsOutput ? "#define INPUT_FILLS_OUTPUT\n" : "";
    return stageText(finalBodyOf(look).c_str(),
                     kFragmentStageDefines + lookDefines(look) + fitDefine + controlDeclarations());
}

}  // namespace lumivex
