// The texts the effect's programs are built from: "#version 410 core", the
// stage's defines, the common prelude, then the stage's body. Plain strings,
// so tests build exactly what the effect builds.
#pragma once

#include <string>

namespace lumivex {

// Fragment stages of the map passes; the analysis and surface passes use the
// framework's full-screen vertex stage, the blur has its own.
// The analysis map starts this many texels left of the frame (even: the
// maps hold two texels in one), enough for the widest blur reach.
inline constexpr int kAnalysisBorder = 24;

std::string analysisFragmentStage();
std::string blurVertexStage();
// Along x or along y; both maps at once.
std::string blurFragmentStage(bool alongY);
std::string surfaceFragmentStage();

// Both stages of the caustic waves' grid, for the looks that use it.
std::string causticsVertexStage();
std::string causticsFragmentStage();

// How the input frame lies on the output: pixel for pixel (the usual case)
// or scaled to it. A look's program is built for one of the two.
enum class InputFit { fillsOutput, scaled };
inline constexpr int kInputFitCount = 2;

// The flat value a control's uniform is handed to the pixels as: d for the
// uniform's u (uGlow: dGlow).
std::string pixelValueName(const char* uniform);

// The two stages of a look's final program, both from the final stage's
// text: `look` is an index into the look list (0 .. kLookCount - 1).
std::string finalVertexStage(int look);
std::string finalFragmentStage(int look, InputFit fit);

}  // namespace lumivex
