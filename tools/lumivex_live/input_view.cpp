/*
 * Turns a snapshot of the input into the texts the window shows. viewInput() goes through the
 * cases in order and returns at the first that fits: no input, signal lost, picture there, file
 * failed, live source awaited, file loading. Moving a case changes what is said when several hold
 * at once.
 */
#include "lumivex_live/input_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace live {
namespace {

// When the next attempt to open it comes; before the first frame, why the
// last one failed too (a lost stream's reason is that it went).
std::string retryText(const InputSnapshot& in) {
    using Phase = LiveSourceState::Phase;
    std::string text;
    if (!in.hasPicture && !in.source.problem.empty()) text = in.source.problem + "; ";
    if (in.source.phase == Phase::Pausing && in.source.retryAt > in.now + 0.5)
        text += "trying again in " + durationText(in.source.retryAt - in.now);
    else
        text += in.hasPicture ? "reopening it" : "trying";
    return text;
}

}  // namespace

// Rounds down and shows the two largest units: 125 gives "2 min 05 s", 3725 gives "1 h 02 min".
// Negative times, as from clocks read at slightly different moments, count as 0.
std::string durationText(double seconds) {
    const long s = std::max(0L, long(std::floor(seconds)));
    char text[32];
    if (s < 60)
        std::snprintf(text, sizeof(text), "%ld s", s);
    else if (s < 3600)
        std::snprintf(text, sizeof(text), "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof(text), "%ld h %02ld min", s / 3600, s / 60 % 60);
    return text;
}

InputView viewInput(const InputSnapshot& in) {
    InputView v;
    if (!in.open) {
        v.panel = "no input: drop a picture or clip here";
        v.centre = "Drop a picture or clip onto the window";
        return v;
    }
    // Comes before the picture case, because a lost input can still have its last frame and would
    // otherwise look healthy.
    if (in.lostSince >= 0.0) {
        const std::string since = durationText(in.now - in.lostSince);
        // The time first: the panel is narrow, a stream's name long.
        v.panel = "no signal for " + since + ": " + in.label;
        v.panelProblem = true;
        v.frozen = "FROZEN: no signal from " + in.label + " since " + since + " (" + retryText(in) + "; key I: at once)";
        return v;
    }
    if (in.hasPicture) {
        std::string size = in.ownSize.empty() ? std::to_string(in.width) + "x" + std::to_string(in.height) : in.ownSize;
        const std::string read = std::to_string(in.width) + "x" + std::to_string(in.height);
        // A 3840x2160 source reduced to 1920x1080 reads "3840x2160 (read at 1920x1080)"; with
        // equal sizes the addition is left out.
        if (!in.ownSize.empty() && in.ownSize != read) size += " (read at " + read + ")";
        v.panel = in.label + "  " + size + (in.rate.empty() ? "" : "  " + in.rate);
        return v;
    }
    if (in.failed) {
        v.panel = "no input (" + in.label + " could not be read)";
        v.panelProblem = true;
        v.centre = in.label + " could not be read: drop a picture or clip onto the window";
        return v;
    }
    if (in.live) {
        const std::string waited = "waiting for " + in.label + " (" + durationText(in.now - in.openedAt) + ")";
        v.panel = waited;
        v.panelProblem = !in.source.problem.empty();
        // The same sentence with a capital letter. After a failed attempt the reason and the time
        // of the next one follow the colon.
        v.centre = "W" + waited.substr(1) + (in.source.problem.empty() ? "" : ": " + retryText(in));
        return v;
    }
    v.panel = "loading " + in.label + " ...";
    v.centre = in.pictureSize.empty() ? "Waiting for the first frame of " + in.label
                                      : "Loading " + in.label + " (" + in.pictureSize + ") ...";
    return v;
}

}  // namespace live
