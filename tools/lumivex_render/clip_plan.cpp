/*
 * Works out a clip job's frame rate and expected frame count from the options and, for decoded
 * input, from what the stream reports. Both planners start from the ClipPlan defaults and replace
 * the rate only when a better one is known, then derive the count from it.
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
    // Without --fps and --duration this gives 5 s x 25 = 125 frames; the minimum keeps very short
    // durations at one.
    plan.total = std::max(1L, long(std::lround((o.duration > 0 ? o.duration : kPictureClipSeconds) * plan.fps)));
    return plan;
}

ClipPlan planDecodedClip(const Options& o, const media::VideoFacts& video, long sequenceFiles) {
    ClipPlan plan;
    const bool sequence = o.source.kind == media::SourceKind::Sequence;
    if (o.fps > 0) {
        plan.fps = o.fps;
        plan.rate = o.rate.empty() ? media::rateText(o.fps) : o.rate;
    } else if (!sequence && video.frameRate.num > 0) {
        plan.rate = std::to_string(video.frameRate.num) + "/" + std::to_string(video.frameRate.den);
        plan.fps = av_q2d(video.frameRate);
    }
    if (sequence) {
        plan.total = sequenceFiles;
    } else if (o.fps > 0 || video.frames <= 0) {
        // A forced rate makes the stream's own count useless, so 10 s at 30 gives 300. Without a
        // duration the total stays 0, unknown.
        plan.total = video.duration > 0 ? long(std::lround(video.duration * plan.fps)) : 0;
    } else {
        plan.total = video.frames;
    }
    // A cut can only shorten a known total; an unknown one becomes the cut's own count. 2.01 s at
    // 25 is 50.25, so 51 frames.
    if (o.duration > 0)
        plan.total = plan.total > 0 ? std::min(plan.total, framesBefore(o.duration, plan.fps))
                                    : framesBefore(o.duration, plan.fps);
    return plan;
}

}  // namespace renderer
