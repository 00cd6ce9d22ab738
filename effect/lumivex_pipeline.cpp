// Lumivex's GL pipeline: build and release its programs, draw one frame.

#include <cstdint>
#include <string>

#include "effect/lumivex.h"
#include "effect/stage_texts.h"
#include "fx/shader_texts.h"

namespace {

// The maps are small (at most 400 texels across): 16-bit floats keep luma
// and alpha finely enough. They hold two texels in one: (luma, alpha) x 2,
// and the fine maps luma x 2. The surface map holds slopes, which the normal
// amplifies, so it keeps full floats.
const GLenum kMapFormat = GL_RGBA16F;
const GLenum kFineMapFormat = GL_RG16F;
const GLenum kSurfaceFormat = GL_RGBA32F;
// The caustic waves' products: full floats, which drivers that shade on the
// CPU filter faster than half floats (no conversion).
const GLenum kCausticFormat = GL_RGBA32F;

// Host parameters the pipeline reads itself.
constexpr int parameterUsedFor(lumivex::ControlUse use) {
    return lumivex::parameterIndex(lumivex::controlUsedFor(use));
}
constexpr int kLookParameter = parameterUsedFor(lumivex::ControlUse::look);
constexpr int kSpeedParameter = parameterUsedFor(lumivex::ControlUse::speed);
constexpr int kFlashParameter = parameterUsedFor(lumivex::ControlUse::beatFlash);
constexpr int kSmoothParameter = parameterUsedFor(lumivex::ControlUse::blur);
constexpr int kDepthParameter = parameterUsedFor(lumivex::ControlUse::depth);
constexpr int kPatternParameter = lumivex::parameterNamed("Pattern Size");

using lumivex::kCausticsUnit;
using lumivex::kInputUnit;
using lumivex::kMapUnit;

// One blur pass into the bound target.
void blurPass(fx::GlProgram& program, const lumivex::BlurSteps& steps, int rows) {
    glUseProgram(program.id);
    program.setFloat("uFineStep", steps.fine);
    program.setFloat("uCoarseStep", steps.coarse);
    program.setInt("uRows", rows);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace

GLuint Lumivex::sampledTextureUnits() const { return kCausticsUnit + 1; }

bool Lumivex::buildPrograms() {
    // A set another instance in this context built is taken as it is; a new
    // one builds every map pass, so that every failing stage is logged. The
    // selected look is built now, so a new instance's first frame does not
    // pay for it; the others are built when first shown.
    releasePrograms(glContextKey());
    programs = lumivex::Programs::acquire(glContextKey());
    // Hosts nearly always hand in a frame of the output's size.
    const int selected = lumivex::lookIndex(paramValue(kLookParameter));
    const bool look = programs->look(selected, lumivex::InputFit::fillsOutput) != nullptr;
    return programs->mapPassesBuilt() && look;
}

void Lumivex::releasePrograms(const fx::GlContextKey& current) {
    fx::releaseContextObjects(programs, current);
    programs = nullptr;
}

void Lumivex::releaseGL() {
    releasePrograms(glContextKey());
    analysisMap.release();
    blurScratch.release();
    blurredMaps.release();
    surfaceMap.release();
    causticGrid.release();
}

void Lumivex::abandonGL() {
    fx::dropContextObjects(programs);
    programs = nullptr;
    analysisMap.abandon();
    blurScratch.abandon();
    blurredMaps.abandon();
    surfaceMap.abandon();
    causticGrid.abandon();
}

void Lumivex::render() {
    // Without a picture there is nothing to relight; the host's framebuffer
    // keeps what it holds and the animation does not advance.
    if (inputTexture == 0) return;

    float stored[lumivex::kParameterCount];
    readParameters(stored);
    const bool fills =
        static_cast<int64_t>(inputWidth) == outputWidth && static_cast<int64_t>(inputHeight) == outputHeight;
    const lumivex::InputFit fit = fills ? lumivex::InputFit::fillsOutput : lumivex::InputFit::scaled;
    const int look = lumivex::lookIndex(stored[kLookParameter]);
    fx::GlProgram* finalProgram = programs ? programs->look(look, fit) : nullptr;
    if (finalProgram == nullptr) {
        // The look's program did not build: its frames stay clear, as the
        // effect's are when GL initialisation fails.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hostFbo);
        glViewport(0, 0, outputWidth, outputHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }

    const lumivex::MapSize map = lumivex::mapSize(outputWidth, outputHeight);
    const int mw = map.width;
    const int mh = map.height;
    const int pairs = (mw + 1) / 2;
    analysisMap.ensure((mw + 2 * lumivex::kAnalysisBorder + 1) / 2, mh, kMapFormat, GL_NEAREST, GL_CLAMP_TO_EDGE);
    // Linear: the pass along y filters its coarse taps in the sampler.
    blurScratch.ensure(pairs, mh, kFineMapFormat, GL_LINEAR, GL_CLAMP_TO_EDGE, kMapFormat);
    blurredMaps.ensure(pairs, mh, kFineMapFormat, GL_NEAREST, GL_CLAMP_TO_EDGE, kMapFormat);
    surfaceMap.ensure(mw + 2, mh + 2, kSurfaceFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);

    glBindVertexArray(emptyVertexArray);

    // Analysis: luma and alpha of the input at map size.
    analysisMap.bind();
    glUseProgram(programs->analysis.id);
    glBindTexture(GL_TEXTURE_2D, inputTexture);
    programs->analysis.setVec2("uMaxUV", inputMaxUV[0], inputMaxUV[1]);
    programs->analysis.setVec2("uTexelUV", inputTexelUV[0], inputTexelUV[1]);
    programs->analysis.setInt("uColumns", mw);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // Separable blurs, along x then along y: a small step for the fine map
    // (detail) and a big one for the coarse map (shape), both maps in each
    // pass, the fine one into the target's first texture, the coarse one
    // into its second. No pass reads the target it draws into.
    const lumivex::BlurSteps steps = lumivex::blurSteps(stored[kSmoothParameter]);
    blurScratch.bind();
    glBindTexture(GL_TEXTURE_2D, analysisMap.texture.id);
    blurPass(programs->blurX, steps, mh);
    blurredMaps.bind();
    glActiveTexture(GL_TEXTURE0 + kMapUnit);
    glBindTexture(GL_TEXTURE_2D, blurScratch.second.id);
    glActiveTexture(GL_TEXTURE0 + kInputUnit);
    glBindTexture(GL_TEXTURE_2D, blurScratch.texture.id);
    blurPass(programs->blurY, steps, mh);

    // The relief's tilt, once per map texel.
    surfaceMap.bind();
    glUseProgram(programs->surface.id);
    glActiveTexture(GL_TEXTURE0 + kMapUnit);
    glBindTexture(GL_TEXTURE_2D, blurredMaps.second.id);
    glActiveTexture(GL_TEXTURE0 + kInputUnit);
    glBindTexture(GL_TEXTURE_2D, blurredMaps.texture.id);
    programs->surface.setIVec2("uMapSize", mw, mh);
    programs->surface.setFloat("uShape", stored[kDepthParameter]);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);

    animationClock = lumivex::advanceAnimationClock(animationClock, frameTimeStep, stored[kSpeedParameter]);
    const float time = lumivex::wrappedTime(animationClock);
    const float beatFlash = lumivex::beatFlash(stored[kFlashParameter], beatPhase);
    const lumivex::ControlUniforms controls = lumivex::controlUniforms(stored);

    // The caustic waves on their grid, for the looks that filter them.
    const bool caustics = lumivex::kLooks[look].caustics;
    const lumivex::CausticGrid grid = lumivex::causticGrid(outputWidth, outputHeight, stored[kPatternParameter]);
    // Another look's first frame in this context draws a one-texel grid
    // instead (see Programs::causticsDrawn); a later "Underwater" resizes it.
    const bool warmCaustics = !caustics && !programs->causticsDrawn && programs->causticsProgram() != nullptr;
    if (caustics || warmCaustics) {
        if (warmCaustics)
            causticGrid.ensure(1, 1, kCausticFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
        else
            causticGrid.ensure(grid.width, grid.height, kCausticFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
        programs->causticsDrawn = true;
        causticGrid.bind();
        fx::GlProgram& causticsProgram = programs->caustics;
        glUseProgram(causticsProgram.id);
        causticsProgram.setVec2("uRes", static_cast<float>(outputWidth), static_cast<float>(outputHeight));
        causticsProgram.setVec2("uGrid", static_cast<float>(grid.width), static_cast<float>(grid.height));
        causticsProgram.setFloat("uStep", static_cast<float>(grid.step));
        causticsProgram.setFloat("uTime", time);
        causticsProgram.setFloat("uPattern", stored[kPatternParameter]);
        glBindVertexArray(emptyVertexArray);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
    }

    // Final pass into the host framebuffer, always at origin (0, 0).
    fx::GlProgram& fin = *finalProgram;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hostFbo);
    glViewport(0, 0, outputWidth, outputHeight);
    glUseProgram(fin.id);
    if (caustics) {
        glActiveTexture(GL_TEXTURE0 + kCausticsUnit);
        glBindTexture(GL_TEXTURE_2D, causticGrid.texture.id);
        fin.setVec4("uCausticsUV", grid.uvScale[0], grid.uvScale[1], grid.uvOffset[0], grid.uvOffset[1]);
    }
    glActiveTexture(GL_TEXTURE0 + kMapUnit);
    glBindTexture(GL_TEXTURE_2D, surfaceMap.texture.id);
    glActiveTexture(GL_TEXTURE0 + kInputUnit);
    glBindTexture(GL_TEXTURE_2D, inputTexture);
    fin.setVec2("uMaxUV", inputMaxUV[0], inputMaxUV[1]);
    fin.setVec2("uTexelUV", inputTexelUV[0], inputTexelUV[1]);
    // uv → surface map texels, past its border texel.
    const float fmw = static_cast<float>(mw);
    const float fmh = static_cast<float>(mh);
    const float sw = static_cast<float>(mw + 2);
    const float sh = static_cast<float>(mh + 2);
    fin.setVec4("uSurfaceUV", fmw / sw, fmh / sh, 1.0f / sw, 1.0f / sh);
    // A look that does not use a value has no location for it (its build
    // checked that every name is declared): the setters skip those.
    fin.setFloat("uTime", time);
    fin.setFloat("uBeatFlash", beatFlash);
    for (int i = 0; i < controls.count; ++i) {
        const lumivex::ControlUniform& c = controls.uniform[i];
        if (c.isInt) {
            fin.setInt(c.name, static_cast<int>(c.value[0]));
        } else if (c.components == 3) {
            fin.setVec3(c.name, c.value[0], c.value[1], c.value[2]);
        } else if (c.components == 2) {
            fin.setVec2(c.name, c.value[0], c.value[1]);
        } else {
            fin.setFloat(c.name, c.value[0]);
        }
    }
    drawFullscreen(fin);
    // The frame driver hands the host its texture units and program back.
}
