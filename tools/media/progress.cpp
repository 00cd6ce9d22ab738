/*
 * Turns work counts into status text and puts it on standard error. ProgressLine::count()
 * remembers the count and time of its first call, derives an average rate from them, and hands the
 * text to update() on a terminal or, in a log, prints it when reachesMilestone() agrees. finish()
 * and the destructor both go through clear(), so a status line is erased before anything else
 * takes its place.
 */
#include "media/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "media/timing.h"

namespace media {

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
    if (total <= 0) return done / 100 > before / 100;
    if (done >= total) return false;  // the closing line says it
    // Integer division numbers the tenths: with a total of 50, going from 14 to 15 moves from
    // 140/50 = 2 to 150/50 = 3 and earns a line.
    return done * 10 / total > before * 10 / total;
}

ProgressLine::ProgressLine(bool enabled) : live(enabled && isatty(STDERR_FILENO)), quiet(!enabled) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::clear() {
    if (showing) std::fputs("\r\033[K", stderr);
    showing = false;
}

void ProgressLine::update(const std::string& text) {
    if (!live) return;
    const double now = hostSeconds();
    // The interval holds only while a line is showing, so the first text after clear() appears at
    // once.
    if (showing && now - lastUpdate < 0.1) return;
    lastUpdate = now;
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    showing = true;
}

void ProgressLine::count(long done, long total, const ProgressUnit& unit) {
    if (quiet) return;
    const double now = hostSeconds();
    // Work done before the first call must not count as speed, so that call sets the base and
    // itself gets a rate of 0.
    if (firstDone < 0) {
        firstDone = done;
        firstTime = now;
    }
    const double rate = now > firstTime && done > firstDone ? double(done - firstDone) / (now - firstTime) : 0.0;
    const long before = lastDone;
    lastDone = done;
    if (live) {
        update(progressText(done, total, rate, unit));
    } else if (reachesMilestone(before, done, total)) {
        std::fprintf(stderr, "%s\n", progressText(done, total, rate, unit).c_str());
        std::fflush(stderr);
    }
}

void ProgressLine::finish(const std::string& text) {
    clear();
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace media
