// The floor the effect is compared with: one plain textured copy of the
// input into the host framebuffer, a full-screen triangle through the
// smallest program that samples a texture. Whatever the effect costs above
// this is its own work; this much any effect pays.
#pragma once

#include <GL/glew.h>

namespace bench {

class CopyPass {
public:
    bool create();
    void destroy();
    // Draws `texture` over the whole of `framebuffer` (width x height),
    // then puts the GL state back to defaults as a plugin must.
    void draw(GLuint texture, GLuint framebuffer, int width, int height) const;

private:
    GLuint program = 0;
    GLuint vertexArray = 0;
};

}  // namespace bench
