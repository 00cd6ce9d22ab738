// What a clip job makes: the rate it is written at and how many frames
// should come out, known before the first frame so progress has a true
// total and a clip that stops early (a truncated file) is caught. A
// container's frame count and duration can disagree by a frame or so (edit
// lists, sound longer than the picture, rounding), so a count that is an
// estimate may come a little short without being an error.
#pragma once

#include <string>

#include "lumivex_render/cli_options.h"
#include "media/ffmpeg_commands.h"
#include "media/timing.h"

namespace renderer {

constexpr double kPictureClipSeconds = 5.0;  // a picture made into a clip, without --duration

struct ClipPlan {
    double fps = media::kDefaultFps;
    std::string rate = "25";  // exact, for ffmpeg
    long total = 0;           // frames that should come; 0 when unknown
    long tolerance = 0;       // frames it may come short of that
};

// A picture held for the whole clip.
ClipPlan planPictureClip(const Options& options);
// A clip or an image sequence as the probe found it (a sequence probed at
// the rate it is read at).
ClipPlan planDecodedClip(const Options& options, const media::ClipInfo& clip);

// Whether `done` frames are fewer than the plan allows.
bool endedEarly(long done, const ClipPlan& plan);

}  // namespace renderer
