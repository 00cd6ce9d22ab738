#include "media/ffmpeg_picture.h"

#include <cstdlib>

#include "media/child_process.h"
#include "media/ffmpeg_commands.h"
#include "media/ffmpeg_messages.h"

namespace media {
namespace {

const char* const kWhatIsRead = "PNG, JPEG, or a still picture ffmpeg reads, like WebP, TIFF or BMP";

bool haveTools(const std::string& path, std::string& error) {
    if (!findOnPath("ffmpeg").empty() && !findOnPath("ffprobe").empty()) return true;
    error = path + ": not a PNG or JPEG picture, and other pictures are read through ffmpeg, which is not on the PATH";
    return false;
}

}  // namespace

std::vector<std::string> stillProbeCommand(const std::string& path) {
    return {"ffprobe",
            "-v",
            "error",
            "-show_entries",
            "stream=codec_type,width,height:format=format_name",
            "-of",
            "default=noprint_wrappers=1",
            fileArgument(path)};
}

std::vector<std::string> stillDecodeCommand(const std::string& path) {
    return {"ffmpeg", "-v",       "error",    "-nostdin", "-i", fileArgument(path), "-frames:v", "1", "-an",
            "-f",     "rawvideo", "-pix_fmt", "rgba",     "-"};
}

bool parseStillProbe(const std::string& text, int& width, int& height, std::string& why) {
    width = height = 0;
    std::string format;
    bool inVideo = false, haveVideo = false;
    for (const auto& [key, value] : probeFields(text)) {
        if (key == "codec_type") {
            inVideo = value == "video" && !haveVideo;
            haveVideo = haveVideo || inVideo;
        } else if (key == "format_name") {
            format = value;
        } else if (inVideo && key == "width") {
            width = std::atoi(value.c_str());
        } else if (inVideo && key == "height") {
            height = std::atoi(value.c_str());
        }
    }
    // ffmpeg's still readers are "image2" and the "<codec>_pipe" family.
    const bool still = format == "image2" || (format.size() > 5 && format.compare(format.size() - 5, 5, "_pipe") == 0);
    if (!still) {
        why = format.empty() ? "not a picture" : "a clip (" + format + "), not a picture";
        return false;
    }
    if (width <= 0 || height <= 0) {
        why.clear();  // ffmpeg found no picture in it: its own message says why
        return false;
    }
    return true;
}

bool probeFfmpegPicture(const std::string& path, int& width, int& height, std::string& error) {
    if (!haveTools(path, error)) return false;
    ChildProcess probe;
    if (!probe.start(stillProbeCommand(path), false, true, error, ErrorStream::Captured)) return false;
    const std::string answer = probe.readAll();
    probe.closeOutput();
    const int rc = probe.wait();
    std::string why;
    if (rc == 0 && parseStillProbe(answer, width, height, why)) return true;
    error = path + ": " +
            (why.empty() ? std::string("not a picture this program reads (") + kWhatIsRead + ")" +
                               toolMessageBlock(probe.errorText())
                         : why);
    return false;
}

bool readFfmpegPicture(const std::string& path, Image& image, std::string& error) {
    int width = 0, height = 0;
    if (!probeFfmpegPicture(path, width, height, error)) return false;
    ChildProcess decoder;
    if (!decoder.start(stillDecodeCommand(path), false, true, error, ErrorStream::Captured)) return false;
    image = Image(width, height);
    size_t got = 0;
    const bool whole = decoder.readExactly(image.rgba.data(), image.rgba.size(), got);
    decoder.closeOutput();
    const int rc = decoder.wait();
    if (!whole || rc != 0) {
        image = Image();
        error = path + ": ffmpeg could not decode the picture" + toolMessageBlock(decoder.errorText());
        return false;
    }
    return true;
}

}  // namespace media
