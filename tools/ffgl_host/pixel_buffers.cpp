/*
 * Carries RGBA8 rows between the caller's memory and GL through pixel buffers, so the CPU copy and
 * GL's own transfer are separate steps. An upload fills a mapped unpack buffer and then has GL
 * take the texture's pixels from it, within one call. A read is split: startRead queues the
 * transfer into a pack buffer, and a later finishRead maps the oldest queued one and copies it
 * out. Both directions share copyRows, which also converts alpha.
 */
#include "ffgl_host/pixel_buffers.h"

#include <GL/glew.h>

#include <cstring>
#include <initializer_list>

#include "hosting/core/alpha_rows.h"

namespace ffglhost {
namespace {

// Strides are signed, so a side can be walked backwards: with a stride of -2560 and `from` at the
// last row, y = 1 reads the row stored before it. Only `row` bytes of each row are copied, never
// the padding.
void copyRows(uint8_t* to, ptrdiff_t toStride, const uint8_t* from, ptrdiff_t fromStride, int rows, size_t row,
              RowAlpha alpha) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* t = to + y * toStride;
        const uint8_t* f = from + y * fromStride;
        switch (alpha) {
            case RowAlpha::Keep: std::memcpy(t, f, row); break;
            case RowAlpha::Premultiply: hosting::premultiplyPixels(f, t, row / 4); break;
            case RowAlpha::Unpremultiply: hosting::unpremultiplyPixels(f, t, row / 4); break;
        }
    }
}

// What a transfer changes, read before and put back after: the texture or
// read framebuffer it goes through, the pixel buffer binding and the pixel
// store's alignment and row length of its direction.
struct TransferState {
    GLenum objectBinding, bufferBinding, alignmentName, rowLengthName;
    GLint object = 0, buffer = 0, alignment = 4, rowLength = 0;

    static TransferState unpack() {
        return TransferState{GL_TEXTURE_BINDING_2D, GL_PIXEL_UNPACK_BUFFER_BINDING, GL_UNPACK_ALIGNMENT,
                             GL_UNPACK_ROW_LENGTH}.read();
    }
    static TransferState pack() {
        return TransferState{GL_READ_FRAMEBUFFER_BINDING, GL_PIXEL_PACK_BUFFER_BINDING, GL_PACK_ALIGNMENT,
                             GL_PACK_ROW_LENGTH}.read();
    }
    TransferState read() {
        glGetIntegerv(objectBinding, &object);
        glGetIntegerv(bufferBinding, &buffer);
        glGetIntegerv(alignmentName, &alignment);
        glGetIntegerv(rowLengthName, &rowLength);
        return *this;
    }
    // Tightly packed rows for the transfer itself.
    void packRows() const {
        // A row length of 1024 left by the host would make GL step 4096 bytes per row where a
        // 640-wide picture has 2560.
        glPixelStorei(alignmentName, 1);
        glPixelStorei(rowLengthName, 0);
    }
    void restore() const {
        if (objectBinding == GL_TEXTURE_BINDING_2D) {
            glBindTexture(GL_TEXTURE_2D, GLuint(object));
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(buffer));
        } else {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(object));
            glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(buffer));
        }
        glPixelStorei(alignmentName, alignment);
        glPixelStorei(rowLengthName, rowLength);
    }
};

}  // namespace

// Leaves `b` bound for the caller to map or transfer through. Storage is made anew only when the
// size differs, so a steady picture size reuses it.
void PixelBuffers::prepare(Buffer& b, unsigned target, size_t bytes) {
    if (!b.name) glGenBuffers(1, &b.name);
    glBindBuffer(target, b.name);
    if (b.bytes != bytes) {
        glBufferData(target, GLsizeiptr(bytes), nullptr, target == GL_PIXEL_PACK_BUFFER ? GL_STREAM_READ : GL_STREAM_DRAW);
        b.bytes = bytes;
    }
}

bool PixelBuffers::upload(FFUInt32 texture, int width, int height, const uint8_t* rows, ptrdiff_t stride,
                          RowAlpha alpha) {
    const size_t row = size_t(width) * 4;
    const size_t bytes = row * size_t(height);
    // Taken before prepare(), which already changes the buffer binding.
    const TransferState saved = TransferState::unpack();
    Buffer& b = unpack[nextUnpack];
    nextUnpack = (nextUnpack + 1) % kBuffers;
    prepare(b, GL_PIXEL_UNPACK_BUFFER, bytes);
    // Not unsynchronised: should the driver still be reading this buffer
    // (two pictures ago), the map waits rather than overwrite it.
    auto* to = static_cast<uint8_t*>(glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT));
    bool ok = to != nullptr;
    if (ok) {
        copyRows(to, ptrdiff_t(row), rows, stride, height, row, alpha);
        // GL cannot source a transfer from a mapped buffer, so the unmap comes first; if it
        // reports the contents lost, the texture keeps its old picture.
        ok = glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) == GL_TRUE;
    }
    if (ok) {
        saved.packRows();
        glBindTexture(GL_TEXTURE_2D, texture);
        // With an unpack buffer bound, the null pointer means offset 0 in that buffer.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    saved.restore();
    return ok;
}

bool PixelBuffers::startRead(FFUInt32 framebuffer, int width, int height) {
    // With both buffers waiting, nextPack is the oldest unread frame, and starting here would
    // overwrite it.
    if (waiting >= kBuffers) return false;
    const TransferState saved = TransferState::pack();
    Buffer& b = pack[nextPack];
    nextPack = (nextPack + 1) % kBuffers;
    ++waiting;
    prepare(b, GL_PIXEL_PACK_BUFFER, size_t(width) * 4 * size_t(height));
    b.width = width;
    b.height = height;
    saved.packRows();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    saved.restore();
    // The driver starts the frame's work now, not when the buffer is mapped
    // a frame later.
    glFlush();
    return true;
}

bool PixelBuffers::finishRead(uint8_t* rows, ptrdiff_t stride, RowAlpha alpha) {
    if (waiting <= 0) return false;
    // With nextPack 1 and one read waiting this is (1 - 1 + 2) % 2 = 0. Adding kBuffers keeps the
    // index from going negative once nextPack has wrapped to 0.
    Buffer& b = pack[(nextPack - waiting + kBuffers) % kBuffers];
    // Counted off before the map, so a read that fails is given up and the next call moves on to
    // the following one.
    --waiting;
    GLint buffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, b.name);
    const size_t row = size_t(b.width) * 4;
    const auto* from = static_cast<const uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(row * size_t(b.height)), GL_MAP_READ_BIT));
    bool ok = from != nullptr;
    if (ok) {
        copyRows(rows, stride, from, ptrdiff_t(row), b.height, row, alpha);
        ok = glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(buffer));
    return ok;
}

void PixelBuffers::release() {
    for (Buffer* set : {unpack, pack})
        for (int i = 0; i < kBuffers; ++i) {
            if (set[i].name) glDeleteBuffers(1, &set[i].name);
            // The cleared name and size make prepare() create the buffer again if the object is
            // used after this.
            set[i] = Buffer();
        }
    nextUnpack = nextPack = waiting = 0;
}

}  // namespace ffglhost
