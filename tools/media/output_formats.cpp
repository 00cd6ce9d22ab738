#include "media/output_formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {
namespace {

// Quality 1..100 onto an encoder's scale where `best` is the finest value
// and `worst` the coarsest, through `atDefault` at the default quality:
// two straight pieces, so every format meets the others at the default.
int scaleQuality(int quality, double best, double atDefault, double worst) {
    const double q = std::clamp(quality, 1, 100);
    const double d = kDefaultQuality;
    const double v = q >= d ? atDefault + (best - atDefault) * (q - d) / (100.0 - d)
                            : atDefault + (worst - atDefault) * (d - q) / (d - 1.0);
    return int(std::lround(v));
}

}  // namespace

const std::vector<OutputFormat>& outputFormats() {
    static const std::vector<OutputFormat> formats = {
        {"mp4", "mp4", "libx264", "H.264", "aac", "AAC", {"aac", "mp3", "alac", "ac3", "eac3"}},
        {"m4v", "mp4", "libx264", "H.264", "aac", "AAC", {"aac", "mp3", "alac", "ac3", "eac3"}},
        {"mov",
         "mov",
         "libx264",
         "H.264",
         "aac",
         "AAC",
         {"aac", "mp3", "alac", "ac3", "eac3", "pcm_s16le", "pcm_s24le", "pcm_s16be", "pcm_s24be"}},
        {"mkv", "matroska", "libx264", "H.264", "libopus", "Opus", {"*"}},
        {"webm", "webm", "libvpx-vp9", "VP9", "libopus", "Opus", {"opus", "vorbis"}},
        {"avi", "avi", "mpeg4", "MPEG-4 Part 2", "libmp3lame", "MP3", {"mp3", "ac3", "pcm_s16le"}},
        {"gif", "gif", "gif", "GIF (palette from the clip)", "", "none", {}},
    };
    return formats;
}

const OutputFormat* outputFormat(const std::string& extension) {
    for (const OutputFormat& f : outputFormats())
        if (extension == f.extension) return &f;
    return nullptr;
}

std::vector<std::string> videoQualityArgs(const OutputFormat& format, int quality) {
    const std::string codec = format.videoCodec;
    if (codec == "libx264")
        return {"-c:v", codec, "-crf", std::to_string(scaleQuality(quality, 0, 23, 51)), "-preset", "medium"};
    if (codec == "libvpx-vp9")
        // Constant quality needs a zero bit rate; row threads and speed 4
        // keep VP9 from taking many times longer than the rest.
        return {"-c:v",      codec, "-crf",      std::to_string(scaleQuality(quality, 4, 31, 63)),
                "-b:v",      "0",   "-deadline", "good",
                "-cpu-used", "4",   "-row-mt",   "1"};
    if (codec == "mpeg4") return {"-c:v", codec, "-q:v", std::to_string(scaleQuality(quality, 1, 3, 31))};
    return {};
}

std::vector<std::string> pictureQualityArgs(const std::string& extension, int quality) {
    if (extension == "jpg" || extension == "jpeg") return {"-q:v", std::to_string(scaleQuality(quality, 1, 3, 31))};
    if (extension == "webp") return {"-quality", std::to_string(scaleQuality(quality, 100, 85, 0))};
    return {};
}

bool copiesAudio(const OutputFormat& format, const std::string& codec) {
    for (const char* c : format.copies)
        if (std::strcmp(c, "*") == 0 || codec == c) return true;
    return false;
}

}  // namespace media
