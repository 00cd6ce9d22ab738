/*
 * Turns decoded pictures into RGBA through a filter chain driven by demand. RgbaFrames::next first
 * pulls from the chain and decodes another picture only when the chain has nothing ready, so one
 * input may give no, one or several outputs. The first decoded picture opens the chain, since its
 * size, format and colour tags shape the filters. At the end of the source the chain is closed and
 * then drained by the same loop.
 */
#include "media/rgba_frames.h"

#include <algorithm>

#include "media/av_errors.h"
#include "media/picture_filters.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {

bool RgbaFrames::next(AVFrame* rgba, std::vector<PacketPtr>& others, std::string& error) {
    for (;;) {
        if (chainOpen) {
            const int rc = chain.pull(rgba);
            if (rc == 0) return true;
            if (rc == AVERROR_EOF) return false;
            // EAGAIN only means that the chain wants more input; any other negative code is a real
            // failure.
            if (rc != AVERROR(EAGAIN)) {
                error = avFailure(settings.userPath, "a picture could not be converted", rc);
                return false;
            }
            // No input can follow once the source has ended, so a chain still asking for more is
            // finished.
            if (ended) return false;
        }
        const ClipSource::Read got = source.next(decoded.get(), others, error);
        if (got == ClipSource::Read::Failed) return false;
        if (got == ClipSource::Read::End) {
            ended = true;
            // No picture was ever decoded, so there is nothing to drain.
            if (!chainOpen) return false;
            // The chain is told where the last picture ends when timestamps were seen; otherwise a
            // null frame marks the end.
            if (inputEnd != AV_NOPTS_VALUE)
                chain.close(inputEnd);
            else
                chain.push(nullptr);
            continue;
        }
        if (!chainOpen && !openChain(error)) return false;
        const int64_t pts = decoded->best_effort_timestamp;
        decoded->pts = pts;
        // Without a duration the gap to the previous picture stands in: pts 3000 after 2000 gives
        // an end of 4000. A pts that runs backwards counts as a gap of 0.
        if (pts != AV_NOPTS_VALUE)
            inputEnd = pts + (decoded->pkt_duration > 0 ? decoded->pkt_duration : std::max<int64_t>(0, pts - lastPts));
        lastPts = pts;
        const int rc = chain.push(decoded.get());
        av_frame_unref(decoded.get());
        if (rc < 0) {
            error = avFailure(settings.userPath, "a picture could not be converted", rc);
            return false;
        }
    }
}

int64_t RgbaFrames::durationOf(const AVFrame* rgba) const {
    // Past a constant-rate filter every picture lasts one tick of it.
    if (!settings.rate.empty()) return 1;
    // The frame still carries its duration in the source's ticks, so it is rescaled: 1 tick of
    // 1/25 becomes 40 in a 1/1000 time base. 0 means the duration is unknown.
    return rgba->pkt_duration > 0 ? av_rescale_q(rgba->pkt_duration, source.video().timeBase, timeBase()) : 0;
}

bool RgbaFrames::openChain(std::string& error) {
    const VideoFacts& v = source.video();
    VideoShape shape;
    shape.width = decoded->width;
    shape.height = decoded->height;
    shape.format = AVPixelFormat(decoded->format);
    shape.timeBase = v.timeBase;
    shape.aspect = decoded->sample_aspect_ratio.num > 0 ? decoded->sample_aspect_ratio : v.aspect;
    shape.frameRate = v.frameRate;
    // What the picture itself says wins over the stream's description, field by field; unspecified
    // fields keep the stream's value. resolveColour must run before isHdr, which looks at the
    // final transfer.
    ColourDescription tagged = v.colour;
    if (decoded->colorspace != AVCOL_SPC_UNSPECIFIED) tagged.matrix = decoded->colorspace;
    if (decoded->color_range != AVCOL_RANGE_UNSPECIFIED) tagged.range = decoded->color_range;
    if (decoded->color_primaries != AVCOL_PRI_UNSPECIFIED) tagged.primaries = decoded->color_primaries;
    if (decoded->color_trc != AVCOL_TRC_UNSPECIFIED) tagged.transfer = decoded->color_trc;
    readAs = resolveColour(tagged, shape.width, shape.height, shape.format);
    mapped = isHdr(readAs);
    shownAs = mapped ? sdrOf(readAs) : readAs;
    interlaced = v.interlaced || decoded->interlaced_frame;
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(shape.format);
    alpha = format && (format->flags & AV_PIX_FMT_FLAG_ALPHA);
    ToRgbaRequest request;
    request.interlaced = interlaced;
    request.rotation = v.rotation;
    request.rate = settings.rate;
    request.colour = readAs;
    request.width = settings.width;
    request.height = settings.height;
    if (!chain.openVideo(shape, toRgbaFilters(request), error)) {
        error = settings.userPath + ": " + error;
        return false;
    }
    chainOpen = true;
    return true;
}

}  // namespace media
