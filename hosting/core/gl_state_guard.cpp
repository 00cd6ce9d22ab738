/*
 * Takes a snapshot of the context's GL state into plain fields and writes it back later. save()
 * only queries, apart from stepping through the texture units, and ends with the context as it
 * found it. restore() sends the same values back in an order that respects their dependencies:
 * framebuffers before the draw and read buffers that belong to them, and the active texture unit
 * after the loop that moves it. There is one snapshot, so a second save() overwrites the first.
 * Both calls need the same context current and its entry points loaded; HostedEffect puts them
 * around its GL work.
 */
#include "hosting/core/gl_state_guard.h"

#include <GL/glew.h>

namespace hosting {
namespace {

// A switch left wrong spoils whatever is drawn next: GL_RASTERIZER_DISCARD, for one, drops
// primitives before they reach a pixel. The position in this list is the index into the saved
// flags.
const GLenum kSwitches[] = {GL_BLEND,        GL_DEPTH_TEST,   GL_STENCIL_TEST,
                            GL_SCISSOR_TEST, GL_CULL_FACE,    GL_FRAMEBUFFER_SRGB,
                            GL_DITHER,       GL_MULTISAMPLE,  GL_RASTERIZER_DISCARD};

}  // namespace

// kSwitchCount is private to the class, so its value is repeated here. A new switch means changing
// the list, this number and kSwitchCount together, or the loops would miss it or run past an
// array.
static_assert(sizeof(kSwitches) / sizeof(kSwitches[0]) == 9, "one saved flag per switch");

void GlStateGuard::save() {
    // Draw and read framebuffers are separate bindings and a host may have two different ones, for
    // a blit for instance, so one query would not do.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniformBuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pixelPackBuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &pixelUnpackBuffer);
    // Must be read before the loop below, which changes the active unit.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    for (int unit = 0; unit < kUnits; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        // Both queries answer for the active unit only, hence the glActiveTexture before them.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2D[unit]);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler[unit]);
    }
    // Puts the host's unit back, so that save() by itself changes nothing.
    glActiveTexture(GLenum(activeTexture));
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
    glGetFloatv(GL_BLEND_COLOR, blendColor);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    // GL writes GLboolean here, while the header keeps plain unsigned char and needs no GL header;
    // the values are copied across.
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i) colorMask[i] = mask[i];
    GLboolean depth = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    depthMask = depth;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFaceMode);
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    GLint modes[2] = {GL_FILL, GL_FILL};  // core answers front and back, which are one
    glGetIntegerv(GL_POLYGON_MODE, modes);
    polygonMode = modes[0];
    // The draw and read buffers are state of the bound framebuffers, so these answers hold for the
    // two saved at the top.
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &unpackSkipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &unpackSkipPixels);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &packSkipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &packSkipPixels);
    for (int i = 0; i < kSwitchCount; ++i) switches[i] = glIsEnabled(kSwitches[i]) == GL_TRUE;
}

// Needs an earlier save(): the fields start at zero, and writing those back would, for example,
// set a viewport of 0 x 0.
void GlStateGuard::restore() const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
    // The draw and read buffers belong to the framebuffers just bound; a
    // window's default framebuffer answers GL_BACK, an object's a colour
    // attachment, and both take back what they gave.
    glDrawBuffer(GLenum(drawBuffer));
    glReadBuffer(GLenum(readBuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glUseProgram(GLuint(program));
    glBindVertexArray(GLuint(vertexArray));
    // The array buffer binding is context state, not part of the vertex array, so binding the
    // vertex array does not bring it back.
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glBindBuffer(GL_UNIFORM_BUFFER, GLuint(uniformBuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pixelPackBuffer));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(pixelUnpackBuffer));
    for (int unit = 0; unit < kUnits; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, GLuint(texture2D[unit]));
        // glBindSampler takes the unit's plain number, 0 to 7 here, where glActiveTexture takes
        // GL_TEXTURE0 plus that number.
        glBindSampler(GLuint(unit), GLuint(sampler[unit]));
    }
    glActiveTexture(GLenum(activeTexture));
    // Colour and alpha factors are saved and set apart: a host may blend them differently, and a
    // single glBlendFunc would make them equal.
    glBlendFuncSeparate(GLenum(blendSrcRgb), GLenum(blendDstRgb), GLenum(blendSrcAlpha), GLenum(blendDstAlpha));
    glBlendEquationSeparate(GLenum(blendEquationRgb), GLenum(blendEquationAlpha));
    glBlendColor(blendColor[0], blendColor[1], blendColor[2], blendColor[3]);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    glDepthMask(depthMask);
    glDepthFunc(GLenum(depthFunc));
    glCullFace(GLenum(cullFaceMode));
    glFrontFace(GLenum(frontFace));
    glPolygonMode(GL_FRONT_AND_BACK, GLenum(polygonMode));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    // A row length other than 0 replaces the image width as the row stride. Were 1024 left behind,
    // the host's next 640-pixel-wide upload would step 1024 pixels per row and come out skewed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, unpackSkipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpackSkipPixels);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, packSkipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, packSkipPixels);
    for (int i = 0; i < kSwitchCount; ++i) (switches[i] ? glEnable : glDisable)(kSwitches[i]);
}

}  // namespace hosting
