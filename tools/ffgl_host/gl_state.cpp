#include "ffgl_host/gl_state.h"

#include <GL/glew.h>

#include <cstdio>

namespace ffglhost {

GlStateSnapshot readGlState() {
    GlStateSnapshot s;
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &s.pixelPackBuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.pixelUnpackBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    for (int unit = 0; unit < 8; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2D[unit]);
    }
    glActiveTexture(GLenum(s.activeTexture));
    s.blend = glIsEnabled(GL_BLEND) ? 1 : 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEquationAlpha);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    return s;
}

GlStateSnapshot handBackState(FFUInt32 framebuffer, const FFGLViewportStruct& viewport) {
    GlStateSnapshot s;
    s.activeTexture = GL_TEXTURE0;
    s.blend = 0;
    s.blendSrcRgb = s.blendSrcAlpha = GL_ONE;
    s.blendDstRgb = s.blendDstAlpha = GL_ZERO;
    s.blendEquationRgb = s.blendEquationAlpha = GL_FUNC_ADD;
    s.drawFramebuffer = s.readFramebuffer = int(framebuffer);
    s.viewport[0] = int(viewport.x);
    s.viewport[1] = int(viewport.y);
    s.viewport[2] = int(viewport.width);
    s.viewport[3] = int(viewport.height);
    return s;
}

std::vector<std::string> diffGlState(const GlStateSnapshot& a, const GlStateSnapshot& e) {
    std::vector<std::string> out;
    auto field = [&out](const char* name, int got, int want) {
        if (got == want) return;
        char line[128];
        std::snprintf(line, sizeof line, "%s: %d (0x%x), want %d (0x%x)", name, got, unsigned(got), want,
                      unsigned(want));
        out.emplace_back(line);
    };
    field("program", a.program, e.program);
    field("vertex array", a.vertexArray, e.vertexArray);
    field("array buffer", a.arrayBuffer, e.arrayBuffer);
    field("pixel pack buffer", a.pixelPackBuffer, e.pixelPackBuffer);
    field("pixel unpack buffer", a.pixelUnpackBuffer, e.pixelUnpackBuffer);
    for (int unit = 0; unit < 8; ++unit) {
        char name[32];
        std::snprintf(name, sizeof name, "2D texture on unit %d", unit);
        field(name, a.texture2D[unit], e.texture2D[unit]);
    }
    field("active texture", a.activeTexture, e.activeTexture);
    field("blend enabled", a.blend, e.blend);
    field("blend src rgb", a.blendSrcRgb, e.blendSrcRgb);
    field("blend dst rgb", a.blendDstRgb, e.blendDstRgb);
    field("blend src alpha", a.blendSrcAlpha, e.blendSrcAlpha);
    field("blend dst alpha", a.blendDstAlpha, e.blendDstAlpha);
    field("blend equation rgb", a.blendEquationRgb, e.blendEquationRgb);
    field("blend equation alpha", a.blendEquationAlpha, e.blendEquationAlpha);
    field("draw framebuffer", a.drawFramebuffer, e.drawFramebuffer);
    field("read framebuffer", a.readFramebuffer, e.readFramebuffer);
    static const char* const viewportNames[4] = {"viewport x", "viewport y", "viewport width", "viewport height"};
    for (int i = 0; i < 4; ++i) field(viewportNames[i], a.viewport[i], e.viewport[i]);
    return out;
}

void bindHostTarget(FFUInt32 framebuffer, const FFGLViewportStruct& viewport) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(GLint(viewport.x), GLint(viewport.y), GLsizei(viewport.width), GLsizei(viewport.height));
}

std::vector<unsigned> drainGlErrors() {
    std::vector<unsigned> errors;
    for (int i = 0; i < 64; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        errors.push_back(e);
    }
    return errors;
}

}  // namespace ffglhost
