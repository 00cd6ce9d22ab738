// What each kind of clip output gets: the muxer, the video encoder and how
// --quality maps onto it, the encoder for alpha where the format holds it,
// and the sound encoder for sound the format cannot take as it is. One
// table, used by the sink and by --help.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace media {

// --quality: one scale for every video output, 1 (smallest file) to 100
// (best picture). The default gives the picture of ffmpeg's own default
// for H.264 (CRF 23) on every format.
constexpr int kDefaultQuality = 55;

struct OutputFormat {
    const char* extension;   // "mp4"
    const char* muxer;       // libavformat's name
    const char* videoCodec;  // the encoder
    const char* shownCodec;  // for --help: "H.264"
    const char* audioCodec;  // the encoder for sound it cannot copy; "" when it takes no sound
    const char* shownAudio;  // for --help: "AAC"
    const char* alphaCodec;  // the encoder when the input has alpha; "" when the format keeps none
    const char* shownAlpha;  // for --help
    const char* textSubtitles;  // what text subtitles become when it cannot take them as they are; "" none
    // Each stream keeps its own start time (edit lists, Matroska's times):
    // a picture may start after its sound. False for AVI, where every
    // stream starts with the file and a picture's time is its place in the
    // stream (a constant rate).
    bool streamsKeepTheirStart;
    bool holdsChapters;
};

using EncoderOptions = std::vector<std::pair<std::string, std::string>>;

// The format for a clip output's extension (lower case), or null.
const OutputFormat* outputFormat(const std::string& extension);
const std::vector<OutputFormat>& outputFormats();
// Every clip extension, as --help lists them: ".mp4 .m4v .mov ...".
std::string clipExtensionsText();

// The options of video encoder `codec` (libavcodec's name) at `quality`
// (1..100); empty for lossless ones. Pictures of a sequence (mjpeg,
// libwebp) included.
EncoderOptions videoQualityOptions(const std::string& codec, int quality);

}  // namespace media
