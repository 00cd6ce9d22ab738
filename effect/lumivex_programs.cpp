// The effect's programs for one GL context: built, looked up, released.

#include "effect/lumivex_programs.h"

#include <string>

#include "effect/uniform_values.h"
#include "fx/shader_texts.h"

namespace lumivex {

namespace {

// Samplers keep their unit for the program's life: set once after a build,
// not every frame.
void assignSampler(fx::GlProgram& program, const char* sampler, unsigned unit) {
    if (program.id == 0) return;
    glUseProgram(program.id);
    program.setInt(sampler, static_cast<int>(unit));
    glUseProgram(0);
}

// Every uniform the pipeline sets on a look's program: its own and the
// controls'. Only a look with caustics declares where their grid lies.
struct UniformNames {
    const char* name[7 + kControlCount];
    size_t count = 0;
};

UniformNames finalUniformNames(bool caustics) {
    UniformNames names;
    for (const char* own : {"uRes", "uMaxUV", "uTexelUV", "uSurfaceUV", "uTime", "uBeatFlash"})
        names.name[names.count++] = own;
    if (caustics) names.name[names.count++] = "uCausticsUV";
    float defaults[kParameterCount];
    defaultParameters(defaults);
    const ControlUniforms controls = controlUniforms(defaults);
    for (int i = 0; i < controls.count; ++i) names.name[names.count++] = controls.uniform[i].name;
    return names;
}

std::unique_ptr<fx::ContextObjects> makePrograms() { return std::make_unique<Programs>(); }

// Tells our sets apart from any other effect's in the registry.
const char kProgramsKind = 0;

}  // namespace

Programs* Programs::acquire(const fx::GlContextKey& context) {
    bool shared = false;
    auto* programs = static_cast<Programs*>(fx::acquireContextObjects(&kProgramsKind, context, &makePrograms, shared));
    if (!shared) programs->buildMapPasses();
    return programs;
}

bool Programs::buildMapPasses() {
    const bool ana = analysis.build(fx::fullscreenVertexShader, analysisFragmentStage().c_str(), "lumivex-ana");
    const bool bx = blurX.build(blurVertexStage().c_str(), blurFragmentStage(false).c_str(), "lumivex-blur (x)");
    const bool by = blurY.build(blurVertexStage().c_str(), blurFragmentStage(true).c_str(), "lumivex-blur (y)");
    assignSampler(blurX, "uSrc", kInputUnit);
    assignSampler(blurY, "uFineSrc", kInputUnit);
    assignSampler(blurY, "uCoarseSrc", kMapUnit);
    const bool surf = surface.build(fx::fullscreenVertexShader, surfaceFragmentStage().c_str(), "lumivex-surface");
    assignSampler(surface, "uFine", kInputUnit);
    assignSampler(surface, "uCoarse", kMapUnit);
    mapPassesOk = ana && bx && by && surf;
    return mapPassesOk;
}

fx::GlProgram* Programs::look(int look, InputFit fit) {
    const int f = static_cast<int>(fit);
    fx::GlProgram& program = looks[f][look];
    if (program.id != 0) return &program;
    // A look that failed to build is not retried every frame: its log line
    // was written once, and its frames stay clear.
    if (lookFailed[f][look]) return nullptr;
    if (kLooks[look].caustics && causticsProgram() == nullptr) return nullptr;
    const std::string name =
        std::string("lumivex-final (") + kLooks[look].name + (fit == InputFit::scaled ? ", scaled input)" : ")");
    if (!program.build(finalVertexStage(look).c_str(), finalFragmentStage(look, fit).c_str(), name.c_str())) {
        lookFailed[f][look] = true;
        return nullptr;
    }
    const UniformNames uniforms = finalUniformNames(kLooks[look].caustics);
    if (!program.requireUniforms(uniforms.name, uniforms.count)) {
        program.release();
        lookFailed[f][look] = true;
        return nullptr;
    }
    assignSampler(program, "uIn", kInputUnit);
    assignSampler(program, "uSurface", kMapUnit);
    if (kLooks[look].caustics) assignSampler(program, "uCaustics", kCausticsUnit);
    return &program;
}

fx::GlProgram* Programs::causticsProgram() {
    if (caustics.id != 0) return &caustics;
    if (causticsFailed) return nullptr;
    if (!caustics.build(causticsVertexStage().c_str(), causticsFragmentStage().c_str(), "lumivex-caustics")) {
        causticsFailed = true;
        return nullptr;
    }
    return &caustics;
}

void Programs::releaseGL() {
    for (fx::GlProgram* p : {&analysis, &blurX, &blurY, &surface, &caustics}) p->release();
    for (auto& byLook : looks)
        for (fx::GlProgram& p : byLook) p.release();
}

void Programs::abandonGL() {
    for (fx::GlProgram* p : {&analysis, &blurX, &blurY, &surface, &caustics}) p->abandon();
    for (auto& byLook : looks)
        for (fx::GlProgram& p : byLook) p.abandon();
}

}  // namespace lumivex
