/*
 * Shrinks a picture by a whole factor while it is being decoded, so a large JPEG or PNG need not
 * be held at full size. readReducedPicture probes the file, picks a decoder by the leading bytes,
 * and the decoder passes its rows from top to bottom to a RowReducer, which averages them in
 * square blocks. The finished small picture is then turned upright. A factor of 1 or less, an
 * interlaced PNG and other formats are read whole through readPicture.
 */
#include "lumivex_live/picture_reducer.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lumivex_render/image_io.h"
#include "lumivex_render/orientation.h"
#include "lumivex_render/size_limits.h"

namespace renderer::live {

// Has to run before the first addRow, as it sets the block size and makes room for the sums. Sizes
// round down but stay at least 1: 1001 pixels at factor 4 give 250, and the last one is dropped.
void RowReducer::reset(int w, int h, int f) {
    width = w;
    factor = std::max(f, 1);
    rowsIn = 0;
    nextRow = 0;
    reduced = Image(std::max(w / factor, 1), std::max(h / factor, 1));
    sums.assign(size_t(reduced.width) * 4, 0);
}

void RowReducer::addRow(const uint8_t* rgba) {
    if (nextRow >= reduced.height) return;  // the rows past the last whole block
    for (int x = 0; x < reduced.width; ++x) {
        uint32_t* sum = &sums[size_t(x) * 4];
        const uint8_t* p = rgba + size_t(x) * size_t(factor) * 4;
        // The second test matters when the row is narrower than one block: 3 pixels at factor 4
        // give one output pixel, and reading stops after the third.
        for (int k = 0; k < factor && x * factor + k < width; ++k, p += 4) {
            const uint32_t a = p[3];
            sum[0] += p[0] * a;
            sum[1] += p[1] * a;
            sum[2] += p[2] * a;
            sum[3] += a;
        }
    }
    if (++rowsIn < factor) return;
    const uint32_t count = uint32_t(factor) * uint32_t(factor);
    for (int x = 0; x < reduced.width; ++x) {
        const uint32_t* sum = &sums[size_t(x) * 4];
        uint8_t* out = reduced.pixel(x, nextRow);
        // Colours were summed times alpha, so transparent pixels do not tint the result. Two
        // opaque pixels of red 200 and two clear ones give (102000 + 255) / 510 = 200 for red and
        // (510 + 2) / 4 = 128 for alpha. A fully clear block comes out black, without a division
        // by zero.
        for (int c = 0; c < 3; ++c) out[c] = uint8_t(sum[3] ? (sum[c] + sum[3] / 2) / sum[3] : 0);
        out[3] = uint8_t((sum[3] + count / 2) / count);
    }
    std::fill(sums.begin(), sums.end(), 0u);
    rowsIn = 0;
    ++nextRow;
}

int reductionFactor(int width, int height, int workWidth, int workHeight) {
    if (workWidth <= 0 || workHeight <= 0) return 1;
    // The smaller ratio wins, so neither side falls below the working size: 4000x3000 for 1000x500
    // gives min(4, 6) = 4, hence 1000x750.
    return std::max(1, std::min(width / workWidth, height / workHeight));
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct JpegFailure {
    // Must stay the first member, because onJpegError casts the library's pointer to it back to
    // the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return, and its default ends the process. The jump goes
// back to the decoder's setjmp instead.
void onJpegError(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    info->err->format_message(info, failure->message);
    std::longjmp(failure->jump, 1);
}

void quietJpeg(j_common_ptr, int) {}

// Every C++ object the decoder touches is made before setjmp, so the jump
// skips no destructor.
bool decodeJpegReduced(std::FILE* file, int factor, RowReducer& reducer, std::vector<uint8_t>& row,
                       char* message, size_t messageSize) {
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = onJpegError;
    failure.manager.emit_message = quietJpeg;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, messageSize, "%s", failure.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // The decoder's own scaling does the first 1/2, 1/4 or 1/8.
    int decoderScale = 1;
    while (decoderScale * 2 <= 8 && factor % (decoderScale * 2) == 0) decoderScale *= 2;
    // The reducer does what the decoder's scaling leaves over: a factor of 12 splits into 4 here
    // and 3 there.
    info.scale_num = 1;
    info.scale_denom = unsigned(decoderScale);
    // Four bytes a pixel, as addRow expects.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    reducer.reset(int(info.output_width), int(info.output_height), factor / decoderScale);
    row.resize(size_t(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        reducer.addRow(row.data());
    }
    // libjpeg takes finishing early as an error, so the loop above reads every row, even those the
    // reducer ignores.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// 0: read; 1: failed (message set); 2: interlaced, to be read whole.
int decodePngReduced(std::FILE* file, int factor, RowReducer& reducer, std::vector<uint8_t>& row, char* message,
                     size_t messageSize) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(message, messageSize, "out of memory");
        return 1;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(message, messageSize, "not a readable PNG");
        return 1;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Interlaced rows arrive in several passes and are not complete one after another, which the
    // reducer needs.
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 2;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Comes after the conversions to 8-bit RGBA, so that the row size asked for below includes
    // them.
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    reducer.reset(int(w), int(h), factor);
    row.resize(std::max<size_t>(png_get_rowbytes(png, info), size_t(w) * 4));
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        reducer.addRow(row.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

}  // namespace

bool readReducedPicture(const std::string& path, int factor, Image& image, std::string& error) {
    PictureInfo info;
    if (!probePicture(path, info, error)) return false;
    if (factor <= 1) return readPicture(path, image, error);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = path + ": cannot open it";
        return false;
    }
    unsigned char magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof(magic), file.get());
    // The decoders read from the start, signature included.
    std::rewind(file.get());
    RowReducer reducer;
    std::vector<uint8_t> row;
    char message[JMSG_LENGTH_MAX + 64] = {};
    if (got >= 8 && png_sig_cmp(magic, 0, 8) == 0) {
        const int rc = decodePngReduced(file.get(), factor, reducer, row, message, sizeof(message));
        if (rc == 2)
            return checkPictureWork(info.width, info.height, info.width, info.height, error) &&
                   readPicture(path, image, error);
        if (rc != 0) {
            error = path + ": " + message;
            return false;
        }
    } else if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        if (!decodeJpegReduced(file.get(), factor, reducer, row, message, sizeof(message))) {
            error = path + ": " + message;
            return false;
        }
    } else {
        return readPicture(path, image, error);  // its own message for what it is not
    }
    // Turning comes last and handles only the small picture. The factor is the same both ways, so
    // swapped sides do not matter.
    image = info.orientation != 1 ? orientImage(reducer.result(), info.orientation) : std::move(reducer.result());
    return true;
}

}  // namespace renderer::live
