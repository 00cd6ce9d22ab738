// What the window says about its input, as plain data from a snapshot of
// it: the panel's input line, the line over the middle of the picture
// while there is none yet, and the mark over a frozen one. No window, no
// threads: the cases are tested as a table.
#pragma once

#include <string>

#include "lumivex_live/live_source_state.h"

namespace live {

// "5 s", "2 min 05 s", "1 h 02 min".
std::string durationText(double seconds);

struct InputSnapshot {
    bool open = false;        // an input is named (it may not have shown anything yet)
    bool live = false;        // a camera or stream: waited for, reopened
    bool failed = false;      // a file that could not be read
    bool hasPicture = false;  // a frame came
    std::string label;        // "mpegts: udp://127.0.0.1:5000", "clip.mp4"
    std::string ownSize;      // the source's own size, "" unknown
    int width = 0, height = 0;  // the size frames come at (reduced when large)
    std::string rate;           // "25 fps"
    std::string pictureSize;    // a picture being loaded: its own size
    LiveSourceState source;
    double now = 0.0, openedAt = 0.0;
    double lostSince = -1.0;  // no frame since then (the newest frame's time); < 0: not lost
};

struct InputView {
    std::string panel;   // the panel's input line
    bool panelProblem = false;  // said in the error colour
    std::string centre;  // over the middle of the picture; "" none
    std::string frozen;  // over a frozen picture (control window only); "" none
};

InputView viewInput(const InputSnapshot& input);

}  // namespace live
