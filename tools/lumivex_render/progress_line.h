// One status line on standard error that rewrites itself while long work
// runs (a clip, the gallery, a far look time). Only on a terminal: in a
// log it would be noise, so there only the closing line appears.
#pragma once

#include <string>

namespace lumivex {

class ProgressLine {
public:
    explicit ProgressLine(bool enabled);
    ~ProgressLine();
    // Shows `text`, at most ten times a second.
    void update(const std::string& text);
    // Replaces the line with `text` and ends it (printed on terminals and logs alike).
    void finish(const std::string& text);

private:
    void clear();
    bool live = false;     // rewriting lines on a terminal
    bool quiet = false;    // --quiet: nothing at all
    bool showing = false;  // a line is on screen
    double lastUpdate = -1.0;
};

// Seconds on a monotonic clock (the renderer's own reading).
double hostSeconds();
// Sleeps until hostSeconds() >= `when`.
void sleepUntil(double when);

}  // namespace lumivex
