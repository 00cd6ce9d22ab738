// What a clip job makes: the rate pictures and sequences are written at,
// and about how many frames come out, for the progress line. A clip keeps
// its own frame times unless --fps asks for a constant rate; its count is
// an estimate (containers' counts and durations disagree by a frame or
// so), never a promise the render is held to.
#pragma once

#include <string>

#include "lumivex_render/cli_options.h"
#include "media/clip_source.h"
#include "media/timing.h"

namespace renderer {

constexpr double kPictureClipSeconds = 5.0;  // a picture made into a clip, without --duration

struct ClipPlan {
    double fps = media::kDefaultFps;
    std::string rate = "25";  // exact: "30000/1001"
    long total = 0;           // frames expected; 0 when unknown
    // The output holds one constant rate (AVI) and --fps gave none: the
    // clip is written at `rate`, frames repeated or dropped by their times.
    bool constantForOutput = false;
    bool variableIn = false;  // the clip's frames are not evenly spaced
};

// The constant rate that keeps a clip in sync: its own for an even clip;
// for a variable-rate one the base rate its frame times fit (every frame
// kept, gaps filled by repeats) unless that is far above its average.
AVRational constantRateFor(const media::VideoFacts& video, bool& variable);

// A picture held for the whole clip.
ClipPlan planPictureClip(const Options& options);
// A clip as its stream describes it, or a sequence of `sequenceFiles`
// pictures (read at --fps or 25).
ClipPlan planDecodedClip(const Options& options, const media::VideoFacts& video, long sequenceFiles);

}  // namespace renderer
