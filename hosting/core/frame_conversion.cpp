/*
 * Draws a texture into a framebuffer, keeping its alpha form or converting it, with three programs
 * built from one fragment source. create() must succeed before draw(), and both, like release(),
 * need the same GL context current. draw() leaves its bindings and switches changed, so the caller
 * saves and restores what the host relies on.
 */
#include "hosting/core/frame_conversion.h"

#include <GL/glew.h>

#include <vector>

namespace hosting {
namespace {

// The included file must expand to a string literal, as it is this pointer's initialiser.
const char* const kVertexText =
#include "hosting/core/shaders/conversion_vertex.glsl.inc"
    ;
const char* const kFragmentText =
#include "hosting/core/shaders/conversion_fragment.glsl.inc"
    ;

// Returns 0 on failure, with the driver's log in `error`; the buffer has at least one byte, so an
// empty log still reads as text.
GLuint compile(GLenum stage, const char* const* parts, int count, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, count, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(size_t(length > 1 ? length : 1), '\0');
        glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
        error = std::string("the conversion pass does not compile: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link(const char* define, std::string& error) {
    const char* vertexParts[] = {kVertexText};
    // GLSL wants #version ahead of everything else, so it is a part of its own and the define
    // follows. Each of these parts ends its own line, or the next would run into it.
    const char* fragmentParts[] = {"#version 410 core\n", define, kFragmentText};
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexParts, 1, error);
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragmentParts, 3, error) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader still attached is only marked for deletion here and goes when the program does, so
    // deleting the program later frees everything.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "the conversion pass does not link";
        glDeleteProgram(program);
        return 0;
    }
    // The one sampler reads unit 0; set once, it stays with the program.
    GLint previous = 0;
    // glUniform1i acts on the program in use, so the host's program is swapped out for a moment
    // and put back.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uSource"), 0);
    glUseProgram(GLuint(previous));
    return program;
}

}  // namespace

bool FrameConversion::create(std::string& error) {
    if (ready()) return true;
    // draw() indexes the programs by Kind, so this order must match that enum.
    static const char* const kDefines[kKinds] = {"", "#define PREMULTIPLY\n", "#define UNPREMULTIPLY\n"};
    for (int k = 0; k < kKinds; ++k) {
        programs[k] = link(kDefines[k], error);
        if (!programs[k]) {
            release();
            return false;
        }
    }
    GLuint vao = 0;
    // A core profile refuses to draw without a vertex array bound, even an empty one.
    glGenVertexArrays(1, &vao);
    vertexArray = vao;
    GLuint nearest = 0;
    glGenSamplers(1, &nearest);
    glSamplerParameteri(nearest, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A host's texture may keep its bytes in an sRGB format (OBS's do):
    // the bytes are the picture, so they are read undecoded. (texelFetch
    // would decode them whatever the sampler says, on Mesa at least.)
    if (GLEW_EXT_texture_sRGB_decode) glSamplerParameteri(nearest, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    sampler = nearest;
    return true;
}

void FrameConversion::release() {
    // Handles are zeroed as they go, so a second call does nothing and create() can start afresh.
    for (unsigned& p : programs) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
    if (vertexArray) {
        const GLuint vao = vertexArray;
        glDeleteVertexArrays(1, &vao);
    }
    vertexArray = 0;
    if (sampler) {
        const GLuint s = sampler;
        glDeleteSamplers(1, &s);
    }
    sampler = 0;
}

void FrameConversion::draw(FFUInt32 source, int width, int height, Alpha from, Alpha to, FFUInt32 targetFbo) const {
    // Equal forms select the plain copy, whichever form it is.
    const Kind kind = from == to ? kKeep : (to == Alpha::Premultiplied ? kPremultiply : kUnpremultiply);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFbo);
    glViewport(0, 0, width, height);
    // What the draw depends on, set blind: a host may have left any of it.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_RASTERIZER_DISCARD);
    // Left on, this would encode the colours again when the target has an sRGB format.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(programs[kind]);
    glBindVertexArray(vertexArray);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    // A bound sampler overrides the texture's own filter settings, so those need no change.
    glBindSampler(0, sampler);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace hosting
