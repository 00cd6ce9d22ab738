/*
 * Reads PNG and JPEG files into straight RGBA images and writes images as PNG. probePicture and
 * readPicture both go through loadPicture, which picks the decoder from the first bytes and
 * returns the pixels or size as stored, plus the orientation; the two callers then apply the
 * orientation. JPEG errors travel by longjmp inside decodeJpeg and leave it as a plain false with
 * a message, while PNG uses libpng's simplified API, which reports by return value.
 */
#include "lumivex_render/image_io.h"

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "lumivex_render/orientation.h"

namespace renderer {
namespace {

// libjpeg reports fatal errors through a callback that must not return:
// it jumps back to decodeJpeg with the library's message.
struct JpegError {
    // Must stay the first member: libjpeg only knows this part, and onJpegError casts its address
    // back to the whole JpegError.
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
    // Levels of 0 and above are trace messages and are dropped, so nothing is printed.
    if (level < 0) onJpegError(info);
}

// The orientation from the header's APP1 Exif segment, saved while the
// header was read.
int jpegOrientation(const jpeg_decompress_struct& info) {
    // A file may hold several APP1 segments, for example XMP beside Exif, so a result of 1 does
    // not end the search.
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1) {
            const int o = exifOrientation(m->data, m->data_length);
            if (o != 1) return o;
        }
    return 1;
}

// Plain C-style on purpose: longjmp must not skip C++ destructors, so the
// pixels go into a buffer the caller owns and was sized before the jump.
// With headerOnly, only the size and orientation are read.
bool decodeJpeg(std::FILE* file, bool headerOnly, Image* image, int* orientation, char* message,
                size_t messageSize) {
    jpeg_decompress_struct info;
    JpegError error;
    // The standard handlers are filled in first, then two are replaced. The error manager has to
    // be in place before jpeg_create_decompress, which may already report through it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.emit_message = onJpegMessage;
    error.message[0] = '\0';
    // Returns 0 when set up and 1 when onJpegError jumps back, so this block is the shared exit
    // for errors in the libjpeg calls below.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, messageSize, "%s", error.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    // Has to come before the header is read, or libjpeg discards the segments jpegOrientation
    // looks for. 0xFFFF covers the longest segment a JPEG can hold.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    *orientation = jpegOrientation(info);
    if (headerOnly) {
        image->width = int(info.image_width);
        image->height = int(info.image_height);
        jpeg_destroy_decompress(&info);
        return true;
    }
    // Set after jpeg_read_header, which chooses defaults, and before decompression starts. This
    // libjpeg-turbo format writes four bytes per pixel with alpha 255, matching Image.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    image->width = int(info.output_width);
    image->height = int(info.output_height);
    image->rgba.resize(size_t(info.output_width) * info.output_height * 4);
    // jpeg_read_scanlines advances output_scanline itself, which both moves the row address and
    // ends the loop.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &image->rgba[size_t(info.output_scanline) * info.output_width * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Opens a PNG file and reads its header into `png`.
bool beginPngRead(const std::string& path, png_image& png, std::string& error) {
    // libpng's simplified API requires a zeroed struct with the version set before the first call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str())) return true;
    error = path + ": not a readable PNG picture (" + png.message + ")";
    return false;
}

bool readPng(const std::string& path, Image& image, std::string& error) {
    png_image png;
    if (!beginPngRead(path, png, error)) return false;
    // Chosen between reading the header and the pixels, this makes libpng convert palette, grey or
    // 16-bit files to 8-bit RGBA. The row stride of 0 below means tightly packed rows, as Image
    // stores them.
    png.format = PNG_FORMAT_RGBA;
    image = Image(int(png.width), int(png.height));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        error = path + ": damaged PNG picture (" + png.message + ")";
        png_image_free(&png);
        image = Image();
        return false;
    }
    return true;
}

enum class PictureKind { Png, Jpeg, Other };

// Rewinds after looking, because decodeJpeg reads from the same handle and needs the first byte.
// The length checks keep a very short file from matching on the zero fill.
PictureKind pictureKind(std::FILE* file) {
    unsigned char magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof(magic), file);
    std::rewind(file);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (got == 8 && std::memcmp(magic, kPng, 8) == 0) return PictureKind::Png;
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return PictureKind::Jpeg;
    return PictureKind::Other;
}

// Reads the header (headerOnly) or the whole picture as stored.
bool loadPicture(const std::string& path, bool headerOnly, Image& image, int& orientation, std::string& error) {
    // Stays 1 for PNG files; only decodeJpeg changes it.
    orientation = 1;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    const PictureKind kind = pictureKind(file);
    if (kind == PictureKind::Png) {
        // libpng opens the file again by its path, so this handle is no longer needed.
        std::fclose(file);
        if (!headerOnly) return readPng(path, image, error);
        png_image png;
        if (!beginPngRead(path, png, error)) return false;
        image.width = int(png.width);
        image.height = int(png.height);
        // The header-only path never calls png_image_finish_read, which would otherwise release
        // libpng's state.
        png_image_free(&png);
        return true;
    }
    if (kind == PictureKind::Jpeg) {
        char message[JMSG_LENGTH_MAX + 1] = {};
        const bool ok = decodeJpeg(file, headerOnly, &image, &orientation, message, sizeof(message));
        std::fclose(file);
        if (!ok) {
            // Drops rows decoded before the error, so a failed read leaves an empty image.
            image = Image();
            error = path + ": damaged JPEG picture (" + message + ")";
        }
        return ok;
    }
    std::fclose(file);
    error = path + ": not a PNG or JPEG picture";
    return false;
}

}  // namespace

bool probePicture(const std::string& path, PictureInfo& info, std::string& error) {
    Image header;
    info = PictureInfo();
    if (!loadPicture(path, true, header, info.orientation, error)) return false;
    // A stored 4000 x 3000 picture whose orientation swaps the sides is reported as 3000 x 4000,
    // the size readPicture will deliver.
    info.width = swapsSides(info.orientation) ? header.height : header.width;
    info.height = swapsSides(info.orientation) ? header.width : header.height;
    return true;
}

bool readPicture(const std::string& path, Image& image, std::string& error) {
    int orientation = 1;
    if (!loadPicture(path, false, image, orientation, error)) return false;
    if (orientation != 1) image = orientImage(image, orientation);
    return true;
}

bool writePng(const std::string& path, const Image& image, std::string& error) {
    if (image.empty()) {
        error = path + ": nothing to write";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    const void* pixels = image.rgba.data();
    std::vector<uint8_t> rgb;
    // Dropping alpha loses nothing when every value is 255. The copy takes three of every four
    // bytes into a buffer that must outlive the write below.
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
        error = path + ": cannot write (" + std::strerror(errno) + ")";
        return false;
    }
    const bool encoded = png_image_write_to_stdio(&png, file, 0, pixels, 0, nullptr) != 0;
    // Buffered data may reach the disk only on closing, so a full disk can show up here after
    // encoding succeeded.
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed) {
        error = path + ": cannot write (" + (encoded ? std::string(std::strerror(errno)) : std::string(png.message)) + ")";
        png_image_free(&png);
        // Removes the partial file so that it cannot be taken for a finished picture.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace renderer
