/*
 * Finds the times of a clip's first bright picture and first loud sound sample in one pass.
 * findFlashAndBeep draws pictures from RgbaFrames, which hands over the other streams' packets
 * along the way; those of the chosen sound stream go to SoundListener, which decodes them, mixes
 * them to mono floats and writes its times into the same result. The pass runs to the clip's end
 * even after both are found.
 */
#include "support/flash_and_beep.h"

#include <cmath>
#include <vector>

#include "media/av_handles.h"
#include "media/clip_source.h"
#include "media/ffmpeg_picture.h"
#include "media/filter_chain.h"
#include "media/rgba_frames.h"

namespace programtest {
namespace {

// The sound's decoder and a conversion to one channel of floats.
class SoundListener {
public:
    bool open(const AVStream* stream) {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return false;
        decoder.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(decoder.get(), stream->codecpar);
        // Set before the decoder is opened, so that it can interpret packet times; hear() gives
        // the same base to the filter chain.
        decoder->pkt_timebase = stream->time_base;
        timeBase = stream->time_base;
        return avcodec_open2(decoder.get(), codec, nullptr) == 0;
    }
    // Every sample of `packet`; the first loud one's time into `beep`.
    void hear(AVPacket* packet, FlashAndBeep& found) {
        if (avcodec_send_packet(decoder.get(), packet) < 0) return;
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            // The chain is opened on the first decoded frame, whose rate, format and layout
            // describe what the decoder really puts out.
            if (!chainOpen) {
                media::SoundShape shape;
                shape.sampleRate = frame->sample_rate;
                shape.format = AVSampleFormat(frame->format);
                av_channel_layout_copy(&shape.layout, &frame->ch_layout);
                // An unspecified layout carries just a channel count; the default for that count
                // stands in, such as stereo for 2.
                if (shape.layout.order == AV_CHANNEL_ORDER_UNSPEC)
                    av_channel_layout_default(&shape.layout, frame->ch_layout.nb_channels);
                shape.timeBase = timeBase;
                std::string error;
                chainOpen = chain.openSound(shape, "aformat=sample_fmts=flt:channel_layouts=mono", error);
                // The copied layout may own memory, so it is released whether or not the chain
                // opened.
                av_channel_layout_uninit(&shape.layout);
                if (!chainOpen) return;
            }
            frame->pts = frame->best_effort_timestamp;
            chain.push(frame.get());
            av_frame_unref(frame.get());
            while (chain.pull(mono.get()) == 0) {
                const double at = double(mono->pts) * av_q2d(chain.outputTimeBase());
                // `heard` marks the first block, since a `soundStart` of 0.0 is also a valid time.
                if (!heard) found.soundStart = at;
                heard = true;
                const float* samples = reinterpret_cast<const float*>(mono->data[0]);
                // The scan stops at the first sample beyond 0.25 either way from zero. In a block
                // at 1.0 s and 48000 Hz, sample 480 gives 1.01 s.
                for (int i = 0; i < mono->nb_samples && found.beep < 0; ++i)
                    if (std::fabs(samples[i]) > 0.25f) found.beep = at + double(i) / mono->sample_rate;
                av_frame_unref(mono.get());
            }
        }
    }

private:
    media::CodecContext decoder;
    media::FilterChain chain;
    media::FramePtr frame = media::newFrame(), mono = media::newFrame();
    AVRational timeBase{1, 1};
    bool chainOpen = false, heard = false;
};

}  // namespace

FlashAndBeep findFlashAndBeep(const std::string& path) {
    FlashAndBeep found;
    media::ClipSource source;
    if (!source.open(media::fileSource(path), found.error)) return found;
    const int sound = av_find_best_stream(source.container(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    SoundListener listener;
    // A clip without sound is no error: `sound` is negative, matches no packet, and `beep` stays
    // -1.
    if (sound >= 0 && !listener.open(source.container()->streams[sound])) {
        found.error = path + ": its sound cannot be decoded";
        return found;
    }
    const media::VideoFacts& v = source.video();
    media::RgbaFrames frames(source, {path, std::string(), v.shownWidth(), v.shownHeight()});
    media::FramePtr rgba = media::newFrame();
    std::vector<media::PacketPtr> others;
    bool first = true;
    while (frames.next(rgba.get(), others, found.error)) {
        const double at = double(rgba->pts) * av_q2d(frames.timeBase());
        if (first) found.pictureStart = at;
        first = false;
        // Rows are `linesize` bytes apart, which may exceed width * 4. At 640x360 with rows of
        // 2560 bytes, the centre is at 180 * 2560 + 320 * 4 = 462080.
        const uint8_t* centre = rgba->data[0] + (rgba->height / 2) * rgba->linesize[0] + (rgba->width / 2) * 4;
        // All three colours must be bright, so a pure red centre is no flash.
        if (found.flash < 0 && centre[0] > 128 && centre[1] > 128 && centre[2] > 128) found.flash = at;
        for (media::PacketPtr& p : others)
            if (p->stream_index == sound) listener.hear(p.get(), found);
        // Already heard; sent to the decoder again, these packets would repeat their sound.
        others.clear();
        av_frame_unref(rgba.get());
    }
    // Packets handed over by the last call, the one that gave no picture, are still waiting here.
    for (media::PacketPtr& p : others)
        if (p->stream_index == sound) listener.hear(p.get(), found);
    // The loop ends alike at the clip's end and on a failure; the error text tells them apart.
    found.read = found.error.empty();
    return found;
}

}  // namespace programtest
