/*
 * Draws a texture over a framebuffer with one triangle and no vertex buffer. create() needs a
 * current GL context and must succeed before draw(); destroy() needs that context too, and zeroes
 * the names so that a second call does nothing.
 */
#include "copy_pass.h"

#include <cstdio>

namespace bench {
namespace {

const char* const kVertex = R"(#version 410 core
out vec2 uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kFragment = R"(#version 410 core
uniform sampler2D source;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(source, uv); }
)";

GLuint compile(GLenum kind, const char* text) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        std::fprintf(stderr, "copy pass: shader does not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool CopyPass::create() {
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment);
    if (!vs || !fs) return false;
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; they go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "source"), 0);
    glUseProgram(0);
    // Holds no attributes, but a core profile refuses to draw without a bound vertex array.
    glGenVertexArrays(1, &vertexArray);
    return true;
}

void CopyPass::destroy() {
    if (program) glDeleteProgram(program);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    program = vertexArray = 0;
}

void CopyPass::draw(GLuint texture, GLuint framebuffer, int width, int height) const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    // Binds to the active texture unit, which must be unit 0, the one the sampler was set to.
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace bench
