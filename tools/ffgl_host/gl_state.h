// The GL state an FFGL plugin must hand back to its host, read from the
// current context, and what it should be; and draining GL errors. The state
// a careless host leaves behind is in hostile_gl_state.h.
#pragma once

#include <string>
#include <vector>

#include "host/ffgl_types.h"

namespace ffglhost {

struct GlStateSnapshot {
    int program = 0;            // GL_CURRENT_PROGRAM
    int vertexArray = 0;        // GL_VERTEX_ARRAY_BINDING
    int arrayBuffer = 0;        // GL_ARRAY_BUFFER_BINDING
    int pixelPackBuffer = 0;    // GL_PIXEL_PACK_BUFFER_BINDING
    int pixelUnpackBuffer = 0;  // GL_PIXEL_UNPACK_BUFFER_BINDING
    int texture2D[8] = {};      // GL_TEXTURE_BINDING_2D on units 0..7
    int activeTexture = 0;      // GL_ACTIVE_TEXTURE (GL_TEXTURE0 + unit)
    int blend = 0;              // glIsEnabled(GL_BLEND)
    int blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    int blendEquationRgb = 0, blendEquationAlpha = 0;
    int drawFramebuffer = 0;  // GL_DRAW_FRAMEBUFFER_BINDING
    int readFramebuffer = 0;  // GL_READ_FRAMEBUFFER_BINDING
    int viewport[4] = {};     // GL_VIEWPORT
};

// Reads the state above. Leaves everything as it found it (it switches the
// active unit to read units 0..7 and switches back).
GlStateSnapshot readGlState();

// The state a plugin hands back: `framebuffer` on draw and read, `viewport`,
// and every other field at its OpenGL default (program 0, VAO 0, no buffers,
// no 2D textures, GL_TEXTURE0 active, blend off with ONE/ZERO and FUNC_ADD).
GlStateSnapshot handBackState(FFUInt32 framebuffer, const FFGLViewportStruct& viewport);
// The same for a host that reads from another framebuffer than it draws to:
// both bindings are the host's and come back as they were.
GlStateSnapshot handBackState(FFUInt32 drawFramebuffer, FFUInt32 readFramebuffer,
                              const FFGLViewportStruct& viewport);

// One line per differing field ("program: 3, want 0"); empty when equal.
std::vector<std::string> diffGlState(const GlStateSnapshot& actual, const GlStateSnapshot& expected);

// Binds `framebuffer` to GL_FRAMEBUFFER and sets the viewport: what a host
// does before handing the plugin a frame.
void bindHostTarget(FFUInt32 framebuffer, const FFGLViewportStruct& viewport);

// All pending GL errors, first first; the queue is left empty.
std::vector<unsigned> drainGlErrors();

}  // namespace ffglhost
