#include "lumivex_live/recorder.h"

#include "media/ffmpeg_commands.h"
#include "media/ffmpeg_messages.h"
#include "media/timing.h"

namespace live {

Recorder::~Recorder() {
    std::string ignored;
    if (active()) stop(ignored);
}

bool Recorder::start(const std::string& path, int w, int h, double now, std::string& error) {
    if (media::findOnPath("ffmpeg").empty()) {
        error = "recording needs ffmpeg on the PATH (apt-get install ffmpeg)";
        return false;
    }
    pending = std::make_unique<media::PendingFile>();
    if (!pending->create(path, error)) {
        pending.reset();
        return false;
    }
    encoder = std::make_unique<media::ChildProcess>();
    const media::EncodeRequest request{pending->path(), w, h, media::rateText(kRecordFps)};
    if (!encoder->start(media::encodeCommand(request), true, false, error, media::ErrorStream::Captured)) {
        encoder.reset();
        pending.reset();
        return false;
    }
    output = path;
    width = w;
    height = h;
    started = now;
    pacer = RecordPacer(kRecordFps);
    return true;
}

bool Recorder::add(const media::Image& frame, double now, std::string& error) {
    if (!active()) return true;
    if (frame.width != width || frame.height != height) {
        error = "a frame of another size";
        return false;
    }
    for (long due = pacer.framesDue(now - started); due > 0; --due)
        if (!encoder->writeAll(frame.rgba.data(), frame.rgba.size())) {
            error = "ffmpeg stopped taking frames for " + output + media::toolMessageBlock(encoder->errorText());
            return false;
        }
    return true;
}

bool Recorder::stop(std::string& message) {
    if (!active()) return true;
    encoder->closeInput();
    const int rc = encoder->wait();
    const std::string messages = media::toolMessageBlock(encoder->errorText());
    encoder.reset();
    std::unique_ptr<media::PendingFile> clip = std::move(pending);
    if (rc != 0) {
        message = "ffmpeg could not write " + output + messages;
        return false;  // the temporary file goes with `clip`
    }
    if (!clip->commit(message)) return false;
    message = "recorded " + output + " (" + std::to_string(pacer.written()) + " frames at " +
              media::rateLabel(media::rateText(kRecordFps)) + ")";
    return true;
}

}  // namespace live
