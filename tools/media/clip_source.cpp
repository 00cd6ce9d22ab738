/*
 * Opens an input with libavformat, picks its best video stream, sets up a decoder and gathers the
 * facts about the picture, then hands out pictures one at a time. open() has to succeed before
 * next() is called, as next() uses the decoder and stream index it sets. next() asks the decoder
 * first and reads another packet only when the decoder wants more. On the way it counts packets
 * sent, pictures received and failures, and lostFrames() turns those counts into a loss once
 * reading has stopped.
 */
#include "media/clip_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "media/av_errors.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace media {
namespace {

struct DictionaryFree {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

// A WebM stream with alpha says so in a tag; FFmpeg's native decoders
// would drop it.
const AVCodec* chooseDecoder(const AVStream* stream, bool& alpha) {
    // Alpha is reported here only when the libvpx decoder for it is found. A tagged stream of
    // another codec, or a build without libvpx, falls back to the default decoder with alpha
    // false; open() may still set it from the pixel format.
    const AVDictionaryEntry* mode = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
    alpha = mode && std::strcmp(mode->value, "1") == 0;
    if (alpha) {
        const char* name = stream->codecpar->codec_id == AV_CODEC_ID_VP9   ? "libvpx-vp9"
                           : stream->codecpar->codec_id == AV_CODEC_ID_VP8 ? "libvpx"
                                                                           : nullptr;
        if (const AVCodec* c = name ? avcodec_find_decoder_by_name(name) : nullptr) return c;
        alpha = false;
    }
    return avcodec_find_decoder(stream->codecpar->codec_id);
}

// Matroska keeps each stream's length as a tag, "00:00:04.000000000".
double taggedDuration(const AVStream* stream) {
    const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "DURATION", nullptr, 0);
    int hours = 0, minutes = 0;
    double seconds = 0.0;
    // All three parts have to parse, else 0 stands for unknown: "01:02:03.5" gives 3600 + 120 +
    // 3.5 = 3723.5 seconds.
    if (!tag || std::sscanf(tag->value, "%d:%d:%lf", &hours, &minutes, &seconds) != 3) return 0.0;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// libavformat polls this during blocking calls and gives up on a non-zero answer. It keeps the
// bare pointer, so the flag has to outlive the opened input.
int stopAsked(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

bool formatHasAlpha(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
}

}  // namespace

bool ClipSource::open(const SourceRequest& request, std::string& error) {
    userPath = request.userPath;
    // Cameras and screens are libavdevice's formats.
    static std::once_flag devices;
    std::call_once(devices, [] { avdevice_register_all(); });
    const AVInputFormat* format = nullptr;
    if (!request.format.empty() && !(format = av_find_input_format(request.format.c_str()))) {
        error = userPath + ": this FFmpeg has no \"" + request.format + "\" input";
        return false;
    }
    AVDictionary* options = nullptr;
    for (const auto& option : request.options) av_dict_set(&options, option.first.c_str(), option.second.c_str(), 0);
    std::unique_ptr<AVDictionary, DictionaryFree> optionsOwner(options);
    AVFormatContext* opened = avformat_alloc_context();
    if (request.stop) opened->interrupt_callback = AVIOInterruptCB{stopAsked, const_cast<std::atomic<bool>*>(request.stop)};
    // The call frees the dictionary it is given and leaves one with the unused options in its
    // place, so the owner lets go of the stale pointer without freeing it and takes the new one.
    // On failure the call also frees the context, which is why input takes it only after the
    // check.
    int rc = avformat_open_input(&opened, request.url.c_str(), format, &options);
    optionsOwner.release();
    optionsOwner.reset(options);
    if (rc < 0) {
        error = avFailure(userPath, "cannot be read as a clip or picture", rc);
        return false;
    }
    input.reset(opened);
    rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) {
        error = avFailure(userPath, "cannot be read as a clip or picture", rc);
        return false;
    }
    videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) {
        error = userPath + ": holds no picture";
        return false;
    }
    AVStream* stream = input->streams[videoIndex];
    const AVCodecParameters* par = stream->codecpar;
    const AVCodec* codec = chooseDecoder(stream, facts.alpha);
    if (!codec) {
        error = userPath + ": its picture's codec (" + avcodec_get_name(par->codec_id) + ") cannot be decoded here";
        return false;
    }
    decoder.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), par);
    decoder->pkt_timebase = stream->time_base;
    // Frame threads only: the same pictures in the same order, whatever
    // the machine.
    decoder->thread_count = 0;
    decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    rc = avcodec_open2(decoder.get(), codec, nullptr);
    if (rc < 0) {
        error = avFailure(userPath, "its picture cannot be decoded", rc);
        return false;
    }
    decoderUsed = codec->name;

    facts.width = par->width;
    facts.height = par->height;
    facts.format = AVPixelFormat(par->format);
    // Either sign of alpha counts: the decoder chosen for a tagged stream, whose stored format may
    // show none, or a pixel format with alpha of its own.
    facts.alpha = facts.alpha || formatHasAlpha(facts.format);
    facts.timeBase = stream->time_base;
    facts.frameRate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    facts.baseRate = stream->r_frame_rate;
    facts.aspect = av_guess_sample_aspect_ratio(input.get(), stream, nullptr);
    facts.colour = {par->color_space, par->color_range, par->color_primaries, par->color_trc};
    facts.interlaced = par->field_order != AV_FIELD_UNKNOWN && par->field_order != AV_FIELD_PROGRESSIVE;
    size_t size = 0;
    if (const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        matrix && size >= 9 * sizeof(int32_t)) {
        // The matrix turns counter-clockwise; players turn by the nearest quarter.
        const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        // Negated to turn clockwise, then brought into 0 to 3 quarters, since % keeps the sign: an
        // angle of 90 gives -1, then -1 + 4 = 3, so 270; an angle of -90 gives 1, so 90. A matrix
        // without a usable rotation yields NaN and leaves 0.
        if (!std::isnan(angle)) facts.rotation = ((int(std::lround(-angle / 90.0)) % 4 + 4) % 4) * 90;
    }
    facts.startTime = stream->start_time;
    if (stream->duration > 0)
        facts.duration = double(stream->duration) * av_q2d(stream->time_base);
    else if (const double tagged = taggedDuration(stream); tagged > 0)
        facts.duration = tagged;  // Matroska's own length of this stream, not the longest one's
    else if (input->duration > 0)
        facts.duration = double(input->duration) / AV_TIME_BASE;
    facts.frames = stream->nb_frames > 0 ? long(stream->nb_frames) : 0;
    if (facts.width <= 0 || facts.height <= 0) {
        error = userPath + ": holds no picture with a size";
        return false;
    }
    return true;
}

ClipSource::Read ClipSource::next(AVFrame* frame, std::vector<PacketPtr>& others, std::string& error) {
    for (;;) {
        const int got = avcodec_receive_frame(decoder.get(), frame);
        if (got == 0) {
            ++picturesOut;
            return Read::Picture;
        }
        if (got == AVERROR_EOF) {
            // Set only here, when the decoder has given back all it held; lostFrames() compares
            // packets with pictures only then, since earlier some may still be inside the decoder.
            ended = true;
            return Read::End;
        }
        if (got != AVERROR(EAGAIN)) {
            // A damaged picture: counted, and the decoder goes on.
            ++refused;
            if (draining) return Read::End;
            continue;
        }
        if (draining) return Read::End;
        const int rc = av_read_frame(input.get(), packet.get());
        // Some demuxers report the end as another error, so a context already at its end counts
        // too; pb is null for formats that do their own reading. The null packet tells the decoder
        // to give out what it still holds, and the loop then collects it.
        if (rc == AVERROR_EOF || (rc < 0 && input->pb && avio_feof(input->pb))) {
            draining = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (rc < 0) {
            if (packetsSent > 0) {
                readFailed = true;
                // Damage past the start: the rest of the clip is lost, the
                // rest of the job goes on with what came. The decoder may
                // still hold every picture sent so far (a frame-threaded
                // decoder gives none back before it has one packet per
                // thread), so the test is what was sent, not what came out.
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            error = avFailure(userPath, "cannot be read", rc);
            return Read::Failed;
        }
        if (packet->stream_index != videoIndex) {
            // Streams marked AVDISCARD_ALL, which a caller can do through container(), are
            // dropped. For the others the move leaves packet blank, ready to be read into again.
            if (input->streams[packet->stream_index]->discard != AVDISCARD_ALL) {
                PacketPtr kept = newPacket();
                av_packet_move_ref(kept.get(), packet.get());
                others.push_back(std::move(kept));
            }
            av_packet_unref(packet.get());
            continue;
        }
        ++packetsSent;
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) ++refused;
    }
}

long ClipSource::lostFrames() const {
    const long missing = ended ? packetsSent - picturesOut : 0;
    // The larger, not the sum, because one bad packet can be in both: 100 sent, 97 pictures and 2
    // refused give 3 lost.
    long lost = std::max(missing, refused);
    if ((ended || draining) && (lost > 0 || readFailed)) {
        // A clip cut short says so only in what it promised.
        const long promised = facts.frames > 0 ? facts.frames
                              : facts.duration > 0 && facts.frameRate.num > 0
                                  ? long(std::lround(facts.duration * av_q2d(facts.frameRate)))
                                  : 0;
        // With 120 frames promised and 97 delivered, the loss grows from 3 to 23. Where nothing
        // was promised the difference is not positive and the earlier figure stays.
        lost = std::max(lost, promised - picturesOut);
    }
    return lost;
}

}  // namespace media
