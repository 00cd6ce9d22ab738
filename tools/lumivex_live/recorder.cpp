#include "lumivex_live/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "media/av_errors.h"
#include "media/file_kinds.h"
#include "media/frame_image.h"
#include "media/media_roles.h"
#include "media/timing.h"

namespace live {
namespace {

constexpr int kKeyframeSeconds = 1;
constexpr std::chrono::milliseconds kSyncPeriod{1000};

// Formats whose file is playable at any moment while it is written.
bool writtenAsItGoes(const std::string& extension, media::EncoderOptions& muxerOptions) {
    if (extension == "mp4" || extension == "m4v" || extension == "mov") {
        muxerOptions = {{"movflags", "frag_keyframe+empty_moov+default_base_moof"}};
        return true;
    }
    return extension == "mkv" || extension == "webm";
}

}  // namespace

Recorder::~Recorder() {
    std::string ignored;
    if (active()) stop(ignored);
}

bool Recorder::start(const std::string& path, int w, int h, double now, std::string& error) {
    const media::SinkDescription described = media::describeSink(path);
    media::SinkRequest request;
    if (described.kind != media::SinkKind::Clip || !writtenAsItGoes(described.extension, request.muxerOptions)) {
        error = path + ": recordings are .mp4, .mov, .mkv or .webm (written as they go, so a crash keeps them)";
        return false;
    }
    // Created new: a recording never replaces a file.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno == EEXIST ? path + ": exists already; a recording never replaces a file"
                                : path + ": cannot be created (" + std::strerror(errno) + ")";
        return false;
    }
    request.userPath = path;
    request.format = described.format;
    request.fd = fd;
    request.video.width = w;
    request.video.height = h;
    request.video.timeBase = AVRational{1, int(kRecordFps)};
    request.video.frameRate = AVRational{int(kRecordFps), 1};
    request.video.aspect = AVRational{1, 1};
    request.video.colour = media::resolveColour({}, w, h, AV_PIX_FMT_RGBA);
    request.keyframeEvery = int(kRecordFps) * kKeyframeSeconds;
    request.flushEachPacket = true;
    sink = std::make_unique<media::ClipSink>();
    if (!sink->open(request, error)) {
        close();
        unlink(path.c_str());  // nothing of it was written yet
        return false;
    }
    // Fragments reach the file as they are made, but a power cut takes
    // whatever the system still holds in memory: half a minute of it,
    // unless it is put on the disk as it comes.
    onDisk = std::make_unique<PeriodicSync>([descriptor = fd] { fdatasync(descriptor); }, kSyncPeriod);
    output = path;
    width = w;
    height = h;
    started = now;
    pacer = RecordPacer(kRecordFps);
    return true;
}

bool Recorder::add(const media::Image& image, double now, std::string& error) {
    if (!active()) return true;
    if (image.width != width || image.height != height) {
        error = "a frame of another size";
        return false;
    }
    const long before = pacer.written();
    const long due = pacer.framesDue(now - started);
    if (due <= 0) return true;
    if (!media::copyImageToFrame(image, frame.get())) {
        error = "out of memory";
        return false;
    }
    for (long k = 0; k < due; ++k) {
        frame->pts = before + k;
        if (!sink->writePicture(frame.get(), error)) return false;
    }
    return true;
}

bool Recorder::stop(std::string& message) {
    if (!active()) return true;
    const bool finished = sink->finish(pacer.written(), message);
    close();
    if (!finished) return false;  // what was written stays: it plays up to its last fragment
    message = "recorded " + output + " (" + std::to_string(pacer.written()) + " frames at " +
              media::rateLabel(media::rateText(kRecordFps)) + ")";
    return true;
}

void Recorder::close() {
    onDisk.reset();  // before the descriptor it syncs is closed
    sink.reset();
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
    fd = -1;
}

}  // namespace live
