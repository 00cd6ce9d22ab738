// What each kind of clip output gets: ffmpeg's format, the video codec and
// how --quality maps onto it, and the sound codec (copied when the format
// takes the input's, else encoded to the format's usual one). One table,
// used by the encoder's command line and by --help.
#pragma once

#include <string>
#include <vector>

namespace media {

// --quality: one scale for every video output, 1 (smallest file) to 100
// (best picture). The default gives the picture of ffmpeg's own default
// for H.264 (CRF 23) on every format.
constexpr int kDefaultQuality = 55;

struct OutputFormat {
    const char* extension;            // "mp4"
    const char* muxer;                // ffmpeg's -f name
    const char* videoCodec;           // "" for image sequences other than the listed ones
    const char* shownCodec;           // for --help: "H.264"
    const char* audioCodec;           // the encoder for sound it cannot copy; "" when it takes no sound
    const char* shownAudio;           // for --help: "AAC"
    std::vector<const char*> copies;  // sound codecs (ffprobe's names) it takes as they are; "*" any
};

// The format for a clip output's extension (lower case), or null.
const OutputFormat* outputFormat(const std::string& extension);
const std::vector<OutputFormat>& outputFormats();

// The encoder options for the video at `quality` (1..100).
std::vector<std::string> videoQualityArgs(const OutputFormat& format, int quality);
// For a sequence of pictures through ffmpeg (JPEG, WebP ...): their
// quality option, empty for lossless ones.
std::vector<std::string> pictureQualityArgs(const std::string& extension, int quality);

// Whether `format` takes sound of codec `codec` as it is.
bool copiesAudio(const OutputFormat& format, const std::string& codec);

}  // namespace media
