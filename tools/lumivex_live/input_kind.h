// What an input is, by its name and the options that came with it: the
// live window reads pictures itself, and everything else through
// FFmpeg's libraries.
#pragma once

#include <string>

#include "media/clip_source.h"

namespace live {

enum class InputKind {
    Picture,   // PNG or JPEG, read once
    Clip,      // a video file, played in a loop at its own pace
    Sequence,  // an image-sequence pattern, played like a clip
    Stream,    // a named libavdevice/libavformat format (a camera, a screen): live, never looped
    Module,    // an FFGL module dropped onto the window
};

InputKind classifyInput(const std::string& path, const media::InputFormat& source);

// Its short name for the window: the file name without its folder.
std::string inputLabel(const std::string& path);

// Inputs larger than this on their longer side are scaled down as they
// are read: the effect is drawn at the window's size, which is smaller.
constexpr int kMaxInputSide = 1920;
// The size an input of width x height is read at (its aspect kept).
void workingSize(int width, int height, int& workingWidth, int& workingHeight);

}  // namespace live
