/*
 * Builds the text of a progress report and decides when a log gets one, from plain numbers with no
 * state kept between calls.
 */
#include "lumivex_render/progress_text.h"

#include <algorithm>
#include <cstdio>

namespace renderer {

std::string countText(long count, const char* singular) {
    return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

std::string progressText(long done, long total, double perSecond, const ProgressUnit& unit) {
    char text[160];
    std::string line;
    if (total > 0) {
        // A container's frame count can be a frame short of what comes.
        total = std::max(total, done);
        std::snprintf(text, sizeof(text), "%.1f %%  %ld/%s", 100.0 * double(done) / double(total), done,
                      countText(total, unit.name).c_str());
        line = text;
    } else {
        line = countText(done, unit.name);
    }
    if (perSecond > 0) {
        std::snprintf(text, sizeof(text), "  %.1f %s", perSecond, unit.rate);
        line += text;
        if (total > 0) {
            std::snprintf(text, sizeof(text), "  %.1f s left", double(total - done) / perSecond);
            line += text;
        }
    }
    return line;
}

bool reachesMilestone(long before, long done, long total) {
    if (done <= before) return false;
    // With no known total, going from 99 to 100 or from 180 to 205 crosses a hundred and earns a
    // line.
    if (total <= 0) return done / 100 > before / 100;
    if (done >= total) return false;  // the closing line says it
    // Integer division counts whole tenths: with a total of 50, going from 4 to 5 moves from 0 to
    // 1 and earns a line, while 5 to 9 stays at 1.
    return done * 10 / total > before * 10 / total;
}

}  // namespace renderer
