#include "media/image_io.h"

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "media/ffmpeg_picture.h"
#include "media/orientation.h"
#include "media/pending_file.h"
#include "media/size_limits.h"

namespace media {
namespace {

// libjpeg reports fatal errors through a callback that must not return:
// it jumps back to decodeJpeg with the library's message.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr info) {
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

// Level -1 is a warning: libjpeg found damaged or missing data and carries
// on with grey. A picture that is not what the file meant is an error here.
void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0) onJpegError(info);
}

// The orientation from the header's APP1 Exif segment, saved while the
// header was read.
int jpegOrientation(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1) {
            const int o = exifOrientation(m->data, m->data_length);
            if (o != 1) return o;
        }
    return 1;
}

// CMYK to RGB the way print software shows it on screen, without a colour
// profile: each ink takes its share of the light away. Adobe's programs
// write the inks inverted (0 = full ink), which their APP14 marker says.
void cmykToRgba(uint8_t* pixels, size_t bytes, bool inverted) {
    for (size_t i = 0; i < bytes; i += 4) {
        int c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pixels[i] = uint8_t((c * k + 127) / 255);
        pixels[i + 1] = uint8_t((m * k + 127) / 255);
        pixels[i + 2] = uint8_t((y * k + 127) / 255);
        pixels[i + 3] = 255;
    }
}

// Where the decoders put rows of 8-bit straight RGBA, top row first as
// stored: the whole picture, or a reducer that keeps a few rows. A sink is
// made by the caller before the decoder's setjmp, so a jump out of the
// library skips none of its destructors.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The decoded size, before the first row; `scaled` is how much the
    // decoder has already shrunk the stored picture (1, 2, 4 or 8).
    virtual void begin(int width, int height, int scaled) = 0;
    // Where row y goes (width x 4 bytes), then handed back by rowDone.
    virtual uint8_t* row(int y) = 0;
    virtual void rowDone(int y) = 0;
    // Whether rows stay where row() put them, so that an interlaced PNG
    // can fill them over several passes.
    virtual bool keepsRows() const = 0;
};

class WholePicture : public RowSink {
public:
    explicit WholePicture(Image& image) : image(image) {}
    void begin(int width, int height, int) override {
        image.width = width;
        image.height = height;
        image.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    }
    uint8_t* row(int y) override { return image.pixel(0, y); }
    void rowDone(int) override {}
    bool keepsRows() const override { return true; }

private:
    Image& image;
};

class ReducedPicture : public RowSink {
public:
    explicit ReducedPicture(int factor) : factor(factor) {}
    void begin(int width, int height, int scaled) override {
        reducer.reset(width, height, factor / scaled);
        buffer.assign(size_t(width) * 4, 0);
    }
    uint8_t* row(int) override { return buffer.data(); }
    void rowDone(int) override { reducer.addRow(buffer.data()); }
    bool keepsRows() const override { return false; }
    Image& result() { return reducer.result(); }

private:
    int factor;
    RowReducer reducer;
    std::vector<uint8_t> buffer;
};

// Plain C-style on purpose: longjmp must not skip C++ destructors, so
// everything with one lives in the caller. Without a sink, only the size
// and orientation are read. `scale` (1, 2, 4 or 8) lets libjpeg shrink the
// picture while decoding, which costs far less than decoding it whole.
bool decodeJpeg(std::FILE* file, RowSink* sink, int scale, int* width, int* height, int* orientation, char* message,
                size_t messageSize) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.emit_message = onJpegMessage;
    error.message[0] = '\0';
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, messageSize, "%s", error.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    *orientation = jpegOrientation(info);
    *width = int(info.image_width);
    *height = int(info.image_height);
    if (!sink) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    // libjpeg turns CMYK and YCCK only into CMYK, four bytes a pixel like
    // RGBA: converted row by row, in place.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    info.scale_num = 1;
    info.scale_denom = unsigned(scale);
    jpeg_start_decompress(&info);
    sink->begin(int(info.output_width), int(info.output_height), scale);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW row = sink->row(y);
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) cmykToRgba(row, size_t(info.output_width) * 4, info.saw_Adobe_marker != 0);
        sink->rowDone(y);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// libpng reports errors through a callback that must not return: it jumps
// back to decodePng with the library's message. Warnings are ignored.
struct PngError {
    std::jmp_buf jump;
    char message[256];
};

void onPngError(png_structp png, png_const_charp text) {
    PngError* e = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof(e->message), "%s", text ? text : "unknown error");
    std::longjmp(e->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Every PNG comes out as 8-bit sRGB RGBA, whatever its depth: 16-bit
// samples are scaled, not read as linear light, so a 16-bit picture looks
// like its 8-bit twin. A gAMA chunk (or sRGB) says how the samples are
// encoded, and is honoured; a file without one is taken as sRGB. Plain
// C-style for the same reason as decodeJpeg. An interlaced picture comes in
// several passes over every row: a sink that does not keep its rows gets
// none, and *interlaced says so.
bool decodePng(std::FILE* file, RowSink* sink, int* width, int* height, bool* interlaced, char* message,
               size_t messageSize) {
    PngError error;
    error.message[0] = '\0';
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(message, messageSize, "out of memory");
        return false;
    }
    if (setjmp(error.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(message, messageSize, "%s", error.message);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    *width = int(png_get_image_width(png, info));
    *height = int(png_get_image_height(png, info));
    *interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    if (!sink || (*interlaced && !sink->keepsRows())) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    png_set_expand(png);  // palette, low-depth grey and tRNS to 8-bit RGB(A)
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gamma(png, PNG_DEFAULT_sRGB, PNG_DEFAULT_sRGB);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(*width) * 4) png_error(png, "unexpected row layout");
    sink->begin(*width, *height, 1);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < *height; ++y) {
            png_read_row(png, sink->row(y), nullptr);
            if (pass + 1 == passes) sink->rowDone(y);
        }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

enum class PictureKind { Png, Jpeg, Other };

PictureKind pictureKind(std::FILE* file) {
    unsigned char magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof(magic), file);
    std::rewind(file);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (got == 8 && std::memcmp(magic, kPng, 8) == 0) return PictureKind::Png;
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return PictureKind::Jpeg;
    return PictureKind::Other;
}

// What loadPicture did with a file.
enum class Loaded { Read, Failed, Interlaced };

// Reads a PNG or JPEG's header (no sink) or its rows into `sink`; of any
// other picture only the size, through ffprobe, when there is no sink.
// An interlaced PNG and a sink that keeps no rows: Interlaced, nothing read.
Loaded loadPicture(const std::string& path, RowSink* sink, int scale, PictureKind& kind, int& width, int& height,
                   int& orientation, std::string& error) {
    orientation = 1;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot open (" + std::strerror(errno) + ")";
        return Loaded::Failed;
    }
    kind = pictureKind(file);
    if (kind == PictureKind::Png) {
        char message[256] = {};
        bool interlaced = false;
        const bool ok = decodePng(file, sink, &width, &height, &interlaced, message, sizeof(message));
        std::fclose(file);
        if (!ok) {
            error = path + ": damaged PNG picture (" + message + ")";
            return Loaded::Failed;
        }
        return sink && interlaced && !sink->keepsRows() ? Loaded::Interlaced : Loaded::Read;
    }
    if (kind == PictureKind::Jpeg) {
        char message[JMSG_LENGTH_MAX + 1] = {};
        const bool ok = decodeJpeg(file, sink, scale, &width, &height, &orientation, message, sizeof(message));
        std::fclose(file);
        if (!ok) {
            error = path + ": damaged JPEG picture (" + message + ")";
            return Loaded::Failed;
        }
        return Loaded::Read;
    }
    std::fclose(file);
    if (sink) return Loaded::Read;  // the caller has ffmpeg read it
    return probeFfmpegPicture(path, width, height, error) ? Loaded::Read : Loaded::Failed;
}

// The picture as stored, whatever its kind.
bool readStoredPicture(const std::string& path, Image& image, int& orientation, std::string& error) {
    WholePicture whole(image);
    PictureKind kind = PictureKind::Other;
    int width = 0, height = 0;
    if (loadPicture(path, &whole, 1, kind, width, height, orientation, error) != Loaded::Read) {
        image = Image();
        return false;
    }
    return kind != PictureKind::Other || readFfmpegPicture(path, image, error);
}

}  // namespace

bool probePicture(const std::string& path, PictureInfo& info, std::string& error) {
    info = PictureInfo();
    PictureKind kind = PictureKind::Other;
    int width = 0, height = 0;
    if (loadPicture(path, nullptr, 1, kind, width, height, info.orientation, error) != Loaded::Read) return false;
    info.width = swapsSides(info.orientation) ? height : width;
    info.height = swapsSides(info.orientation) ? width : height;
    return true;
}

bool readPicture(const std::string& path, Image& image, std::string& error) {
    int orientation = 1;
    if (!readStoredPicture(path, image, orientation, error)) return false;
    if (orientation != 1) image = orientImage(image, orientation);
    return true;
}

bool readReducedPicture(const std::string& path, int factor, Image& image, std::string& error) {
    if (factor <= 1) return readPicture(path, image, error);
    // The decoder's own scaling does the first 1/2, 1/4 or 1/8 of a JPEG.
    int scale = 1;
    while (scale < 8 && factor % (scale * 2) == 0) scale *= 2;
    PictureKind kind = PictureKind::Other;
    int width = 0, height = 0, orientation = 1;
    ReducedPicture reduced(factor);
    const Loaded loaded = loadPicture(path, &reduced, scale, kind, width, height, orientation, error);
    if (loaded == Loaded::Failed) return false;
    if (loaded == Loaded::Read && kind != PictureKind::Other) {
        image = std::move(reduced.result());
    } else {
        // Read whole, then reduced: an interlaced PNG only when it fits the
        // memory budget (its passes need every row at once).
        Image whole;
        if (loaded == Loaded::Interlaced && !checkPictureWork(width, height, width, height, error)) return false;
        if (!readStoredPicture(path, whole, orientation, error)) return false;
        RowReducer reducer;
        reducer.reset(whole.width, whole.height, factor);
        for (int y = 0; y < whole.height; ++y) reducer.addRow(whole.pixel(0, y));
        image = std::move(reducer.result());
    }
    if (orientation != 1) image = orientImage(image, orientation);
    return true;
}

bool writePng(const std::string& path, const Image& image, std::string& error, const std::string& shownName) {
    const std::string& name = shownName.empty() ? path : shownName;
    if (image.empty()) {
        error = name + ": nothing to write";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    const void* pixels = image.rgba.data();
    std::vector<uint8_t> rgb;
    if (isOpaque(image)) {
        png.format = PNG_FORMAT_RGB;
        rgb.resize(size_t(image.width) * image.height * 3);
        for (size_t i = 0, j = 0; i < image.rgba.size(); i += 4, j += 3) std::memcpy(&rgb[j], &image.rgba[i], 3);
        pixels = rgb.data();
    } else {
        png.format = PNG_FORMAT_RGBA;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = writeFailure(name, errno);
        return false;
    }
    errno = 0;
    const bool encoded = png_image_write_to_stdio(&png, file, 0, pixels, 0, nullptr) != 0;
    int why = errno;
    const bool closed = std::fclose(file) == 0;
    if (closed == false && why == 0) why = errno;
    if (!encoded || !closed) {
        error = why != 0 || encoded ? writeFailure(name, why) : name + ": cannot write (" + png.message + ")";
        png_image_free(&png);
        if (shownName.empty()) std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace media
