// libavformat writing into a file descriptor we opened (a temporary file
// with no name, or a recording created exclusively), so the muxer never
// opens a path of its own: the file is ours to name, place or keep, and a
// failed write keeps the system's errno for the message.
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

private:
    AVIOContext* io = nullptr;
    int fd = -1;
};

}  // namespace media
