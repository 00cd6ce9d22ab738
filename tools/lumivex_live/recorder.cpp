#include "lumivex_live/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
    // These need fragments, because a plain MP4 has its index written at the end and is unreadable
    // without it.
    if (extension == "mp4" || extension == "m4v" || extension == "mov") {
        muxerOptions = {{"movflags", "frag_keyframe+empty_moov+default_base_moof"}};
        return true;
    }
    return extension == "mkv" || extension == "webm";
}

}  // namespace

Recorder::~Recorder() {
    // A destructor has nobody to tell, so the outcome is dropped.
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
    // What a kill loses is what the encoder and the open fragment hold:
    // without the encoder's look-ahead, about the last fragment (a second).
    if (std::string(described.format->videoCodec) == "libx264") request.encoderOptions = {{"tune", "zerolatency"}};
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
    failed = false;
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
        if (!sink->writePicture(frame.get(), error)) {
            failed = true;
            return false;
        }
    }
    return true;
}

bool Recorder::stop(std::string& message) {
    if (!active()) return true;
    std::string error;
    const bool finished = !failed && sink->finish(pacer.written(), error);
    if (finished) {
        close();
        message = "recorded " + output + " (" + std::to_string(pacer.written()) + " frames at " +
                  media::rateLabel(media::rateText(kRecordFps)) + ")";
        return true;
    }
    // A write failed (a full disk): the fragment it was in is damaged, and
    // so is the clip's end. Cut back to the last whole fragment, which
    // plays without an error to its end.
    const int64_t wholeEnd = sink->destination().wholeUnitsEnd();
    const double seconds = double(std::max<int64_t>(sink->destination().wholeUnitsTime(), 0)) / AV_TIME_BASE;
    close(wholeEnd);
    char kept[64];
    std::snprintf(kept, sizeof(kept), "%.1f", seconds);
    const std::string what = wholeEnd > 0 && seconds > 0.0
                                 ? output + " keeps its first " + kept + " s, which play to their end"
                                 : output + " holds no picture: nothing of it could be written whole";
    message = error.empty() ? what : error + "; " + what;
    return false;
}

void Recorder::close(int64_t keepBytes) {
    onDisk.reset();  // before the descriptor it syncs is closed
    sink.reset();
    if (fd >= 0) {
        if (keepBytes > 0 && ftruncate(fd, off_t(keepBytes)) != 0) {
        }
        fsync(fd);
        ::close(fd);
    }
    fd = -1;
}

}  // namespace live
