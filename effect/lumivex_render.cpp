// Lumivex's GL side: build and release its programs, draw one frame.

#include "effect/lumivex.h"
#include "fx/gl_ops.h"
#include "fx/shader_texts.h"

namespace {

const char* const analysisBody =
#include "effect/shaders/analysis.glsl.inc"
    ;
const char* const blurBody =
#include "effect/shaders/blur.glsl.inc"
    ;
const char* const finalBody =
#include "effect/shaders/final.glsl.inc"
    ;

// "#version 410 core\n" + the common prelude + the stage's body.
std::string fragmentStage(const char* body) {
    return std::string("#version 410 core\n") + fx::shaderPrelude + body;
}

const GLenum kMapFormat = GL_RG16F;

}  // namespace

bool Lumivex::buildPrograms() {
    // All three are always built so that every failing stage is logged.
    const bool ana = anaProgram.build(fx::fullscreenVertexShader, fragmentStage(analysisBody).c_str(), "lumivex-ana");
    const bool blur =
        blurProgram.build(fx::fullscreenVertexShader, fragmentStage(blurBody).c_str(), "lumivex-blur");
    const bool fin =
        finalProgram.build(fx::fullscreenVertexShader, fragmentStage(finalBody).c_str(), "lumivex-final");
    return ana && blur && fin;
}

void Lumivex::releaseGL() {
    anaProgram.release();
    blurProgram.release();
    finalProgram.release();
    analysisMap.release();
    blurScratch.release();
    coarseMap.release();
    fineMap.release();
}

void Lumivex::render() {
    // Without a picture there is nothing to relight; the host's framebuffer
    // keeps what it holds and the animation does not advance.
    if (inputTexture == 0) return;

    const lumivex::MapSize map = lumivex::mapSize(outputWidth, outputHeight);
    const int mw = map.width;
    const int mh = map.height;
    analysisMap.ensure(mw, mh, kMapFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
    blurScratch.ensure(mw, mh, kMapFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
    coarseMap.ensure(mw, mh, kMapFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
    fineMap.ensure(mw, mh, kMapFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);

    glBindVertexArray(emptyVertexArray);

    // Analysis: luma and alpha of the input at map size.
    analysisMap.bind();
    glUseProgram(anaProgram.id);
    anaProgram.setVec2("uRes", static_cast<float>(mw), static_cast<float>(mh));
    anaProgram.bindTexture("uIn", 0, inputTexture);
    anaProgram.setVec2("uMaxUV", inputMaxUV[0], inputMaxUV[1]);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // Separable blurs: a small step for the fine map (detail), a big one for
    // the coarse map (shape). No pass reads the target it draws into.
    const lumivex::LookControls controls = readControls();
    const lumivex::BlurSteps steps = lumivex::blurSteps(controls.smooth);
    glUseProgram(blurProgram.id);
    blurProgram.setVec2("uRes", static_cast<float>(mw), static_cast<float>(mh));
    struct BlurPass {
        fx::RenderTarget* target;
        const fx::RenderTarget* source;
        float dirX, dirY;
    };
    const BlurPass passes[4] = {
        {&blurScratch, &analysisMap, steps.fine / static_cast<float>(mw), 0.0f},
        {&fineMap, &blurScratch, 0.0f, steps.fine / static_cast<float>(mh)},
        {&blurScratch, &analysisMap, steps.coarse / static_cast<float>(mw), 0.0f},
        {&coarseMap, &blurScratch, 0.0f, steps.coarse / static_cast<float>(mh)},
    };
    for (const BlurPass& pass : passes) {
        pass.target->bind();
        blurProgram.bindTexture("uSrc", 0, pass.source->texture.id);
        blurProgram.setVec2("uDir", pass.dirX, pass.dirY);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindVertexArray(0);

    const lumivex::FinalUniforms u = lumivex::finalUniforms(controls, frameTimeStep, beatPhase, animationClock);

    // Final pass into the host framebuffer, always at origin (0, 0).
    glBindFramebuffer(GL_FRAMEBUFFER, hostFbo);
    glViewport(0, 0, outputWidth, outputHeight);
    glUseProgram(finalProgram.id);
    finalProgram.bindTexture("uIn", 0, inputTexture);
    finalProgram.bindTexture("uCoarse", 1, coarseMap.texture.id);
    finalProgram.bindTexture("uFine", 2, fineMap.texture.id);
    finalProgram.setVec2("uMaxUV", inputMaxUV[0], inputMaxUV[1]);
    finalProgram.setVec2("uTex", 1.0f / static_cast<float>(mw), 1.0f / static_cast<float>(mh));
    finalProgram.setInt("uPreset", u.preset);
    finalProgram.setFloat("uAmount", u.amount);
    finalProgram.setFloat("uTime", u.time);
    finalProgram.setFloat("uBeatFlash", u.beatFlash);
    finalProgram.setFloat("uAngle", u.angle);
    finalProgram.setFloat("uHeight", u.height);
    finalProgram.setFloat("uIntensity", u.intensity);
    finalProgram.setFloat("uSoft", u.soft);
    finalProgram.setFloat("uAmbient", u.ambient);
    finalProgram.setInt("uCustom", u.custom);
    finalProgram.setVec3("uKeyCol", u.keyCol[0], u.keyCol[1], u.keyCol[2]);
    finalProgram.setVec3("uFillCol", u.fillCol[0], u.fillCol[1], u.fillCol[2]);
    finalProgram.setFloat("uPattern", u.pattern);
    finalProgram.setFloat("uShape", u.shape);
    finalProgram.setFloat("uContrast", u.contrast);
    finalProgram.setFloat("uSat", u.sat);
    finalProgram.setFloat("uVignette", u.vignette);
    finalProgram.setFloat("uGlow", u.glow);
    finalProgram.setVec2("uSpot", u.spot[0], u.spot[1]);
    drawFullscreen(finalProgram);

    fx::unbindTextureUnit(2);
    fx::unbindTextureUnit(1);
    fx::unbindTextureUnit(0);
    glUseProgram(0);
}
