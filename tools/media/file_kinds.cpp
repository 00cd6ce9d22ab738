/*
 * Sorts paths by their names alone, without touching the disk. lowerExtension gives the form the
 * tables are written in, lower case and without the dot, so a path goes through it before a
 * lookup. absoluteFrom is separate from that and works purely on text too.
 */
#include "media/file_kinds.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "media/sequence_pattern.h"

namespace media {

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot in a folder's name is no extension: "v1.2/take" gives "", and so does "take." with
    // nothing after its dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool isPictureExtension(const std::string& ext) {
    // PNG and JPEG are read here, the other stills through libavcodec; GIF
    // is taken for a clip (most GIFs move).
    static const char* const kPictures[] = {"png", "jpg", "jpeg", "jpe", "webp", "tif", "tiff", "bmp",
                                            "dib", "tga", "ppm",  "pgm", "pbm",  "pnm", "pam",  "pcx",
                                            "sgi", "dpx", "exr",  "jp2", "j2k",  "qoi", "xwd",  "xbm"};
    return std::find(std::begin(kPictures), std::end(kPictures), ext) != std::end(kPictures);
}

// A sequence pattern can end in a picture's extension too, so it is ruled out first.
bool isPictureFile(const std::string& path) { return !isSequencePattern(path) && isPictureExtension(lowerExtension(path)); }

bool isPngFile(const std::string& path) { return !isSequencePattern(path) && lowerExtension(path) == "png"; }

bool isClipFile(const std::string& path) {
    static const char* const kClips[] = {"mp4", "mov", "mkv", "webm", "avi", "m4v", "gif"};
    const std::string ext = lowerExtension(path);
    return std::find(std::begin(kClips), std::end(kClips), ext) != std::end(kClips);
}

std::string absoluteFrom(const std::string& folder, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::string p = path;
    while (p.rfind("./", 0) == 0) p.erase(0, 2);
    // "././a.mov" from "/clips" gives "/clips/a.mov", and a folder of "/" adds no second slash. A
    // leading "../" is kept unresolved.
    return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + p;
}

}  // namespace media
