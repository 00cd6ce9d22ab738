#include "lumivex_render/clip_plan.h"

#include <algorithm>
#include <cmath>

#include "media/sequence_pattern.h"

namespace renderer {
namespace {

// Frames a cut after `seconds` keeps: those that start before it.
long framesBefore(double seconds, double fps) { return std::max(1L, long(std::ceil(seconds * fps - 1e-6))); }

long estimateTolerance(long total) { return std::max(1L, total / 50); }

}  // namespace

ClipPlan planPictureClip(const Options& o) {
    ClipPlan plan;
    if (o.fps > 0) {
        plan.fps = o.fps;
        plan.rate = o.rate.empty() ? media::rateText(o.fps) : o.rate;
    }
    plan.total = std::max(1L, long(std::lround((o.duration > 0 ? o.duration : kPictureClipSeconds) * plan.fps)));
    return plan;  // every frame is ours to make: no tolerance
}

ClipPlan planDecodedClip(const Options& o, const media::ClipInfo& clip) {
    ClipPlan plan;
    if (o.fps > 0) {
        plan.fps = o.fps;
        plan.rate = o.rate.empty() ? media::rateText(o.fps) : o.rate;
    } else if (!media::isSequencePattern(o.input)) {
        plan.fps = clip.fps;
        plan.rate = clip.rate;
    }

    if (media::isSequencePattern(o.input)) {
        // Probed at its own rate: the duration is the file count / rate.
        plan.total = clip.frames;
        if (o.duration > 0 && plan.total > 0) {
            plan.total = std::min(plan.total, framesBefore(o.duration, plan.fps));
            plan.tolerance = 1;
        }
        return plan;
    }

    if (o.fps > 0) {
        // Resampled by ffmpeg's fps filter: the clip's length at the new rate.
        double seconds = clip.duration > 0 ? clip.duration : (clip.fps > 0 ? clip.frames / clip.fps : 0.0);
        if (o.duration > 0) seconds = seconds > 0 ? std::min(seconds, o.duration) : o.duration;
        plan.total = seconds > 0 ? long(std::lround(seconds * plan.fps)) : 0;
    } else {
        plan.total = clip.frames;
        if (clip.containerFrames > 0 && clip.duration > 0)
            plan.total = std::min(clip.containerFrames, long(std::lround(clip.duration * clip.fps)));
        if (o.duration > 0)
            plan.total = plan.total > 0 ? std::min(plan.total, framesBefore(o.duration, plan.fps))
                                        : framesBefore(o.duration, plan.fps);
    }
    plan.tolerance = plan.total > 0 ? estimateTolerance(plan.total) : 0;
    return plan;
}

bool endedEarly(long done, const ClipPlan& plan) { return plan.total > 0 && done + plan.tolerance < plan.total; }

}  // namespace renderer
