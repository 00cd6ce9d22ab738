/*
 * Turns GLSL include files into constants; each include must supply string literals ending before
 * the semicolon.
 */
#include "fx/shader_texts.h"

namespace fx {

const char* const fullscreenVertexShader =
#include "fx/shaders/fullscreen_vertex.glsl.inc"
    ;

const char* const rectVertexShader =
#include "fx/shaders/rect_vertex.glsl.inc"
    ;

const char* const shaderPrelude =
#include "fx/shaders/prelude.glsl.inc"
    ;

}  // namespace fx
