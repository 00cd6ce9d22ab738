// Progress on standard error while long work runs (a clip, the gallery, a
// far look time). On a terminal one status line rewrites itself; in a log
// (no terminal) a plain line comes about every tenth of the work, so long
// renders are not silent and logs stay short. --quiet drops both; the
// closing line ("wrote ...") is printed in every case.
#pragma once

#include <string>

#include "lumivex_render/progress_text.h"

namespace renderer {

class ProgressLine {
public:
    explicit ProgressLine(bool enabled);
    ~ProgressLine();
    // Shows `text` on a terminal, at most ten times a second.
    void update(const std::string& text);
    // `done` of `total` units (0: unknown), with the rate since the first call.
    void count(long done, long total, const ProgressUnit& unit);
    // Replaces the line with `text` and ends it.
    void finish(const std::string& text);

private:
    void clear();
    bool live = false;     // rewriting lines on a terminal
    bool quiet = false;    // --quiet: no progress
    bool showing = false;  // a line is on screen
    double lastUpdate = -1.0;
    long firstDone = -1, lastDone = 0;
    double firstTime = 0.0;
};

// Seconds on a monotonic clock (the renderer's own reading).
double hostSeconds();
// Sleeps until hostSeconds() >= `when`.
void sleepUntil(double when);

}  // namespace renderer
