// Progress on standard error while long work runs (a clip, the gallery, a
// far look time). On a terminal one status line rewrites itself; in a log
// (no terminal) a plain line comes about every tenth of the work, so long
// renders are not silent and logs stay short. --quiet drops both; the
// closing line ("wrote ...") is printed in every case. The words of a line
// are plain functions, apart from the terminal handling.
#pragma once

#include <string>

namespace media {

struct ProgressUnit {
    const char* name;  // singular: "frame"
    const char* rate;  // per second: "fps"
};

// "1 frame", "90 frames".
std::string countText(long count, const char* singular);

// "42.0 %  21/50 frames  12.3 fps  2.3 s left"; without a known total only
// the count and rate; without a rate (perSecond <= 0) no rate or time left.
std::string progressText(long done, long total, double perSecond, const ProgressUnit& unit);

// Whether going from `before` to `done` passes a tenth of `total` (every
// 100 when the total is unknown): the points where a log gets a line.
// The end itself is left to the closing line.
bool reachesMilestone(long before, long done, long total);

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

}  // namespace media
