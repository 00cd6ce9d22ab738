// Pictures into an input texture and frames out of a framebuffer through
// pixel buffer objects, each direction with two buffers used in turn. An
// upload copies into one buffer while the driver may still be taking the
// last picture from the other; a read of frame N is started into one buffer
// and copied out only after frame N+1 is drawn, so on a GPU (or in
// llvmpipe's rasterizer threads) the copy runs while the host draws the
// next frame instead of the host waiting for it.
//
// Rows are in GL order, row 0 the bottom one, at `stride` bytes from one to
// the next: a negative stride from the last row walks a top-first picture,
// so the flip costs nothing beyond the one copy that is needed anyway.
// Pixels are RGBA8, 4 bytes each, rows packed in the buffers.
//
// Every call restores the bindings and pixel-store values it changes. The
// buffers are GL objects: release() frees them while the context is
// current; the destructor makes no GL call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/no_copies.h"
#include "host/ffgl_types.h"

namespace ffglhost {

// What the one copy of a transfer does to alpha on the way: a host whose
// rows are straight has them premultiplied in the copy it makes anyway,
// rather than in a GL pass of its own.
enum class RowAlpha { Keep, Premultiply, Unpremultiply };

class PixelBuffers : NoCopies {
public:
    // The rows into the whole of `texture` (an RGBA8 texture of exactly
    // width x height). False when the driver gave no memory to write into.
    bool upload(FFUInt32 texture, int width, int height, const uint8_t* rows, ptrdiff_t stride,
                RowAlpha alpha = RowAlpha::Keep);

    // Starts reading the colour of `framebuffer` (width x height) into the
    // next pack buffer. False when two reads are already waiting.
    bool startRead(FFUInt32 framebuffer, int width, int height);
    // Reads started and not yet finished.
    int readsWaiting() const { return waiting; }
    // The oldest started read into `rows` (its size); false when none waits
    // or the driver could not map the buffer.
    bool finishRead(uint8_t* rows, ptrdiff_t stride, RowAlpha alpha = RowAlpha::Keep);
    // Forgets reads that will not be finished (a size change, a failure).
    void dropReads() { waiting = 0; }

    void release();

private:
    static constexpr int kBuffers = 2;
    struct Buffer {
        unsigned name = 0;
        size_t bytes = 0;
        int width = 0, height = 0;  // of what a pack buffer holds
    };
    // Binds `b` to `target` with room for `bytes`, making it if needed.
    static void prepare(Buffer& b, unsigned target, size_t bytes);

    Buffer unpack[kBuffers], pack[kBuffers];
    int nextUnpack = 0;
    int nextPack = 0;  // where the next read goes
    int waiting = 0;   // the oldest waiting read is at nextPack - waiting
};

}  // namespace ffglhost
