/*
 * Draws a frame in three passes: the picture under the filter into `input`, the effect from there
 * into `output`, and the result back to where OBS is drawing. render() runs drawInput(),
 * sizeOutput(), the effect and drawBack() in that order, and draws `input` back instead when the
 * output or the effect fails. Both textures are kept between frames, and `output` is remade when
 * the size changes; release() frees them.
 */
#include "obs_frame.h"

#include <GL/glew.h>

namespace obsffgl {

unsigned glTextureName(gs_texture_t* texture) {
    const void* object = texture ? gs_texture_get_obj(texture) : nullptr;
    return object ? *static_cast<const GLuint*>(object) : 0;
}

bool ObsFrame::drawInput(obs_source_t* filter, uint32_t width, uint32_t height) {
    obs_source_t* target = obs_filter_get_target(filter);
    obs_source_t* parent = obs_filter_get_parent(filter);
    if (!input) input = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    if (!input) return false;
    // gs_texrender_begin() refuses a target already drawn since its last reset, so each frame
    // starts with one.
    gs_texrender_reset(input);
    if (!gs_texrender_begin(input, width, height)) return false;
    vec4 clear;
    vec4_zero(&clear);
    gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
    gs_ortho(0.0f, float(width), 0.0f, float(height), -100.0f, 100.0f);
    // What is drawn is copied as it is, alpha too.
    gs_blend_state_push();
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
    // Only a plain source directly under the filter takes the default render; a filter in between,
    // a source with its own drawing or an async one goes through the full video render.
    const uint32_t flags = obs_source_get_output_flags(target);
    if (target == parent && !(flags & OBS_SOURCE_CUSTOM_DRAW) && !(flags & OBS_SOURCE_ASYNC))
        obs_source_default_render(target);
    else
        obs_source_video_render(target);
    gs_blend_state_pop();
    gs_texrender_end(input);
    return true;
}

bool ObsFrame::sizeOutput(uint32_t width, uint32_t height) {
    // Asked on each frame, but a new texture and framebuffer are made only after a change of size
    // or a release.
    if (output && outputWidth == width && outputHeight == height) return true;
    releaseOutput();
    output = gs_texture_create(width, height, GS_RGBA, 1, nullptr, GS_RENDER_TARGET);
    // glTextureName() gives 0 for a null texture, so one test covers a failed creation too.
    const GLuint texture = glTextureName(output);
    if (!texture) {
        releaseOutput();
        return false;
    }
    // The effect draws into a framebuffer of ours on OBS's texture; the
    // binding OBS believes in is put back at once.
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(bound));
    // Stored before the result is returned, so that releaseOutput() can delete an incomplete
    // framebuffer too.
    outputFbo = fbo;
    outputWidth = width;
    outputHeight = height;
    if (!complete) releaseOutput();
    return complete;
}

void ObsFrame::drawBack(gs_texture_t* texture, uint32_t width, uint32_t height, hosting::Alpha alpha) const {
    gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_eparam_t* image = gs_effect_get_param_by_name(effect, "image");
    // OBS's textures hold sRGB bytes: drawn as a source draws its own
    // (decoded when read, encoded when written), they arrive as they are.
    const bool previous = gs_framebuffer_srgb_enabled();
    gs_enable_framebuffer_srgb(true);
    gs_effect_set_texture_srgb(image, texture);
    gs_blend_state_push();
    // Premultiplied colour already holds its alpha and is added as it is; straight colour is
    // multiplied by it here. Either way, at alpha 0.25 the background keeps 0.75 of itself.
    if (alpha == hosting::Alpha::Premultiplied)
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    else
        gs_blend_function(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA);
    while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(texture, 0, width, height);
    gs_blend_state_pop();
    gs_enable_framebuffer_srgb(previous);
}

FrameResult ObsFrame::render(obs_source_t* filter, hosting::HostedEffect& effect, hosting::Alpha alpha,
                             std::string& error) {
    obs_source_t* target = obs_filter_get_target(filter);
    const uint32_t width = target ? obs_source_get_base_width(target) : 0;
    const uint32_t height = target ? obs_source_get_base_height(target) : 0;
    if (!width || !height || !drawInput(filter, width, height)) {
        obs_source_skip_video_filter(filter);
        return FrameResult::Skipped;
    }
    gs_texture_t* in = gs_texrender_get_texture(input);
    if (!sizeOutput(width, height)) {
        error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " texture to draw into";
        // The input is already drawn at this point, so the source still shows without the effect.
        drawBack(in, width, height, alpha);
        return FrameResult::Unchanged;
    }
    hosting::HostPicture picture;
    picture.texture = glTextureName(in);
    picture.width = int(width);
    picture.height = int(height);
    picture.alpha = alpha;
    hosting::HostTarget into;
    into.fbo = outputFbo;
    into.width = int(width);
    into.height = int(height);
    into.alpha = alpha;
    // OBS's video frame time: a recording shows the look at its own time.
    if (!effect.draw(picture, into, int64_t(obs_get_video_frame_time()), error)) {
        drawBack(in, width, height, alpha);
        return FrameResult::Unchanged;
    }
    drawBack(output, width, height, alpha);
    return FrameResult::Drawn;
}

void ObsFrame::release() {
    releaseOutput();
    if (input) gs_texrender_destroy(input);
    input = nullptr;
}

void ObsFrame::releaseOutput() {
    // The framebuffer goes before the texture attached to it; the zeroed size makes sizeOutput()
    // start afresh.
    if (outputFbo) {
        const GLuint fbo = outputFbo;
        glDeleteFramebuffers(1, &fbo);
        outputFbo = 0;
    }
    if (output) gs_texture_destroy(output);
    output = nullptr;
    outputWidth = outputHeight = 0;
}

}  // namespace obsffgl
