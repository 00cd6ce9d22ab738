// Where a clip's first flash is seen and its first beep heard, as a player
// times them: the first picture whose centre is bright and the first sound
// sample that is loud, each at its own stream's time (edit lists and
// stream starts applied by the demuxer). The sync check of the clip table.
#pragma once

#include <string>

namespace programtest {

struct FlashAndBeep {
    bool read = false;
    std::string error;
    double flash = -1.0, beep = -1.0;           // seconds; -1 when none
    double pictureStart = 0.0, soundStart = 0.0;  // the first picture's and the first heard sample's time
};

FlashAndBeep findFlashAndBeep(const std::string& path);

}  // namespace programtest
