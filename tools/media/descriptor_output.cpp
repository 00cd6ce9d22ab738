/*
 * Gives libavformat an AVIOContext whose callbacks write to, seek in and measure a file descriptor
 * the caller keeps. When the muxer marks a write as the start of a unit, its position and time are
 * noted in the Target that the callbacks and the object share. open() comes first, and flush() is
 * needed before the end, because destruction frees the buffer without writing it out.
 */
#include "media/descriptor_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavutil/mem.h>
}

namespace media {
namespace {

constexpr int kBufferBytes = 1 << 16;

int writeAll(int fd, uint8_t* data, int size) {
    int left = size;
    while (left > 0) {
        // write() may take only part of the data or be interrupted by a signal, so the loop
        // carries on with the rest.
        const ssize_t n = write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        data += n;
        left -= int(n);
    }
    return size;
}

int writePacket(void* opaque, uint8_t* data, int size) {
    return writeAll(static_cast<DescriptorOutput::Target*>(opaque)->fd, data, size);
}

// Writes come with what they hold: a unit's start is its first write
// after the muxer's mark (later writes of it are "unknown").
int writeTyped(void* opaque, uint8_t* data, int size, AVIODataMarkerType type, int64_t time) {
    auto* target = static_cast<DescriptorOutput::Target*>(opaque);
    if (type == AVIO_DATA_MARKER_SYNC_POINT || type == AVIO_DATA_MARKER_BOUNDARY_POINT) {
        // Taken before the write, so it is where the unit begins. A pipe has no position, and the
        // notes then stay as they were.
        const off_t at = lseek(target->fd, 0, SEEK_CUR);
        if (at >= 0) {
            target->unitStart = int64_t(at);
            target->unitTime = time == AV_NOPTS_VALUE ? 0 : time;
        }
    }
    return writeAll(target->fd, data, size);
}

int64_t seekTo(void* opaque, int64_t offset, int whence) {
    const int fd = static_cast<DescriptorOutput::Target*>(opaque)->fd;
    if (whence & AVSEEK_SIZE) {
        struct stat st;
        return fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

}  // namespace

DescriptorOutput::~DescriptorOutput() {
    if (!io) return;
    // The library may have replaced the buffer given in open(), so the context's current one is
    // freed; avio_context_free leaves it alone.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

bool DescriptorOutput::open(int descriptor, bool seekable) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (!buffer) return false;
    target = Target{descriptor};
    io = avio_alloc_context(buffer, kBufferBytes, 1, &target, nullptr, writePacket, seekable ? seekTo : nullptr);
    if (!io) {
        av_free(buffer);
        return false;
    }
    io->write_data_type = writeTyped;
    return true;
}

int DescriptorOutput::flush() {
    if (!io) return 0;
    avio_flush(io);
    return io->error < 0 ? io->error : 0;
}

}  // namespace media
