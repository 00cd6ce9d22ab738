// The words of the progress report, apart from the terminal handling: what
// a line says for a count of done work, and when a log (no terminal) gets
// a line, about every tenth of the work, so long renders are not silent
// yet logs stay short.
#pragma once

#include <string>

namespace renderer {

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

}  // namespace renderer
