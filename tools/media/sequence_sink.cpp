/*
 * Encodes RGBA pictures into separate image files. open() picks the encoder from the pattern's
 * suffix and sets up a filter chain that converts RGBA to the encoder's pixel format. It must
 * succeed before writePicture(), which takes each picture through that chain and the encoder, then
 * writes the resulting packet to a pending file that is committed last.
 */
#include "media/sequence_sink.h"

#include <unistd.h>

#include <cerrno>

#include "media/av_errors.h"
#include "media/output_formats.h"
#include "media/pending_file.h"
#include "media/picture_filters.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {
namespace {

const AVCodec* pictureEncoder(const std::string& name) {
    const AVOutputFormat* images = av_guess_format("image2", nullptr, nullptr);
    const AVCodecID id = av_guess_codec(images, nullptr, name.c_str(), nullptr, AVMEDIA_TYPE_VIDEO);
    // One still WebP per file, not an animation.
    if (id == AV_CODEC_ID_WEBP) return avcodec_find_encoder_by_name("libwebp");
    return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

// write() may take only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated, and a write of 0 bytes counts as failure rather than looping
// forever.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

bool SequenceSink::open(const std::string& pattern, int width, int height, const ColourDescription& colour, bool alpha,
                        int quality, std::string& error) {
    userPattern = pattern;
    if (!parseSequencePattern(pattern, names, error)) return false;
    const AVCodec* codec = pictureEncoder(names.suffix);
    if (!codec || !codec->pix_fmts) {
        error = pattern + ": no picture encoder here writes its extension";
        return false;
    }
    // Passing `alpha` makes the loss of transparency count in the choice of format only when the
    // pictures have any.
    const AVPixelFormat format = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_RGBA, alpha, nullptr);
    encoder.reset(avcodec_alloc_context3(codec));
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = format;
    // The encoder needs a time base to open, but as each picture is its own file this rate paces
    // nothing.
    encoder->time_base = AVRational{1, 25};
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    // Frame threads would delay packets, while writePicture() expects one straight after each
    // frame it sends.
    encoder->thread_count = 1;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    // RGB formats have no matrix to tag. The YUVJ formats are full range by definition, so they
    // are tagged that way whatever the requested range.
    if (d && !(d->flags & AV_PIX_FMT_FLAG_RGB)) {
        encoder->colorspace = colour.matrix;
        encoder->color_range = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ444P ||
                                       format == AV_PIX_FMT_YUVJ422P
                                   ? AVCOL_RANGE_JPEG
                                   : colour.range;
    }
    AVDictionary* options = nullptr;
    for (const auto& o : videoQualityOptions(codec->name, quality)) av_dict_set(&options, o.first.c_str(), o.second.c_str(), 0);
    const int rc = avcodec_open2(encoder.get(), codec, &options);
    // avcodec_open2() leaves options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        error = avFailure(pattern, std::string("the ") + codec->name + " encoder refused the pictures", rc);
        return false;
    }
    VideoShape shape;
    shape.width = width;
    shape.height = height;
    shape.format = AV_PIX_FMT_RGBA;
    ColourDescription tagged = colour;
    // The conversion must use the range the encoder was tagged with, or the stored numbers would
    // disagree with the tag.
    tagged.range = encoder->color_range;
    if (!toEncoder.openVideo(shape, fromRgbaFilters(tagged, format), error)) {
        error = pattern + ": " + error;
        return false;
    }
    return true;
}

bool SequenceSink::writePicture(const AVFrame* rgba, long number, std::string& error) {
    const std::string path = (names.folder.empty() ? "" : names.folder + "/") + sequenceName(names, number);
    // The clone shares the pixels but has its own fields, so setting the time leaves the caller's
    // frame unchanged.
    AVFrame* copy = av_frame_clone(rgba);
    copy->pts = number;
    int rc = toEncoder.push(copy);
    av_frame_free(&copy);
    if (rc >= 0) rc = toEncoder.pull(converted.get());
    if (rc >= 0) {
        // A picture type carried over from the source could force the encoder's choice, so it is
        // cleared.
        converted->pict_type = AV_PICTURE_TYPE_NONE;
        rc = avcodec_send_frame(encoder.get(), converted.get());
        av_frame_unref(converted.get());
    }
    if (rc >= 0) rc = avcodec_receive_packet(encoder.get(), packet.get());
    if (rc < 0) {
        error = avFailure(path, "could not be encoded", rc);
        return false;
    }
    // The steps stop at the first failure, so commit() runs only once all bytes are written. The
    // comma expression stores the write error and yields false.
    PendingFile pending;
    const bool done = pending.create(path, error) && (writeAll(pending.descriptor(), packet->data, size_t(packet->size)) ||
                                                      (error = writeFailure(path, errno), false)) &&
                      pending.commit(error);
    av_packet_unref(packet.get());
    return done;
}

}  // namespace media
