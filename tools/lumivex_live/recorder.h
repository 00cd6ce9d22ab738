// Recording the effect to a clip through the renderer's encoder (ffmpeg on
// a child process, fed raw frames on a pipe). The clip runs at a fixed rate
// in real time whatever rate the window draws at (record_pacer.h), is
// written under a temporary name and gets its own name only when ffmpeg
// finished it: a recording cut short by a crash leaves no broken clip.
#pragma once

#include <memory>
#include <string>

#include "common/no_copies.h"
#include "lumivex_live/record_pacer.h"
#include "media/child_process.h"
#include "media/image.h"
#include "media/pending_file.h"

namespace live {

constexpr double kRecordFps = 25.0;

class Recorder : NoCopies {
public:
    Recorder() = default;
    ~Recorder();

    // A clip of width x height (even sides) at `path`; its clock starts at `now`.
    bool start(const std::string& path, int width, int height, double now, std::string& error);
    bool active() const { return encoder != nullptr; }
    int frameWidth() const { return width; }
    int frameHeight() const { return height; }
    const std::string& path() const { return output; }
    double startedAt() const { return started; }

    // The frame drawn at `now` (top row first, width x height), as many
    // times as the clip's clock needs.
    bool add(const media::Image& frame, double now, std::string& error);
    // Ends the clip. True with "recorded PATH (N frames)" in `message`, else
    // false with what went wrong.
    bool stop(std::string& message);

private:
    std::unique_ptr<media::ChildProcess> encoder;
    std::unique_ptr<media::PendingFile> pending;  // removed unless committed
    RecordPacer pacer{kRecordFps};
    std::string output;
    int width = 0, height = 0;
    double started = 0.0;
};

}  // namespace live
