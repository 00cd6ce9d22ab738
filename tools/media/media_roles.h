// What a path on the command line is, decided once: the kind of source or
// sink, its format and what it can hold (alpha, sound, odd sizes). Every
// later step asks the description, never the string again.
#pragma once

#include <string>

#include "media/output_formats.h"

namespace media {

enum class SourceKind {
    Picture,   // a still (PNG and JPEG read here, the others through libavcodec)
    Clip,      // anything libavformat reads as a file
    Sequence,  // frames/%04d.png
};

struct SourceDescription {
    std::string path;
    SourceKind kind = SourceKind::Clip;
};

// An existing file is that file even when its name holds a '%'.
SourceDescription describeSource(const std::string& path);

enum class SinkKind {
    Unknown,
    Picture,          // one PNG
    Clip,             // by extension (output_formats.h)
    PngSequence,      // written here, with alpha
    PictureSequence,  // other pictures (.jpg .webp .tif .bmp ...), one file each
};

struct SinkDescription {
    std::string path;
    SinkKind kind = SinkKind::Unknown;
    std::string extension;                // lower case
    const OutputFormat* format = nullptr;  // clips
    bool takesSound = false;
    bool needsEvenSize = false;  // 4:2:0 video
    // Whether alpha in the input reaches the output.
    bool keepsAlpha = false;
    bool isSequence() const { return kind == SinkKind::PngSequence || kind == SinkKind::PictureSequence; }
};

SinkDescription describeSink(const std::string& path);

// The size rounded down to even (at least 2) where the sink needs it.
void fitEncoder(const SinkDescription& sink, int& width, int& height);

}  // namespace media
