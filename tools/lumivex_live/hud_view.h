// The figures over the effect's bottom-left corner: frames per second, the
// effect's GPU time, its size, the beat running through the bar, and what
// is shown (the input); a recording's time in the top-right corner, always.
// A line in the middle when there is
// nothing to show yet. Over it when asked: the keys' help and the log of
// messages.
#pragma once

#include <string>

#include "lumivex_live/status_log.h"
#include "lumivex_live/view_layout.h"

namespace live {

struct HudInfo {
    bool figures = true;  // false while no effect is drawn
    double fps = 0.0;
    double gpuMilliseconds = -1.0;  // negative: not measured yet
    int effectWidth = 0, effectHeight = 0;
    double bpm = 120.0;
    double barPhase = 0.0;
    bool showingInput = false;
    bool recording = false;
    double recordSeconds = 0.0;
    std::string centreText;  // "" for none
    // Over a picture that no longer changes (a live input gone): the
    // control window's own mark, never in what is recorded or shown.
    std::string frozenText;
};

// `area` in window units.
void drawHud(const Rect& area, const HudInfo& info);
// The keys, in a box in the middle of `area`.
void drawHelp(const Rect& area);
// The messages, newest at the bottom, in a box over `area` that scrolls;
// false once its close button was pressed.
bool drawLog(const Rect& area, const StatusLog& log);

}  // namespace live
