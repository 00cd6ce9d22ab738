// libavformat writing into a file descriptor we opened (a temporary file
// with no name, or a recording created exclusively), so the muxer never
// opens a path of its own: the file is ours to name, place or keep, and a
// failed write keeps the system's errno for the message. It also notes
// where the muxer's last whole unit ends (a fragment of a fragmented MP4, a
// Matroska cluster: the muxers mark where each starts), so a file whose
// writing failed can be cut back to what plays without a damaged end.
#pragma once

#include "common/no_copies.h"

extern "C" {
#include <libavformat/avio.h>
}

namespace media {

class DescriptorOutput : NoCopies {
public:
    DescriptorOutput() = default;
    ~DescriptorOutput();

    // Writes at `fd` (not closed here). False when out of memory.
    bool open(int fd, bool seekable = true);
    AVIOContext* context() const { return io; }
    // Flushes what the context holds; the AVERROR of a failed write, or 0.
    int flush();

    // The file's length up to the start of the unit written last (the end
    // of the units written whole), and that unit's time in AV_TIME_BASE
    // units from the file's start; -1 while the muxer marked none.
    int64_t wholeUnitsEnd() const { return target.unitStart; }
    int64_t wholeUnitsTime() const { return target.unitTime; }

    // What the context's callbacks write to and note.
    struct Target {
        int fd = -1;
        int64_t unitStart = -1, unitTime = -1;
    };

private:
    AVIOContext* io = nullptr;
    Target target;
};

}  // namespace media
