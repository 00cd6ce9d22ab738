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
        {"mp4", "mp4", "libx264", "H.264", "aac", "AAC", "", "", "mov_text", true, true},
        {"m4v", "mp4", "libx264", "H.264", "aac", "AAC", "", "", "mov_text", true, true},
        {"mov", "mov", "libx264", "H.264", "aac", "AAC", "prores_ks", "ProRes 4444", "mov_text", true, true},
        {"mkv", "matroska", "libx264", "H.264", "libopus", "Opus", "ffv1", "FFV1", "", true, true},
        {"webm", "webm", "libvpx-vp9", "VP9", "libopus", "Opus", "libvpx-vp9", "VP9", "webvtt", true, true},
        {"avi", "avi", "mpeg4", "MPEG-4 Part 2", "libmp3lame", "MP3", "", "", "", false, false},
        {"gif", "gif", "gif", "GIF (palette from the clip)", "", "none", "", "", "", true, false},
    };
    return formats;
}

const OutputFormat* outputFormat(const std::string& extension) {
    for (const OutputFormat& f : outputFormats())
        if (extension == f.extension) return &f;
    return nullptr;
}

std::string clipExtensionsText() {
    std::string text;
    for (const OutputFormat& f : outputFormats()) text += (text.empty() ? "." : " .") + std::string(f.extension);
    return text;
}

EncoderOptions videoQualityOptions(const std::string& codec, int quality) {
    if (codec == "libx264") return {{"crf", std::to_string(scaleQuality(quality, 0, 23, 51))}, {"preset", "medium"}};
    if (codec == "libvpx-vp9")
        // Constant quality needs a zero bit rate; row threads and speed 4
        // keep VP9 from taking many times longer than the rest.
        return {{"crf", std::to_string(scaleQuality(quality, 4, 31, 63))},
                {"b", "0"},
                {"deadline", "good"},
                {"cpu-used", "4"},
                {"row-mt", "1"}};
    // The MPEG family's fixed quantiser, as ffmpeg's -q:v sets it.
    if (codec == "mpeg4" || codec == "mjpeg")
        return {{"flags", "+qscale"}, {"global_quality", std::to_string(scaleQuality(quality, 1, 3, 31) * 118)}};
    if (codec == "libwebp") return {{"quality", std::to_string(scaleQuality(quality, 100, 85, 0))}};
    if (codec == "prores_ks") return {{"profile", "4444"}};
    return {};
}

}  // namespace media
