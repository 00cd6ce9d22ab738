// What the window has to say, kept apart from the controls: the panel's
// status area has room for exactly one error and one note, so nothing
// below it ever moves. An error stays until dismissed; a note for a few
// seconds. Everything said stays in a log of the last entries, to scroll
// back through. A repeat of the newest entry counts up instead of adding a
// line.
#pragma once

#include <deque>
#include <string>

namespace live {

struct StatusEntry {
    std::string text;
    bool error = false;
    double at = 0.0;        // when it was said, on the caller's clock
    std::string clockText;  // the time of day it was said, "21:04:59"
    long repeats = 1;
    bool dismissed = false;  // errors only
};

class StatusLog {
public:
    static constexpr size_t kKept = 200;
    static constexpr double kNoteSeconds = 8.0;

    void add(const std::string& text, bool error, double now, const std::string& clockText = "");
    // The newest error not dismissed yet; null when there is none.
    const StatusEntry* error() const;
    // How many errors (each repeat too) came since the last dismissal: a
    // count of its own, so it goes past what the log keeps.
    long pendingErrors() const { return pending; }
    // The newest note said in the last kNoteSeconds; null when there is none.
    const StatusEntry* note(double now) const;
    void dismissErrors();
    // Oldest first.
    const std::deque<StatusEntry>& entries() const { return kept; }

private:
    std::deque<StatusEntry> kept;
    long pending = 0;
};

// The first line of a message, for the one-line status area.
std::string firstLine(const std::string& text);

}  // namespace live
