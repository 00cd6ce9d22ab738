// Recording the effect to a clip through the renderer's encoder and muxer
// (media/clip_sink.h), in process. The clip runs at a fixed rate in real
// time whatever rate the window draws at (record_pacer.h). It is written as
// it goes, directly under the name asked for (created new, never replacing
// a file): fragmented MP4 (a keyframe and a fragment every second) or
// Matroska, so a crash, a kill or a power cut leaves a playable file with
// all but its last second or so (the data is put on the disk every second,
// periodic_sync.h). A normal stop finishes it properly; a write that fails
// (a full disk) leaves it cut back to its last whole fragment.
#pragma once

#include <memory>
#include <string>

#include "common/no_copies.h"
#include "lumivex_live/periodic_sync.h"
#include "lumivex_live/record_pacer.h"
#include "media/clip_sink.h"
#include "media/image.h"

namespace live {

constexpr double kRecordFps = 25.0;

class Recorder : NoCopies {
public:
    Recorder() = default;
    ~Recorder();

    // A clip of width x height (even sides) at `path`; its clock starts at `now`.
    bool start(const std::string& path, int width, int height, double now, std::string& error);
    bool active() const { return sink != nullptr; }
    int frameWidth() const { return width; }
    int frameHeight() const { return height; }
    const std::string& path() const { return output; }
    double startedAt() const { return started; }

    // The frame drawn at `now` (top row first, width x height), as many
    // times as the clip's clock needs.
    bool add(const media::Image& frame, double now, std::string& error);
    // Ends the clip. True with "recorded PATH (N frames)" in `message`, else
    // false with what went wrong and what the file keeps: after a failed
    // write it is cut back to its last whole fragment ("keeps its first
    // 12.0 s").
    bool stop(std::string& message);

private:
    // `keepBytes` > 0: the file is cut to that length first.
    void close(int64_t keepBytes = 0);

    std::unique_ptr<media::ClipSink> sink;
    std::unique_ptr<PeriodicSync> onDisk;
    media::FramePtr frame = media::newFrame();
    int fd = -1;
    RecordPacer pacer{kRecordFps};
    std::string output;
    int width = 0, height = 0;
    double started = 0.0;
    bool failed = false;  // a write failed: the clip's end is damaged
};

}  // namespace live
