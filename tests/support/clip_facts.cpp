/*
 * Turns a clip on disk into plain values that a test can compare. readClipFacts fills one
 * StreamFacts per stream from what the headers say, then reads the packets without decoding them
 * to gather times, and settles starts and ends last. firstPicture takes another route: it decodes
 * through ClipSource and RgbaFrames and stops at the first picture.
 */
#include "support/clip_facts.h"

#include <algorithm>
#include <cmath>

#include "media/av_handles.h"
#include "media/clip_source.h"
#include "media/ffmpeg_picture.h"
#include "media/frame_image.h"
#include "media/rgba_frames.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace programtest {

// The pointer leads into `streams`, so it is good only while that vector lives unchanged.
const StreamFacts* ClipFacts::first(AVMediaType type) const {
    for (const StreamFacts& s : streams)
        if (s.type == type) return &s;
    return nullptr;
}

int ClipFacts::count(AVMediaType type) const {
    return int(std::count_if(streams.begin(), streams.end(), [&](const StreamFacts& s) { return s.type == type; }));
}

ClipFacts readClipFacts(const std::string& path) {
    ClipFacts facts;
    AVFormatContext* opened = nullptr;
    // The "file:" prefix keeps a path with a colon in it from being taken for a protocol name.
    if (avformat_open_input(&opened, ("file:" + path).c_str(), nullptr, nullptr) < 0) {
        facts.error = path + ": cannot be opened";
        return facts;
    }
    media::InputContext input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        facts.error = path + ": no stream information";
        return facts;
    }
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the last entry back
    // moves on to the next. Of repeated keys, the map keeps the last value.
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(input->metadata, "", e, AV_DICT_IGNORE_SUFFIX))) facts.tags[e->key] = e->value;
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVDictionaryEntry* title = av_dict_get(input->chapters[i]->metadata, "title", nullptr, 0);
        // An untitled chapter still adds an empty string, so positions match the container's
        // chapters.
        facts.chapters.push_back(title ? title->value : "");
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* st = input->streams[i];
        const AVCodecParameters* par = st->codecpar;
        StreamFacts s;
        s.type = par->codec_type;
        s.codec = avcodec_get_name(par->codec_id);
        e = nullptr;
        while ((e = av_dict_get(st->metadata, "", e, AV_DICT_IGNORE_SUFFIX))) s.tags[e->key] = e->value;
        s.width = par->width;
        s.height = par->height;
        s.aspect = par->sample_aspect_ratio;
        s.matrix = par->color_space;
        s.range = par->color_range;
        s.primaries = par->color_primaries;
        s.transfer = par->color_trc;
        s.fieldOrder = par->field_order;
        // `format` is a pixel format for video but a sample format for audio, and -1 when unknown,
        // hence both checks.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->format >= 0)
            s.pixelFormat = av_get_pix_fmt_name(AVPixelFormat(par->format));
        s.channels = par->ch_layout.nb_channels;
        s.disposition = st->disposition;
        s.frameRate = st->avg_frame_rate;
        s.headerFrames = long(st->nb_frames);
        if (const AVPixFmtDescriptor* d = par->codec_type == AVMEDIA_TYPE_VIDEO && par->format >= 0
                                              ? av_pix_fmt_desc_get(AVPixelFormat(par->format))
                                              : nullptr)
            s.bitsPerSample = d->comp[0].depth;
        size_t size = 0;
        // A display matrix is nine 32-bit integers, 36 bytes; shorter data is not read.
        if (const uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size); m && size >= 36)
            s.rotation = int(std::lround(av_display_rotation_get(reinterpret_cast<const int32_t*>(m))));
        // Larger than a real time, so the first timed packet replaces it through std::min.
        s.start = 1e300;
        facts.streams.push_back(s);
    }
    media::PacketPtr packet = media::newPacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // Streams were pushed in container order, so a packet's stream index fits both lists.
        StreamFacts& s = facts.streams[size_t(packet->stream_index)];
        const AVRational tb = input->streams[packet->stream_index]->time_base;
        if (packet->pts != AV_NOPTS_VALUE) {
            const double at = double(packet->pts) * av_q2d(tb);
            s.start = std::min(s.start, at);
            s.end = std::max(s.end, at + double(packet->duration) * av_q2d(tb));
            if (s.type == AVMEDIA_TYPE_VIDEO) s.frameTimes.push_back(at);
        }
        av_packet_unref(packet.get());
    }
    for (size_t i = 0; i < facts.streams.size(); ++i) {
        StreamFacts& s = facts.streams[i];
        // Packets arrive in decoding order; with B-frames the times may come as 0, 3, 1, 2.
        std::sort(s.frameTimes.begin(), s.frameTimes.end());
        if (s.start > 1e299) s.start = 0.0;
        // Containers that keep the last sample's length in the stream, not the packet.
        const AVStream* st = input->streams[i];
        // With a start of 0, a duration of 1000 and a time base of 1/500, the end is at least 2.0
        // s, even if the last packet gave 1.96.
        if (st->duration > 0 && st->start_time != AV_NOPTS_VALUE)
            s.end = std::max(s.end, double(st->start_time + st->duration) * av_q2d(st->time_base));
    }
    facts.read = true;
    return facts;
}

bool firstPicture(const std::string& path, media::Image& picture, std::string& error) {
    media::ClipSource source;
    if (!source.open(media::fileSource(path), error)) return false;
    media::RgbaFrames frames(source, {path, std::string(), source.video().shownWidth(), source.video().shownHeight()});
    media::FramePtr rgba = media::newFrame();
    std::vector<media::PacketPtr> others;
    if (!frames.next(rgba.get(), others, error)) {
        // No picture and no message means the clip simply had none, so the caller still gets a
        // reason.
        if (error.empty()) error = path + ": no picture";
        return false;
    }
    media::copyFrameToImage(rgba.get(), picture);
    return true;
}

}  // namespace programtest
