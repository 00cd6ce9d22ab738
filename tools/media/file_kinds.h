// What a file is taken for, by its name: a still picture (PNG and JPEG read
// here, the rest through libavcodec), a clip or an image sequence read
// through libavformat. Decoders still look at the bytes; the name only chooses
// the road, before anything is opened.
#pragma once

#include <string>

namespace media {

bool isPictureFile(const std::string& path);
bool isPictureExtension(const std::string& lowerExtension);
bool isPngFile(const std::string& path);
bool isClipFile(const std::string& path);  // by extension: mp4, mov, mkv, webm, avi, m4v, gif
// The extension of the file name in lower case ("png"), or "" when it has none.
std::string lowerExtension(const std::string& path);

// `path` as seen from `folder` (an absolute folder): itself when absolute.
std::string absoluteFrom(const std::string& folder, const std::string& path);

}  // namespace media
