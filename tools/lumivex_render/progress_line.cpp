/*
 * Reports progress on standard error, as one rewritten line on a terminal or as occasional plain
 * lines in a log. count works out the rate and hands its text to update when live, or prints it at
 * a milestone; finish prints the closing text even when quiet.
 */
#include "lumivex_render/progress_line.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace renderer {

double hostSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void sleepUntil(double when) {
    // The clock is read again after each sleep, so an early wake sleeps the rest; a time already
    // past returns at once.
    for (double now = hostSeconds(); now < when; now = hostSeconds())
        std::this_thread::sleep_for(std::chrono::duration<double>(when - now));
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
    // Text that comes within 0.1 s of the last is dropped, not queued; with no line showing it is
    // printed at once.
    if (showing && now - lastUpdate < 0.1) return;
    lastUpdate = now;
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    showing = true;
}

void ProgressLine::count(long done, long total, const ProgressUnit& unit) {
    if (quiet) return;
    const double now = hostSeconds();
    // The first call sets the baseline for the rate: 0 done at 10 s, then 30 at 12 s, gives 15 per
    // second.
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

}  // namespace renderer
