// Still pictures in the formats the renderer does not decode itself (WebP,
// TIFF, BMP, TGA, PPM and the other stills ffmpeg reads), read as one
// picture through ffmpeg: ffprobe for the size, then one frame as raw RGBA
// on a pipe. A file ffmpeg takes for a clip (several frames, a clip
// container) is not a picture.
#pragma once

#include <string>
#include <vector>

#include "media/image.h"

namespace media {

std::vector<std::string> stillProbeCommand(const std::string& path);
std::vector<std::string> stillDecodeCommand(const std::string& path);

// Reads ffprobe's answer to stillProbeCommand: the first video stream's
// size, and whether the file is a picture at all (an image demuxer, not a
// clip container). False with the reason.
bool parseStillProbe(const std::string& text, int& width, int& height, std::string& why);

// The size without decoding, and the whole picture. Messages name `path`.
bool probeFfmpegPicture(const std::string& path, int& width, int& height, std::string& error);
bool readFfmpegPicture(const std::string& path, Image& image, std::string& error);

}  // namespace media
