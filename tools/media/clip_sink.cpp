/*
 * Encodes RGBA pictures into one output container and carries a source clip's other streams along,
 * by copying packets, re-encoding sound or converting text subtitles. open() must succeed first:
 * it builds the encoders, streams, time origin and chapters, then writes the header. After that
 * pictures go through a filter chain into the video encoder, while the other packets wait in a
 * queue until the pictures reach their time. Both paths subtract the same origin from their times
 * and end in mux(). finish() comes last: it drains pictures, waiting packets and sound encoders in
 * that order, then writes the trailer. One scratch packet serves every encoder, which works
 * because mux() leaves it empty.
 */
#include "media/clip_sink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/av_errors.h"
#include "media/picture_filters.h"
#include "media/progress.h"
#include "media/stream_choices.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace media {
namespace {

// Encoders that make the same bytes from the same job need a fixed thread
// count, not one that follows the machine's cores.
constexpr int kEncoderThreads = 4;

// Tags a render must not carry over: the old encoder's name, a duration the
// output no longer has, an alpha flag the muxer sets itself.
bool staleTag(const char* key) {
    static const char* const stale[] = {"encoder", "duration", "alpha_mode", "_statistics_writing_app",
                                        "_statistics_writing_date_utc", "_statistics_tags", "number_of_frames",
                                        "number_of_bytes", "bps"};
    // The comparison ignores case, so a key written ENCODER is dropped just like encoder.
    for (const char* s : stale)
        if (av_strcasecmp(key, s) == 0) return true;
    return false;
}

// Adds to whatever `to` already holds: an entry with the same key is replaced, the others stay. A
// null `from` copies nothing.
void copyTags(AVDictionary** to, const AVDictionary* from) {
    const AVDictionaryEntry* e = nullptr;
    // Passing the previous entry back in makes the search go on after it, which is how the loop
    // walks the dictionary.
    while ((e = av_dict_get(from, "", e, AV_DICT_IGNORE_SUFFIX)))
        if (!staleTag(e->key)) av_dict_set(to, e->key, e->value, 0);
}

// MP4 and QuickTime have no stream titles: players show the handler's name
// in their place.
void titleAsHandler(AVDictionary** tags, const AVOutputFormat* format) {
    // Runs after the source's tags were copied, since it reads the copied title and replaces a
    // copied handler_name with it.
    const std::string muxer = format->name;
    if (muxer != "mp4" && muxer != "mov") return;
    if (const AVDictionaryEntry* title = av_dict_get(*tags, "title", nullptr, 0))
        av_dict_set(tags, "handler_name", title->value, 0);
}

// How far apart two starts may be and still count as the same: less than
// half a frame of 25 fps.
constexpr double kStartTolerance = 0.02;

// An unknown start counts as 0. A start_time of 24000 in a time base of 1/48000 gives 0.5.
double startSeconds(const AVStream* stream) {
    return stream->start_time == AV_NOPTS_VALUE ? 0.0 : double(stream->start_time) * av_q2d(stream->time_base);
}

// Two decimals, for messages: 0.021 becomes "0.02 s".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f s", seconds);
    return text;
}

// Picks the pixel format the filter chain has to deliver. `alpha` matters for libvpx-vp9 and for
// encoders not named here; prores_ks and ffv1 get a format with an alpha plane either way. The
// result must be a format the encoder accepts, or avcodec_open2 refuses the picture.
AVPixelFormat encoderFormat(const AVCodec* codec, bool alpha) {
    const std::string name = codec->name;
    if (name == "libx264" || name == "mpeg4") return AV_PIX_FMT_YUV420P;
    if (name == "libvpx-vp9") return alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    if (name == "prores_ks") return AV_PIX_FMT_YUVA444P10LE;
    if (name == "ffv1") return AV_PIX_FMT_YUVA420P;
    if (name == "gif") return AV_PIX_FMT_PAL8;
    // For other encoders the library picks, from the encoder's own list, the format that loses
    // least coming from RGBA.
    return codec->pix_fmts ? avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_RGBA, alpha, nullptr)
                           : AV_PIX_FMT_YUV420P;
}

// The text is used both in notes and as a value in the resampler's filter string, so it has to
// stay in the library's own notation.
std::string layoutName(const AVChannelLayout& layout) {
    char text[128] = {};
    av_channel_layout_describe(&layout, text, sizeof(text));
    return text;
}

}  // namespace

// One of the source's other streams on its way into the output.
struct ClipSink::Passage {
    // The stream's number in the output. The source's number is the passage's place in `passages`,
    // and the two differ as soon as a stream is left out.
    int outIndex = -1;
    AVRational inTimeBase{1, 1};
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    // When true, packets pass through undecoded and the codecs, filter chain and frames below stay
    // unused.
    bool copy = true;
    CodecContext decoder, encoder;
    // Used for sound only; subtitles go straight from decoder to encoder.
    FilterChain resample;
    FramePtr decoded = newFrame(), ready = newFrame();
    // The time the next encoded sound frame may start at the earliest; it grows by each frame's
    // sample count.
    int64_t nextPts = 0;  // in the encoder's time base, for sound without times
};

// These frames and the packet are allocated once and reused for the whole clip; each use has to
// leave them unreferenced for the next.
ClipSink::ClipSink() : held(newFrame()), converted(newFrame()), packet(newPacket()) {}

// Defined here, where Passage is a complete type, because destroying the passages needs its
// definition.
ClipSink::~ClipSink() = default;

// On false, `error` holds a message that starts with the user's path, and the sink must not be
// written to.
bool ClipSink::open(const SinkRequest& r, std::string& error) {
    // The request is kept for the sink's whole life. The source it points to must stay open as
    // long, since stream time bases are still read from it while packets are written.
    request = r;
    AVFormatContext* made = nullptr;
    const int rc = avformat_alloc_output_context2(&made, nullptr, r.format->muxer, nullptr);
    if (rc < 0 || !made) {
        error = avFailure(r.userPath, "this FFmpeg cannot write the format", rc);
        return false;
    }
    // From here on the handle frees the context on every early return.
    output.reset(made);
    if (!io.open(r.fd, r.seekable)) {
        error = r.userPath + ": out of memory";
        return false;
    }
    output->pb = io.context();
    // Bit-exact muxing leaves out library versions and other values that vary between builds or
    // runs. The custom I/O flag tells the library that `pb` belongs to the caller.
    output->flags |= AVFMT_FLAG_BITEXACT | AVFMT_FLAG_CUSTOM_IO;
    if (r.flushEachPacket) output->flush_packets = 1;
    if (r.streamsFrom) copyTags(&output->metadata, r.streamsFrom->container()->metadata);
    // The picture goes first: its stream gets index 0, and a timecode stream handled in
    // addOtherStreams writes its tag into the picture's metadata. The origin needs the finished
    // passages, and the chapters need the origin. All of it has to precede the header, which fixes
    // the streams.
    if (!openVideo(error) || !addOtherStreams(error)) return false;
    chooseOrigin();
    copyChapters();

    // The muxer takes the options it knows and hands back a dictionary with the rest, so it has to
    // be freed whether or not the header was written.
    AVDictionary* options = nullptr;
    for (const auto& o : r.muxerOptions) av_dict_set(&options, o.first.c_str(), o.second.c_str(), 0);
    const int header = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (header < 0) {
        error = avWriteFailure(r.userPath, header);
        return false;
    }
    headerWritten = true;
    return true;
}

// Opens the encoder, makes its output stream, then builds the filter chain that turns RGBA
// pictures into the encoder's format.
bool ClipSink::openVideo(std::string& error) {
    const SinkVideo& v = request.video;
    // Transparency needs both a picture that has it and a format that names a codec for it;
    // otherwise the plain video codec is used and alpha is lost.
    const bool alpha = v.alpha && request.format->alphaCodec[0] != '\0';
    const char* name = alpha ? request.format->alphaCodec : request.format->videoCodec;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        error = request.userPath + ": this FFmpeg has no " + name + " encoder";
        return false;
    }
    encoder.reset(avcodec_alloc_context3(codec));
    const AVPixelFormat format = encoderFormat(codec, alpha);
    encoder->width = v.width;
    encoder->height = v.height;
    encoder->pix_fmt = format;
    // The encoder may count in another unit than the request: with mpeg4, a time base of 1/90000
    // and 30000/1001 fps, it becomes 1001/30000, and without a frame rate 1/1000. encodeVideo
    // therefore rescales every time it passes on.
    encoder->time_base = v.timeBase;
    // MPEG-4 Part 2 counts time in 16 bits.
    if (std::strcmp(codec->name, "mpeg4") == 0 && v.timeBase.den > 65535)
        encoder->time_base = v.frameRate.num > 0 ? av_inv_q(v.frameRate) : AVRational{1, 1000};
    if (v.frameRate.num > 0) encoder->framerate = v.frameRate;
    // An unknown pixel aspect is written as square pixels.
    encoder->sample_aspect_ratio = v.aspect.num > 0 ? v.aspect : AVRational{1, 1};
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    // The matrix and range describe YUV samples. RGB and palette formats have no such conversion,
    // so both fields keep their defaults there.
    const bool rgb = d && (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    if (!rgb) {
        encoder->colorspace = v.colour.matrix;
        encoder->color_range = v.colour.range;
    }
    encoder->color_primaries = v.colour.primaries;
    encoder->color_trc = v.colour.transfer;
    encoder->field_order = AV_FIELD_PROGRESSIVE;
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    encoder->thread_count = kEncoderThreads;
    if (request.keyframeEvery > 0) encoder->gop_size = request.keyframeEvery;
    // Containers with this flag keep the codec's setup data in their header instead of in the
    // packets. The encoder must know before it is opened, because that is when it produces the
    // data.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const auto& o : videoQualityOptions(codec->name, request.quality))
        av_dict_set(&options, o.first.c_str(), o.second.c_str(), 0);
    int rc = avcodec_open2(encoder.get(), codec, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = avFailure(request.userPath, std::string("the ") + codec->name + " encoder refused the picture", rc);
        return false;
    }
    // Made only after the encoder is open, as the parameters copied next include the setup data it
    // has just generated.
    videoOut = avformat_new_stream(output.get(), nullptr);
    avcodec_parameters_from_context(videoOut->codecpar, encoder.get());
    // Only a wish: the muxer may choose another time base when it writes the header. Packets are
    // therefore rescaled to videoOut->time_base at the time of writing, never to a value
    // remembered from here.
    videoOut->time_base = encoder->time_base;
    videoOut->sample_aspect_ratio = encoder->sample_aspect_ratio;
    if (v.frameRate.num > 0) videoOut->avg_frame_rate = v.frameRate;
    videoOut->disposition = AV_DISPOSITION_DEFAULT;
    if (request.streamsFrom) {
        const ClipSource& s = *request.streamsFrom;
        const AVStream* from = s.container()->streams[s.videoStream()];
        copyTags(&videoOut->metadata, from->metadata);
        // Kept as the source had it (default, forced ...); the relit picture is never cover art.
        videoOut->disposition = from->disposition & ~AV_DISPOSITION_ATTACHED_PIC;
    }

    // Describes what writePicture is given: RGBA in the request's own time base, not the
    // encoder's.
    VideoShape shape;
    shape.width = v.width;
    shape.height = v.height;
    shape.format = AV_PIX_FMT_RGBA;
    shape.timeBase = v.timeBase;
    shape.aspect = encoder->sample_aspect_ratio;
    shape.frameRate = v.frameRate;
    // A GIF's palette is made from the whole clip, as it looks best.
    const std::string filters = format == AV_PIX_FMT_PAL8 ? "split[a][b];[a]palettegen[p];[b][p]paletteuse"
                                                          : fromRgbaFilters(v.colour, format);
    if (!toEncoder.openVideo(shape, filters, error)) {
        error = request.userPath + ": " + error;
        return false;
    }
    return true;
}

// Decides for each source stream but the picture whether it is copied, encoded, converted, turned
// into a tag or left out, and notes what the user should know.
bool ClipSink::addOtherStreams(std::string& error) {
    if (!request.streamsFrom) return true;
    const ClipSource& source = *request.streamsFrom;
    AVFormatContext* in = source.container();
    // One slot per source stream, indexed by the source's stream number. A slot left null means
    // the stream is not carried, and writeOther drops its packets.
    passages.resize(in->nb_streams);
    const OutputFormat& format = *request.format;
    bool soundNoted = false;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* stream = in->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (int(i) == source.videoStream()) continue;
        const std::string name = streamName(int(i), stream);
        StreamChoice choice = chooseStreamWay(stream, format, output->oformat, {request.sound});
        if (choice.way == StreamWay::Leave && par->codec_type == AVMEDIA_TYPE_AUDIO) {
            // One line for all the sound of a clip into a format without any.
            if (!soundNoted) noteLines.push_back(source.path() + " has sound, which " + request.userPath + " cannot hold: it has none");
            // The first sound stream writes the note; further ones fall through to LeaveQuietly
            // without a line of their own.
            soundNoted = true;
            choice.way = StreamWay::LeaveQuietly;
        }
        if (choice.way == StreamWay::Leave) noteLines.push_back(name + " left out: " + request.userPath + " " + choice.why);
        if (choice.way == StreamWay::AsTag) {
            // The muxer makes the timecode track again from the picture's tag.
            const AVDictionaryEntry* tc = av_dict_get(stream->metadata, "timecode", nullptr, 0);
            // A timecode the picture already carries wins over the separate stream's.
            if (tc && !av_dict_get(videoOut->metadata, "timecode", nullptr, 0))
                av_dict_set(&videoOut->metadata, "timecode", tc->value, 0);
        }
        if (choice.way == StreamWay::Leave || choice.way == StreamWay::LeaveQuietly || choice.way == StreamWay::AsTag) {
            // Tells the demuxer to drop these packets while reading, so they need not travel
            // through the pipeline.
            stream->discard = AVDISCARD_ALL;
            continue;
        }
        // A container whose streams all start with the file cannot delay
        // copied sound: sound that starts after the picture is encoded, with
        // silence before it.
        const double late = startSeconds(stream) - double(request.pictureStart) / AV_TIME_BASE;
        // With the picture at 0 s, sound starting at 0.50 s is over the 0.02 s tolerance and gets
        // encoded. Sound starting at 0.015 s is still copied and keeps its small delay.
        if (choice.way == StreamWay::Copy && par->codec_type == AVMEDIA_TYPE_AUDIO && !format.streamsKeepTheirStart &&
            late > kStartTolerance) {
            choice.way = StreamWay::EncodeSound;
            noteLines.push_back(name + " starts " + secondsText(late) + " after the picture: encoded as " +
                                format.shownAudio + " with as much silence before it, as " + request.userPath +
                                " starts every stream with the file");
        }
        auto passage = std::make_unique<Passage>();
        // Incoming packets carry times in this unit, and it stays the unit for shifting and for
        // comparing with the picture's time.
        passage->inTimeBase = stream->time_base;
        passage->type = par->codec_type;
        passage->copy = choice.way == StreamWay::Copy;
        AVStream* out = avformat_new_stream(output.get(), nullptr);
        passage->outIndex = out->index;
        copyTags(&out->metadata, stream->metadata);
        // Has to follow copyTags, which brings over the title it reads.
        titleAsHandler(&out->metadata, output->oformat);
        out->disposition = stream->disposition;
        if (passage->copy) {
            avcodec_parameters_copy(out->codecpar, par);
            // The tag is the source container's own code for the codec. Zero lets the output's
            // muxer choose the one that fits it.
            out->codecpar->codec_tag = 0;
            out->time_base = stream->time_base;
        } else if (choice.way == StreamWay::ConvertText) {
            if (!addTextConverter(*passage, stream, out, error)) return false;
        } else if (!addSoundEncoder(*passage, stream, out, name, error)) {
            return false;
        }
        passages[i] = std::move(passage);
    }
    return true;
}

// `what` opens the message, as in "the sound cannot be decoded for it". The codec parameters bring
// the setup data the decoder needs, so they are copied before it is opened.
bool ClipSink::openDecoder(Passage& passage, const AVCodec* codec, const AVStream* stream, const char* what,
                           std::string& error) {
    passage.decoder.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(passage.decoder.get(), stream->codecpar);
    // Lets the decoder make sense of packet times, which are in the source stream's unit.
    passage.decoder->pkt_timebase = stream->time_base;
    const int rc = avcodec_open2(passage.decoder.get(), codec, nullptr);
    if (rc < 0) {
        error = avFailure(request.userPath, std::string(what) + " cannot be decoded for it", rc);
        return false;
    }
    return true;
}

// Builds the chain decoder, resampler, encoder. The encoder's needs are settled first, starting
// from what the decoder gives, and the resampler is then told to bridge the difference.
bool ClipSink::addSoundEncoder(Passage& passage, const AVStream* stream, AVStream* out, const std::string& name,
                               std::string& error) {
    const AVCodecParameters* par = stream->codecpar;
    const AVCodec* decoderCodec = avcodec_find_decoder(par->codec_id);
    const AVCodec* encoderCodec = avcodec_find_encoder_by_name(request.format->audioCodec);
    if (!decoderCodec || !encoderCodec) {
        error = request.userPath + ": " + name + " cannot be re-encoded here (no " +
                (decoderCodec ? request.format->audioCodec : "decoder") + ")";
        return false;
    }
    if (!openDecoder(passage, decoderCodec, stream, "the sound", error)) return false;
    int rc = 0;
    AVCodecContext* dec = passage.decoder.get();
    passage.encoder.reset(avcodec_alloc_context3(encoderCodec));
    AVCodecContext* enc = passage.encoder.get();
    // The encoder's first listed sample format is taken; an encoder without a list gets the
    // decoder's.
    enc->sample_fmt = encoderCodec->sample_fmts ? encoderCodec->sample_fmts[0] : dec->sample_fmt;
    enc->sample_rate = dec->sample_rate;
    // The nearest supported rate wins, the earlier one on a tie; a 0 ends the list. For 44100 Hz
    // and a list of 48000, 24000 and 16000, the distances are 3900, 20100 and 28100, so 48000 is
    // chosen.
    if (const int* rates = encoderCodec->supported_samplerates) {
        int best = rates[0];
        for (const int* r = rates; *r; ++r)
            if (std::abs(*r - dec->sample_rate) < std::abs(best - dec->sample_rate)) best = *r;
        enc->sample_rate = best;
    }
    av_channel_layout_copy(&enc->ch_layout, &dec->ch_layout);
    // A source that states just a channel count gets the usual layout for that count, since the
    // resampler's filter string needs a layout it can name.
    if (enc->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&enc->ch_layout, dec->ch_layout.nb_channels);
    // The list ends with an entry of zero channels. An encoder without a list keeps the source's
    // layout.
    if (const AVChannelLayout* layouts = encoderCodec->ch_layouts) {
        bool kept = false;
        for (const AVChannelLayout* l = layouts; l->nb_channels; ++l)
            if (av_channel_layout_compare(l, &enc->ch_layout) == 0) kept = true;
        if (!kept) {
            // Taken before the layout is overwritten, as the note names both the old and the new
            // one.
            const std::string from = layoutName(enc->ch_layout);
            // One channel becomes mono, more become stereo: 5.1 sound for an encoder that does not
            // list 5.1 ends up as stereo.
            AVChannelLayout folded = AV_CHANNEL_LAYOUT_STEREO;
            if (enc->ch_layout.nb_channels < 2) folded = AV_CHANNEL_LAYOUT_MONO;
            av_channel_layout_uninit(&enc->ch_layout);
            av_channel_layout_copy(&enc->ch_layout, &folded);
            noteLines.push_back(name + ": " + from + " sound folded to " + layoutName(folded) + " for " + request.userPath);
        }
    }
    // One tick per sample, which lets sendOther and finish advance nextPts simply by a frame's
    // sample count.
    enc->time_base = AVRational{1, enc->sample_rate};
    enc->flags |= AV_CODEC_FLAG_BITEXACT;
    if (output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(enc, encoderCodec, nullptr);
    if (rc < 0) {
        error = avFailure(request.userPath, std::string("the ") + encoderCodec->name + " encoder refused the sound", rc);
        return false;
    }
    avcodec_parameters_from_context(out->codecpar, enc);
    out->time_base = enc->time_base;
    // Describes what the decoder puts out, the resampler's input; the encoder's side is in the
    // filter string.
    SoundShape shape;
    shape.sampleRate = dec->sample_rate;
    shape.format = dec->sample_fmt;
    av_channel_layout_copy(&shape.layout, &dec->ch_layout);
    if (shape.layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&shape.layout, dec->ch_layout.nb_channels);
    shape.timeBase = stream->time_base;
    // Where every stream starts with the file, the sound's first sample
    // must be the file's: silence before sound that starts late, the sound
    // before the picture cut.
    const std::string filters = "aresample=" + std::to_string(enc->sample_rate) +
                                (request.format->streamsKeepTheirStart ? "" : ":first_pts=0") +
                                ",aformat=sample_fmts=" + av_get_sample_fmt_name(enc->sample_fmt) +
                                ":channel_layouts=" + layoutName(enc->ch_layout);
    // For 48 kHz planar float stereo in a container whose streams start with the file, the string
    // reads aresample=48000:first_pts=0,aformat=sample_fmts=fltp:channel_layouts=stereo.
    const bool made = passage.resample.openSound(shape, filters, error);
    // Freed before the result is looked at, so a failure does not leak a layout that owns a
    // channel map.
    av_channel_layout_uninit(&shape.layout);
    if (!made) {
        error = request.userPath + ": " + error;
        return false;
    }
    // Such encoders want the same number of samples in every frame but the last, so the chain cuts
    // its output to that size. frame_size is set by avcodec_open2, hence the place after it.
    if (!(encoderCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) passage.resample.setSoundFrameSize(enc->frame_size);
    return true;
}

// Sets up decoder and encoder only; no filter chain is needed, as sendSubtitle hands each decoded
// cue directly to the encoder.
bool ClipSink::addTextConverter(Passage& passage, const AVStream* stream, AVStream* out, std::string& error) {
    const AVCodecParameters* par = stream->codecpar;
    const AVCodec* decoderCodec = avcodec_find_decoder(par->codec_id);
    const AVCodec* encoderCodec = avcodec_find_encoder_by_name(request.format->textSubtitles);
    if (!decoderCodec || !encoderCodec) {
        error = request.userPath + ": the subtitles cannot be converted here";
        return false;
    }
    if (!openDecoder(passage, decoderCodec, stream, "the subtitles", error)) return false;
    int rc = 0;
    AVCodecContext* dec = passage.decoder.get();
    passage.encoder.reset(avcodec_alloc_context3(encoderCodec));
    AVCodecContext* enc = passage.encoder.get();
    enc->time_base = AV_TIME_BASE_Q;
    // Must be in place before avcodec_open2, because text subtitle encoders read the header when
    // they are opened. The memory comes from the library's allocator since the codec context frees
    // it, and the extra zeroed byte ends the text.
    if (dec->subtitle_header_size > 0) {
        // The styles the text refers to.
        enc->subtitle_header = static_cast<uint8_t*>(av_mallocz(size_t(dec->subtitle_header_size) + 1));
        if (!enc->subtitle_header) {
            error = request.userPath + ": out of memory";
            return false;
        }
        std::memcpy(enc->subtitle_header, dec->subtitle_header, size_t(dec->subtitle_header_size));
        enc->subtitle_header_size = dec->subtitle_header_size;
    }
    if (output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(enc, encoderCodec, nullptr);
    if (rc < 0) {
        error = avFailure(request.userPath, std::string("the ") + encoderCodec->name + " encoder refused the subtitles", rc);
        return false;
    }
    avcodec_parameters_from_context(out->codecpar, enc);
    // Milliseconds, the unit in which decoded cues state how long they show.
    out->time_base = AVRational{1, 1000};
    return true;
}

// Finds the source time that becomes 0 in the output, in microseconds. If streams may keep their
// own start, that is the earliest start among the picture and the carried sound and subtitles, so
// that no time turns negative; otherwise it is the first picture's.
void ClipSink::chooseOrigin() {
    origin = request.pictureStart;
    if (request.streamsFrom) {
        AVFormatContext* in = request.streamsFrom->container();
        for (size_t i = 0; i < passages.size(); ++i) {
            const Passage* passage = passages[i].get();
            // Streams of other types, such as attached pictures, do not move the origin.
            if (!passage || (passage->type != AVMEDIA_TYPE_AUDIO && passage->type != AVMEDIA_TYPE_SUBTITLE)) continue;
            const AVStream* stream = in->streams[i];
            // A stream with an unknown start has no say in the origin.
            if (stream->start_time == AV_NOPTS_VALUE) continue;
            const int64_t start = av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q);
            if (request.format->streamsKeepTheirStart) {
                origin = std::min(origin, start);
            } else if (passage->type == AVMEDIA_TYPE_AUDIO) {
                // Cuts of up to 0.005 s go unmentioned, as they would hardly show in two decimals.
                const double early = double(request.pictureStart - start) / AV_TIME_BASE;
                if (early > kStartTolerance / 4)
                    noteLines.push_back(streamName(int(i), stream) + ": its first " + secondsText(early) +
                                        ", before the first picture, cut: " + request.userPath +
                                        " starts every stream with the file");
            }
        }
    }
    // What is added to each picture's time, in the picture's time base. With the picture at 500000
    // and sound at 479000 the origin is 479000, and in a time base of 1/1000 the shift is 21.
    // Where the picture sets the origin it is 0.
    pictureShift = av_rescale_q(request.pictureStart - origin, AV_TIME_BASE_Q, request.video.timeBase);
}

// Moves the source's chapters onto the output's clock; relies on chooseOrigin having run.
void ClipSink::copyChapters() {
    if (!request.streamsFrom) return;
    const AVFormatContext* in = request.streamsFrom->container();
    if (in->nb_chapters == 0) return;
    if (!request.format->holdsChapters) {
        noteLines.push_back(countText(long(in->nb_chapters), "chapter") + " left out: " + request.userPath +
                            " holds no chapters");
        return;
    }
    for (unsigned i = 0; i < in->nb_chapters; ++i) {
        const AVChapter* from = in->chapters[i];
        const int64_t shift = av_rescale_q(origin, AV_TIME_BASE_Q, from->time_base);
        // A chapter that ends at or before the origin is dropped, and one that spans it is
        // clipped. With the origin at 2 s, a chapter from 1 s to 5 s becomes 0 s to 3 s, and one
        // from 0 s to 2 s goes.
        if (from->end != AV_NOPTS_VALUE && from->end - shift <= 0) continue;
        // Allocated with the library's function because the output context frees its chapters
        // itself.
        AVChapter* to = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!to) return;
        to->id = from->id;
        to->time_base = from->time_base;
        to->start = std::max<int64_t>(0, from->start - shift);
        to->end = from->end - shift;
        av_dict_copy(&to->metadata, from->metadata, 0);
        // av_dynarray_add counts in an int while the context holds an unsigned, so the count takes
        // a detour through a local.
        int count = int(output->nb_chapters);
        av_dynarray_add(&output->chapters, &count, to);
        output->nb_chapters = unsigned(count);
    }
}

// Pictures must come in rising time order. The one given here is only stored; the one before it is
// encoded, now that its length is known.
bool ClipSink::writePicture(const AVFrame* rgba, std::string& error) {
    // Held one picture back: its duration is the next one's start.
    if (held->buf[0]) {
        // held->pts already includes the shift and rgba->pts does not, so the shift is added to
        // one side only. With a shift of 21 and pictures at 0 and 40, this is 40 + 21 - 21 = 40.
        held->pkt_duration = rgba->pts + pictureShift - held->pts;
        if (!encodeVideo(held.get(), error)) return false;
        av_frame_unref(held.get());
    }
    // Takes a reference, so reference-counted pixels are shared with the caller, who must not
    // paint over them until the next picture or finish() lets them go. The old reference has to be
    // released first.
    av_frame_ref(held.get(), rgba);
    held->pts += pictureShift;
    // The output time in seconds up to which other streams may now be written.
    pictureTime = double(held->pts) * av_q2d(request.video.timeBase);
    return releaseOthers(pictureTime, false, error);
}

// One picture in may give no picture, one or many out of the filters, and the encoder may likewise
// hold packets back, so both are drained in loops.
bool ClipSink::encodeVideo(AVFrame* frame, std::string& error) {
    // Null: the end of the pictures; the filters (a GIF's palette) give up what they hold.
    int rc = toEncoder.push(frame);
    if (rc < 0) {
        error = avFailure(request.userPath, "a picture could not be converted", rc);
        return false;
    }
    for (;;) {
        rc = toEncoder.pull(converted.get());
        // Neither is a failure: the chain wants more input, or has given everything after the null
        // push.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
        if (rc < 0) {
            error = avFailure(request.userPath, "a picture could not be converted", rc);
            return false;
        }
        const AVRational from = toEncoder.outputTimeBase();
        converted->pts = av_rescale_q(converted->pts, from, encoder->time_base);
        const int64_t duration = av_rescale_q(converted->pkt_duration, from, encoder->time_base);
        // Kept by start time, since an encoder may return packets later and in another order than
        // the pictures went in. Both the key and the value are in the encoder's time base.
        durations[converted->pts] = duration > 0 ? duration : 0;
        // Leaves the choice of key frames and other frame types to the encoder instead of
        // repeating what the frame was marked as.
        converted->pict_type = AV_PICTURE_TYPE_NONE;
        converted->sample_aspect_ratio = encoder->sample_aspect_ratio;
        rc = avcodec_send_frame(encoder.get(), converted.get());
        av_frame_unref(converted.get());
        if (rc < 0) {
            error = avFailure(request.userPath, "the encoder refused a picture", rc);
            return false;
        }
        ++written;
        while ((rc = avcodec_receive_packet(encoder.get(), packet.get())) == 0) {
            const auto d = durations.find(packet->pts);
            if (d != durations.end()) {
                // Set before the rescaling below, which converts the length together with the
                // times.
                packet->duration = d->second;
                durations.erase(d);
            }
            av_packet_rescale_ts(packet.get(), encoder->time_base, videoOut->time_base);
            packet->stream_index = videoOut->index;
            if (!mux(packet.get(), error)) return false;
        }
        // EAGAIN is the normal end of the inner loop: the encoder needs another picture before it
        // can give a packet.
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
            error = avFailure(request.userPath, "the encoder failed", rc);
            return false;
        }
    }
    return true;
}

// Takes ownership of a packet whose stream_index is still the source's. Packets of streams that
// are not carried are dropped and count as success; the cast turns a negative index into a huge
// one, which the same test rejects.
bool ClipSink::writeOther(PacketPtr p, std::string& error) {
    if (size_t(p->stream_index) >= passages.size() || !passages[p->stream_index]) return true;
    waiting.push_back(std::move(p));
    return releaseOthers(pictureTime, false, error);
}

// Packets go out once the pictures reached their time, so the muxer
// interleaves them and, at the end, those past the picture are known.
bool ClipSink::releaseOthers(double until, bool dropLater, std::string& error) {
    const double start = double(origin) / AV_TIME_BASE;
    while (!waiting.empty()) {
        AVPacket* p = waiting.front().get();
        const Passage& passage = *passages[p->stream_index];
        // The decode time stands in for a missing display time. With neither, the packet counts as
        // being at 0 and leaves once the pictures have passed 0.
        const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        // Output time in seconds. A copied packet of 1024 samples at 48 kHz lasts 0.0213 s: at
        // -0.030 it ends before 0 and is cut, at -0.010 it reaches past 0 and is kept, to be moved
        // by startWithTheFile.
        const double at = ts == AV_NOPTS_VALUE ? 0.0 : double(ts) * av_q2d(passage.inTimeBase) - start;
        // Copied sound before the file's start, where every stream starts
        // with the file: cut (encoded sound is cut sample-exact by its
        // resampler).
        const bool beforeStart = ts != AV_NOPTS_VALUE && passage.copy && !request.format->streamsKeepTheirStart &&
                                 at + double(p->duration) * av_q2d(passage.inTimeBase) <= 0.0;
        // While pictures still come, the first packet that is too late stops the loop and keeps
        // those behind it waiting. At the end late packets are dropped one by one instead, since
        // an earlier one of another stream may follow: with an end at 10 s, 10.0 goes and 9.99
        // behind it is still written, whole.
        if (at >= until) {
            if (!dropLater) break;
        } else if (!beforeStart && !sendOther(p, error)) {
            return false;
        }
        waiting.pop_front();
    }
    return true;
}

// Moves one packet to the output's clock and then copies it or runs it through its decoder and
// encoder. The packet stays owned by the waiting queue.
bool ClipSink::sendOther(AVPacket* p, std::string& error) {
    Passage& passage = *passages[p->stream_index];
    // The origin in the packet's own unit, so it can be subtracted before anything is rescaled.
    const int64_t shift = av_rescale_q(origin, AV_TIME_BASE_Q, passage.inTimeBase);
    if (p->pts != AV_NOPTS_VALUE) p->pts -= shift;
    if (p->dts != AV_NOPTS_VALUE) p->dts -= shift;
    if (passage.copy) {
        AVStream* out = output->streams[passage.outIndex];
        // Must come before the rescaling and the new stream_index: it works in the source's time
        // base and looks that up by the source's stream number.
        if (!request.format->streamsKeepTheirStart && passage.type == AVMEDIA_TYPE_AUDIO) startWithTheFile(*p, out);
        // Cover art has no time of its own.
        if (p->pts == AV_NOPTS_VALUE && p->dts == AV_NOPTS_VALUE && (out->disposition & AV_DISPOSITION_ATTACHED_PIC))
            p->pts = p->dts = 0;
        av_packet_rescale_ts(p, passage.inTimeBase, out->time_base);
        p->stream_index = passage.outIndex;
        // The byte position in the source file means nothing in the output.
        p->pos = -1;
        return mux(p, error);
    }
    // Subtitles use the library's separate one-call decoding, not the send and receive calls
    // below.
    if (passage.type == AVMEDIA_TYPE_SUBTITLE) return sendSubtitle(passage, p, error);
    // Damaged sound is skipped: the picture matters more than a lost packet.
    if (avcodec_send_packet(passage.decoder.get(), p) < 0) return true;
    AVCodecContext* enc = passage.encoder.get();
    AVStream* out = output->streams[passage.outIndex];
    while (avcodec_receive_frame(passage.decoder.get(), passage.decoded.get()) == 0) {
        // The decoder's best guess, which can fill in for a missing or broken packet time.
        passage.decoded->pts = passage.decoded->best_effort_timestamp;
        int rc = passage.resample.push(passage.decoded.get());
        av_frame_unref(passage.decoded.get());
        if (rc < 0) {
            error = avFailure(request.userPath, "the sound could not be converted", rc);
            return false;
        }
        while (passage.resample.pull(passage.ready.get()) == 0) {
            AVFrame* f = passage.ready.get();
            f->pts = f->pts == AV_NOPTS_VALUE ? passage.nextPts
                                              : av_rescale_q(f->pts, passage.resample.outputTimeBase(), enc->time_base);
            // Keeps frames from overlapping or running backwards: if the last frame ended at 2048
            // and this one claims 2040, it starts at 2048. A later claim is kept, which leaves a
            // gap.
            if (f->pts < passage.nextPts) f->pts = passage.nextPts;
            passage.nextPts = f->pts + f->nb_samples;
            rc = avcodec_send_frame(enc, f);
            av_frame_unref(f);
            if (rc < 0) {
                error = avFailure(request.userPath, "the sound encoder failed", rc);
                return false;
            }
            while (avcodec_receive_packet(enc, packet.get()) == 0) {
                av_packet_rescale_ts(packet.get(), enc->time_base, out->time_base);
                packet->stream_index = passage.outIndex;
                if (!mux(packet.get(), error)) return false;
            }
        }
    }
    return true;
}

// Where every stream starts with the file, the packet that crosses the
// first picture's time starts at it: PCM cut to the sample, other sound
// from the packet's start. A time before 0 would have the muxer move
// every stream, the picture too, off its frame grid.
void ClipSink::startWithTheFile(AVPacket& p, const AVStream* out) const {
    // Times here are already relative to the origin, so a negative one lies before the first
    // picture.
    if (p.pts == AV_NOPTS_VALUE || p.pts >= 0) return;
    const AVCodecParameters* par = out->codecpar;
    // Whole bytes for one sample of all channels: 16-bit stereo gives 16 / 8 * 2 = 4. Compressed
    // codecs give 0 and skip the cut.
    const int bytesPerSample = av_get_exact_bits_per_sample(par->codec_id) / 8 * par->ch_layout.nb_channels;
    if (bytesPerSample > 0 && par->sample_rate > 0) {
        const AVRational tb = request.streamsFrom->container()->streams[p.stream_index]->time_base;
        // For 16-bit stereo at 48 kHz in a time base of 1/48000, a pts of -480 means 480 samples
        // or 1920 bytes. A packet of 4096 bytes and length 1024 shrinks to 2176 bytes and length
        // 544.
        const int64_t samples = av_rescale_q(-p.pts, tb, AVRational{1, par->sample_rate});
        const int64_t bytes = samples * bytesPerSample;
        if (bytes > 0 && bytes < p.size) {
            // Only the view moves forward; the packet's buffer reference still owns the whole
            // block.
            p.data += bytes;
            p.size -= int(bytes);
            if (p.duration > 0) p.duration = std::max<int64_t>(0, p.duration + p.pts);
        }
    }
    // Moved by the same distance as pts, and therefore computed before pts is set to 0.
    if (p.dts != AV_NOPTS_VALUE) p.dts = std::max<int64_t>(0, p.dts - p.pts);
    p.pts = 0;
}

// Text subtitles decoded and encoded again in the container's own text
// format, each cue keeping its time and length.
bool ClipSink::sendSubtitle(Passage& passage, AVPacket* p, std::string& error) {
    AVSubtitle cue;
    int got = 0;
    // Packets that cannot be decoded or hold no cue are passed over without failing the clip.
    if (avcodec_decode_subtitle2(passage.decoder.get(), &cue, &got, p) < 0 || !got) return true;
    AVStream* out = output->streams[passage.outIndex];
    if (cue.pts == AV_NOPTS_VALUE) cue.pts = av_rescale_q(p->pts, passage.inTimeBase, AV_TIME_BASE_Q);
    // Folds the cue's start offset into its time. A pts of 10 s with display from 200 ms to 2200
    // ms becomes 10.2 s with a length of 2000 ms. The end has to be reduced before the start is
    // cleared.
    cue.pts += av_rescale_q(cue.start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
    cue.end_display_time -= cue.start_display_time;
    cue.start_display_time = 0;
    std::vector<uint8_t> bytes(1 << 16);
    const int size = avcodec_encode_subtitle(passage.encoder.get(), bytes.data(), int(bytes.size()), &cue);
    // Read out now, because avsubtitle_free clears the whole cue.
    const int64_t at = cue.pts, lasts = cue.end_display_time;
    avsubtitle_free(&cue);
    if (size <= 0) return true;  // a cue with nothing to show
    // Gives the shared packet a buffer of its own; the packet must be empty here, or its old data
    // would leak.
    if (av_new_packet(packet.get(), size) < 0) {
        error = request.userPath + ": out of memory";
        return false;
    }
    std::memcpy(packet->data, bytes.data(), size_t(size));
    packet->pts = packet->dts = av_rescale_q(at, AV_TIME_BASE_Q, out->time_base);
    packet->duration = av_rescale_q(lasts, AVRational{1, 1000}, out->time_base);
    packet->stream_index = passage.outIndex;
    return mux(packet.get(), error);
}

// The single way out to the muxer. Times must already be in the output stream's time base and
// stream_index must be the output's. The packet is empty afterwards, on failure too, so callers
// can reuse it at once.
bool ClipSink::mux(AVPacket* p, std::string& error) {
    const int rc = av_interleaved_write_frame(output.get(), p);
    av_packet_unref(p);
    if (rc < 0) {
        error = avWriteFailure(request.userPath, rc);
        return false;
    }
    return true;
}

// `endPts` is on the caller's clock, in the same unit as the pictures' pts and before the shift.
bool ClipSink::finish(int64_t endPts, std::string& error) {
    endPts += pictureShift;
    if (held->buf[0]) {
        // No next picture will tell the last one's length, so the clip's end does. An end at or
        // before its start gives 0, meaning unknown.
        held->pkt_duration = endPts > held->pts ? endPts - held->pts : 0;
        if (!encodeVideo(held.get(), error)) return false;
        av_frame_unref(held.get());
    }
    // The filters are emptied before the encoder is told to end, since it takes no more pictures
    // after that. For a GIF this is the point where the pictures come out, as the palette needs
    // all of them.
    if (!encodeVideo(nullptr, error)) return false;
    // A null frame starts draining; the loop below collects the packets the encoder still held,
    // until it reports the end.
    int rc = avcodec_send_frame(encoder.get(), nullptr);
    while (rc >= 0 && (rc = avcodec_receive_packet(encoder.get(), packet.get())) == 0) {
        const auto d = durations.find(packet->pts);
        if (d != durations.end()) packet->duration = d->second;
        av_packet_rescale_ts(packet.get(), encoder->time_base, videoOut->time_base);
        packet->stream_index = videoOut->index;
        if (!mux(packet.get(), error)) return false;
    }
    const double end = double(endPts) * av_q2d(request.video.timeBase);
    // Sends the waiting packets that start before the last picture ends and drops the rest, so
    // other streams do not begin anything after the picture.
    if (!releaseOthers(end, true, error)) return false;
    // Sound encoders can end only now, as the release above may still have fed them.
    for (auto& passage : passages) {
        if (!passage || passage->copy || passage->type != AVMEDIA_TYPE_AUDIO) continue;
        AVCodecContext* enc = passage->encoder.get();
        // Makes the chain give up the samples it kept back because they did not fill a frame.
        passage->resample.push(nullptr);
        while (passage->resample.pull(passage->ready.get()) == 0) {
            AVFrame* f = passage->ready.get();
            // The tail simply continues where the last frame ended, counted in samples.
            f->pts = passage->nextPts;
            passage->nextPts += f->nb_samples;
            avcodec_send_frame(enc, f);
            av_frame_unref(f);
        }
        avcodec_send_frame(enc, nullptr);
        AVStream* out = output->streams[passage->outIndex];
        while (avcodec_receive_packet(enc, packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), enc->time_base, out->time_base);
            packet->stream_index = passage->outIndex;
            if (!mux(packet.get(), error)) return false;
        }
    }
    rc = av_write_trailer(output.get());
    headerWritten = false;
    // The trailer is written through this same I/O, so flushing comes after it, and a disk that
    // fills up at the very end is still reported.
    if (rc >= 0) rc = io.flush();
    if (rc < 0) {
        error = avWriteFailure(request.userPath, rc);
        return false;
    }
    return true;
}

}  // namespace media
