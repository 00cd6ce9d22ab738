/*
 * Works out the frame rate and the expected frame count of a clip before it is rendered. A rate
 * from --fps goes first; otherwise a decoded clip's rate comes from its stream, through
 * constantRateFor when the output format needs even spacing, and what is left keeps ClipPlan's
 * defaults.
 */
#include "lumivex_render/clip_plan.h"

#include <algorithm>
#include <cmath>

namespace renderer {
namespace {

// Frames a cut after `seconds` keeps: those that start before it.
long framesBefore(double seconds, double fps) { return std::max(1L, long(std::ceil(seconds * fps - 1e-6))); }

}  // namespace

ClipPlan planPictureClip(const Options& o) {
    ClipPlan plan;
    if (o.fps > 0) {
        plan.fps = o.fps;
        plan.rate = o.rate.empty() ? media::rateText(o.fps) : o.rate;
    }
    // Without options this is 5 s at 25, so 125 frames; a very short duration still gives one.
    plan.total = std::max(1L, long(std::lround((o.duration > 0 ? o.duration : kPictureClipSeconds) * plan.fps)));
    return plan;
}

AVRational constantRateFor(const media::VideoFacts& video, bool& variable) {
    const AVRational average = video.frameRate, base = video.baseRate;
    // More than 0.5 % between average and base rate counts as variable: 24 against 30 does, 29.97
    // against 30 does not.
    variable = average.num > 0 && base.num > 0 && std::fabs(av_q2d(average) / av_q2d(base) - 1.0) > 0.005;
    if (!variable) return average.num > 0 ? average : base.num > 0 ? base : AVRational{25, 1};
    // Average 40 with base 60 returns 60; average 30 with base 1000 falls through to about 30.
    if (av_q2d(base) <= 2.0 * av_q2d(average) && av_q2d(base) <= 120.0) return base;
    AVRational rounded = av_d2q(av_q2d(average), 1001);
    return rounded.num > 0 ? rounded : AVRational{25, 1};
}

ClipPlan planDecodedClip(const Options& o, const media::VideoFacts& video, long sequenceFiles) {
    ClipPlan plan;
    const bool sequence = o.source.kind == media::SourceKind::Sequence;
    if (o.fps > 0) {
        plan.fps = o.fps;
        plan.rate = o.rate.empty() ? media::rateText(o.fps) : o.rate;
    } else if (!sequence && o.sink.format && !o.sink.format->streamsKeepTheirStart && video.width > 0) {
        const AVRational rate = constantRateFor(video, plan.variableIn);
        plan.rate = std::to_string(rate.num) + "/" + std::to_string(rate.den);
        plan.fps = av_q2d(rate);
        plan.constantForOutput = true;
    } else if (!sequence && video.frameRate.num > 0) {
        plan.rate = std::to_string(video.frameRate.num) + "/" + std::to_string(video.frameRate.den);
        plan.fps = av_q2d(video.frameRate);
    }
    if (sequence) {
        plan.total = sequenceFiles;
    } else if (o.fps > 0 || plan.constantForOutput || video.frames <= 0) {
        // Repeated or dropped frames make the stream's own count useless, so time multiplied by
        // rate replaces it.
        plan.total = video.duration > 0 ? long(std::lround(video.duration * plan.fps)) : 0;
    } else {
        plan.total = video.frames;
    }
    // A total of 0 means unknown and must stay out of the minimum.
    if (o.duration > 0)
        plan.total = plan.total > 0 ? std::min(plan.total, framesBefore(o.duration, plan.fps))
                                    : framesBefore(o.duration, plan.fps);
    return plan;
}

}  // namespace renderer
