/*
 * Captures a fixed set of OpenGL state, builds the state expected after a plugin call, and lists
 * the differences between two such snapshots as text. A check takes readGlState() after the call
 * and passes it to diffGlState() together with the result of handBackState(). One table pairs each
 * plain integer query with its snapshot field and label, and both the reading and the comparing
 * walk it. Texture units, blend enable and viewport do not fit that table and are handled by hand
 * in both places.
 */
#include "ffgl_host/gl_state.h"

#include <GL/glew.h>

#include <cstdio>

namespace ffglhost {

namespace {

// The fields read with one glGetIntegerv each, and their names in a diff.
struct IntegerField {
    // A new single-integer state needs a snapshot field and a row in the table below; reading and
    // diffing then pick it up. handBackState() needs a change only if the expected value is not
    // the field's initial one.
    GLenum query;
    int GlStateSnapshot::*field;
    const char* name;
};
const IntegerField kIntegerFields[] = {
    {GL_CURRENT_PROGRAM, &GlStateSnapshot::program, "program"},
    {GL_VERTEX_ARRAY_BINDING, &GlStateSnapshot::vertexArray, "vertex array"},
    {GL_ARRAY_BUFFER_BINDING, &GlStateSnapshot::arrayBuffer, "array buffer"},
    {GL_PIXEL_PACK_BUFFER_BINDING, &GlStateSnapshot::pixelPackBuffer, "pixel pack buffer"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, &GlStateSnapshot::pixelUnpackBuffer, "pixel unpack buffer"},
    {GL_ACTIVE_TEXTURE, &GlStateSnapshot::activeTexture, "active texture"},
    {GL_BLEND_SRC_RGB, &GlStateSnapshot::blendSrcRgb, "blend src rgb"},
    {GL_BLEND_DST_RGB, &GlStateSnapshot::blendDstRgb, "blend dst rgb"},
    {GL_BLEND_SRC_ALPHA, &GlStateSnapshot::blendSrcAlpha, "blend src alpha"},
    {GL_BLEND_DST_ALPHA, &GlStateSnapshot::blendDstAlpha, "blend dst alpha"},
    {GL_BLEND_EQUATION_RGB, &GlStateSnapshot::blendEquationRgb, "blend equation rgb"},
    {GL_BLEND_EQUATION_ALPHA, &GlStateSnapshot::blendEquationAlpha, "blend equation alpha"},
    {GL_DRAW_FRAMEBUFFER_BINDING, &GlStateSnapshot::drawFramebuffer, "draw framebuffer"},
    {GL_READ_FRAMEBUFFER_BINDING, &GlStateSnapshot::readFramebuffer, "read framebuffer"},
};

}  // namespace

GlStateSnapshot readGlState() {
    GlStateSnapshot s;
    // Must run before the loop below, which changes the active unit that this records.
    for (const IntegerField& f : kIntegerFields) glGetIntegerv(f.query, &(s.*f.field));
    for (int unit = 0; unit < 8; ++unit) {
        // GL_TEXTURE_BINDING_2D answers for the active unit only, so each unit has to be selected
        // before it is asked.
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2D[unit]);
    }
    glActiveTexture(GLenum(s.activeTexture));
    s.blend = glIsEnabled(GL_BLEND) ? 1 : 0;
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    return s;
}

GlStateSnapshot handBackState(FFUInt32 framebuffer, const FFGLViewportStruct& viewport) {
    return handBackState(framebuffer, framebuffer, viewport);
}

GlStateSnapshot handBackState(FFUInt32 drawFramebuffer, FFUInt32 readFramebuffer,
                              const FFGLViewportStruct& viewport) {
    // Fields not assigned below keep the snapshot's initial zeros, which stand for no program,
    // vertex array, buffer or texture.
    GlStateSnapshot s;
    s.activeTexture = GL_TEXTURE0;
    s.blend = 0;
    s.blendSrcRgb = s.blendSrcAlpha = GL_ONE;
    s.blendDstRgb = s.blendDstAlpha = GL_ZERO;
    s.blendEquationRgb = s.blendEquationAlpha = GL_FUNC_ADD;
    s.drawFramebuffer = int(drawFramebuffer);
    s.readFramebuffer = int(readFramebuffer);
    s.viewport[0] = int(viewport.x);
    s.viewport[1] = int(viewport.y);
    s.viewport[2] = int(viewport.width);
    s.viewport[3] = int(viewport.height);
    return s;
}

std::vector<std::string> diffGlState(const GlStateSnapshot& a, const GlStateSnapshot& e) {
    std::vector<std::string> out;
    // Values are shown in decimal and hex because many are GL enums: unit 1 left active gives
    // "active texture: 33985 (0x84c1), want 33984 (0x84c0)". snprintf cuts a line that would
    // exceed the buffer.
    auto field = [&out](const char* name, int got, int want) {
        if (got == want) return;
        char line[128];
        std::snprintf(line, sizeof line, "%s: %d (0x%x), want %d (0x%x)", name, got, unsigned(got), want,
                      unsigned(want));
        out.emplace_back(line);
    };
    for (const IntegerField& f : kIntegerFields) field(f.name, a.*f.field, e.*f.field);
    for (int unit = 0; unit < 8; ++unit) {
        char name[32];
        std::snprintf(name, sizeof name, "2D texture on unit %d", unit);
        field(name, a.texture2D[unit], e.texture2D[unit]);
    }
    field("blend enabled", a.blend, e.blend);
    static const char* const viewportNames[4] = {"viewport x", "viewport y", "viewport width", "viewport height"};
    for (int i = 0; i < 4; ++i) field(viewportNames[i], a.viewport[i], e.viewport[i]);
    return out;
}

void bindHostTarget(FFUInt32 framebuffer, const FFGLViewportStruct& viewport) {
    // This target sets the draw and the read binding together, which matches the handBackState()
    // overload with one framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(GLint(viewport.x), GLint(viewport.y), GLsizei(viewport.width), GLsizei(viewport.height));
}

std::vector<unsigned> drainGlErrors() {
    std::vector<unsigned> errors;
    // The bound keeps a context that reports errors without end from hanging the caller; at most
    // 64 codes are returned.
    for (int i = 0; i < 64; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        errors.push_back(e);
    }
    return errors;
}

}  // namespace ffglhost
