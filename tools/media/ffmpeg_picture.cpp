/*
 * Reads one still picture through the same ClipSource that clips use. Both entry points go through
 * openStill, which refuses a file when its demuxer is not one for stills; probing stops at the
 * stream's facts, while reading goes on to decode and convert a single frame. Both work with the
 * size as shown after rotation, so a stored 4000x3000 turned by 90 degrees counts as 3000x4000.
 */
#include "media/ffmpeg_picture.h"

#include "media/frame_image.h"
#include "media/rgba_frames.h"
#include "media/file_kinds.h"

namespace media {
namespace {

const char* const kWhatIsRead = "PNG, JPEG, or a still picture FFmpeg reads, like WebP, TIFF or BMP";

// FFmpeg's still readers are "image2" and the "<codec>_pipe" family.
bool isStillReader(const AVFormatContext* input) {
    const std::string name = input->iformat->name;
    // The suffix must follow a codec's name, so "webp_pipe" passes and a bare "_pipe" does not.
    return name == "image2" || (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

bool openStill(const std::string& path, ClipSource& source, std::string& error) {
    if (!source.open(fileSource(path), error)) {
        error = path + ": not a picture this program reads (" + kWhatIsRead + ")";
        return false;
    }
    if (!isStillReader(source.container())) {
        error = path + ": a clip (" + source.container()->iformat->name + "), not a picture";
        return false;
    }
    return true;
}

}  // namespace

SourceRequest fileSource(const std::string& path) {
    SourceRequest r;
    r.userPath = path;
    r.url = "file:" + path;
    // A picture's name with a '%' in it is that one file, not a pattern
    // (libavformat takes picture names that look like patterns for one).
    if (path.find('%') != std::string::npos && isPictureExtension(lowerExtension(path))) {
        r.format = "image2";
        r.options = {{"pattern_type", "none"}};
    }
    return r;
}

bool probeFfmpegPicture(const std::string& path, int& width, int& height, std::string& error) {
    ClipSource source;
    if (!openStill(path, source, error)) return false;
    width = source.video().shownWidth();
    height = source.video().shownHeight();
    return true;
}

bool readFfmpegPicture(const std::string& path, Image& image, std::string& error) {
    ClipSource source;
    if (!openStill(path, source, error)) return false;
    // Declared after source, which it is built on, so it is destroyed first.
    RgbaFrames frames(source, {path, std::string(), source.video().shownWidth(), source.video().shownHeight()});
    FramePtr rgba = newFrame();
    std::vector<PacketPtr> others;
    // A false result with no error set means the input ended before a picture came out, so the
    // message is made here.
    if (!frames.next(rgba.get(), others, error)) {
        if (error.empty()) error = path + ": the picture is damaged (nothing could be decoded)";
        return false;
    }
    copyFrameToImage(rgba.get(), image);
    return true;
}

}  // namespace media
