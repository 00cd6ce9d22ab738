// The texts the effect's programs are built from: "#version 410 core", the
// stage's defines, the common prelude, then the stage's body. Plain strings,
// so tests build exactly what the effect builds.
#pragma once

#include <string>

namespace lumivex {

// Fragment stages of the map passes; they use the framework's full-screen
// vertex stage.
std::string analysisFragmentStage();
std::string blurVertexStage();
std::string blurFragmentStage();
std::string surfaceFragmentStage();

// The two stages of a look's final program, both from the final stage's
// text: `look` is an index into the look list (0 .. kLookCount - 1).
std::string finalVertexStage(int look);
std::string finalFragmentStage(int look);

}  // namespace lumivex
