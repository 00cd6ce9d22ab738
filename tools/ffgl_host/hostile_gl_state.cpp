/*
 * Holds a table of GL state changes and the code that creates the objects they bind, applies them
 * and puts the defaults back. A GL context must be current for every call except fetching the
 * table. Objects come first because some rows bind them; the reset comes before their deletion.
 * clutterGlState bundles creation with the handed-back rows, and deleteGlClutter bundles reset
 * with deletion.
 */
#include "ffgl_host/hostile_gl_state.h"

#include <GL/glew.h>

namespace ffglhost {

namespace {

// Units 0 to 7. The sampler and texture rows and the reset share this count, so no unit bound by a
// row is missed by the reset.
constexpr GLuint kUnits = 8;

// Both shaders are minimal because the program only has to be bindable. Each vertex lands on the
// same point, so a triangle drawn with it covers no area.
GLuint linkedProgram() {
    static const char* const vs = "#version 410 core\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
    static const char* const fs = "#version 410 core\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";
    const GLuint v = glCreateShader(GL_VERTEX_SHADER);
    const GLuint f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Detaching first lets glDeleteShader free the shaders at once; while attached they would only
    // be marked for deletion.
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

}  // namespace

// The vertex array and texture are only reserved names here: GL creates the objects when a row
// first binds them. The array buffer binding is left at 0, whatever it was before.
HostGlObjects createHostGlObjects() {
    HostGlObjects o;
    o.program = linkedProgram();
    GLuint vao = 0, buffer = 0, texture = 0, sampler = 0;
    glGenVertexArrays(1, &vao);
    o.vertexArray = vao;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    o.buffer = buffer;
    glGenTextures(1, &texture);
    o.texture = texture;
    glGenSamplers(1, &sampler);
    // While bound to a unit, a sampler object overrides the filter and wrap parameters stored in
    // the texture itself, so a draw that relies on the texture's own would get nearest and repeat.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, 4.0f);
    o.sampler = sampler;
    return o;
}

void deleteHostGlObjects(HostGlObjects& o) {
    GLuint vao = o.vertexArray, buffer = o.buffer, texture = o.texture, sampler = o.sampler;
    if (o.program) glDeleteProgram(o.program);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (buffer) glDeleteBuffers(1, &buffer);
    if (texture) glDeleteTextures(1, &texture);
    if (sampler) glDeleteSamplers(1, &sampler);
    // Zeroed names make a second call do nothing.
    o = HostGlObjects{};
}

// Rows set only what they name and rely on defaults for the rest: additive blending leaves the
// equation alone, for example. To try a row by itself, call resetHostileGlSettings before it.
// State added in a new row needs a matching line there too, or it leaks into later rows.
const std::vector<HostileGlSetting>& hostileGlSettings() {
    using O = const HostGlObjects&;
    // The depth and stencil rows reject every fragment of a target whose
    // depth and stencil were cleared to 0; without such buffers GL skips the tests.
    static const std::vector<HostileGlSetting> settings = {
        {"scissor test on a small box", false, [](O) { glEnable(GL_SCISSOR_TEST); glScissor(4, 4, 8, 8); }},
        {"depth test on", false, [](O) { glEnable(GL_DEPTH_TEST); }},
        {"depth test that passes nothing", false, [](O) { glEnable(GL_DEPTH_TEST); glDepthFunc(GL_NEVER); }},
        {"stencil test that passes nothing", false,
         [](O) { glEnable(GL_STENCIL_TEST); glStencilFunc(GL_NEVER, 1, 0xFF); }},
        {"culling front and back faces", false, [](O) { glEnable(GL_CULL_FACE); glCullFace(GL_FRONT_AND_BACK); }},
        {"culling front faces", false, [](O) { glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); }},
        {"culling back faces with clockwise front faces", false,
         [](O) { glEnable(GL_CULL_FACE); glFrontFace(GL_CW); }},
        {"colour mask with green and alpha off", false, [](O) { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); }},
        {"colour mask with only green on", false, [](O) { glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE); }},
        {"polygons drawn as lines", false, [](O) { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
        {"sRGB conversion on", false, [](O) { glEnable(GL_FRAMEBUFFER_SRGB); }},
        {"a sampler object on every unit", false,
         [](O o) {
             // glBindSampler takes the unit number itself, so the active texture unit stays as it
             // was.
             for (GLuint unit = 0; unit < kUnits; ++unit) glBindSampler(unit, o.sampler);
         }},
        // Blending would mix every pass with what its target held before:
        // the effect's maps would carry the previous frames along.
        {"blending over", true, [](O) { glEnable(GL_BLEND); glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }},
        {"additive blending", true, [](O) { glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ONE); }},
        {"blending to the maximum", true,
         [](O) { glEnable(GL_BLEND); glBlendFunc(GL_DST_COLOR, GL_ONE); glBlendEquation(GL_MAX); }},
        {"blending over, reverse-subtracted", true,
         [](O) {
             // The result is target times (1 - alpha) minus source times alpha: source 0.5 with
             // alpha 0.5 over a target of 1.0 gives 0.5 - 0.25 = 0.25, where plain blending gives
             // 0.75.
             glEnable(GL_BLEND);
             glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
             glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
         }},
        {"a program and a vertex array in use", true,
         [](O o) {
             glUseProgram(o.program);
             glBindVertexArray(o.vertexArray);
         }},
        {"a buffer on the array, pixel pack and pixel unpack targets", true,
         [](O o) {
             // With a buffer on the unpack or pack target, GL takes the pointer of a texture
             // upload or pixel read as an offset into that buffer.
             glBindBuffer(GL_ARRAY_BUFFER, o.buffer);
             glBindBuffer(GL_PIXEL_PACK_BUFFER, o.buffer);
             glBindBuffer(GL_PIXEL_UNPACK_BUFFER, o.buffer);
         }},
        {"a texture on every unit", true,
         [](O o) {
             // The test runs before the decrement, so the unsigned counter visits 7 down to 0 and
             // stops. Unit 0 ends up active, which is why the row for unit 5 has to follow this
             // one.
             for (GLuint unit = kUnits; unit-- > 0;) {
                 glActiveTexture(GL_TEXTURE0 + unit);
                 glBindTexture(GL_TEXTURE_2D, o.texture);
             }
         }},
        {"texture unit 5 active", true, [](O) { glActiveTexture(GL_TEXTURE5); }},
    };
    return settings;
}

void resetHostileGlSettings() {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_BLEND);
    // Disabling blending keeps its function and equation, which would take effect again at the
    // next glEnable, so both are reset too.
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glUseProgram(0);
    glBindVertexArray(0);
    for (GLenum target : {GL_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER}) glBindBuffer(target, 0);
    // Counting down leaves unit 0 active at the end, as the header promises.
    for (GLuint unit = kUnits; unit-- > 0;) {
        glBindSampler(unit, 0);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// Table order decides the outcome: blending ends reverse-subtracted and unit 5 ends active. Rows
// not marked handedBack are skipped, and their state stays as the caller had it.
GlClutter clutterGlState() {
    GlClutter c = createHostGlObjects();
    for (const HostileGlSetting& s : hostileGlSettings())
        if (s.handedBack) s.apply(c);
    return c;
}

// Unbinding first matters for the program: GL keeps a deleted program alive for as long as it is
// current.
void deleteGlClutter(GlClutter& c) {
    resetHostileGlSettings();
    deleteHostGlObjects(c);
}

}  // namespace ffglhost
