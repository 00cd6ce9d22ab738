// GLSL texts the framework holds for every effect.
#pragma once

namespace fx {

extern const char* const fullscreenVertexShader;
extern const char* const rectVertexShader;
// Common prelude placed between the version line and a fragment stage's body.
extern const char* const shaderPrelude;

}  // namespace fx
