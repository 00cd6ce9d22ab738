/*
 * Keeps a bounded list of messages and picks from it, newest first, the error and the note to
 * show. Time comes from the caller, and add and note must use the same clock.
 */
#include "lumivex_live/status_log.h"

namespace live {

void StatusLog::add(const std::string& text, bool error, double now, const std::string& clockText) {
    // Counted before the repeat test, so repeats count too.
    if (error) ++pending;
    if (!kept.empty()) {
        StatusEntry& last = kept.back();
        if (last.text == text && last.error == error) {
            ++last.repeats;
            last.at = now;
            last.clockText = clockText;
            // An error that happens again after its dismissal shows again.
            last.dismissed = false;
            return;
        }
    }
    kept.push_back(StatusEntry{text, error, now, clockText, 1, false});
    while (kept.size() > kKept) kept.pop_front();
}

const StatusEntry* StatusLog::error() const {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (it->error && !it->dismissed) return &*it;
    return nullptr;
}

const StatusEntry* StatusLog::note(double now) const {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (now - it->at > kNoteSeconds) return nullptr;  // the rest is older still
        // A newer error is passed over and doesn't hide a note.
        if (!it->error) return &*it;
    }
    return nullptr;
}

void StatusLog::dismissErrors() {
    pending = 0;
    for (StatusEntry& e : kept) e.dismissed = true;
}

std::string firstLine(const std::string& text) {
    const size_t end = text.find('\n');
    // The dots tell that more follows.
    return end == std::string::npos ? text : text.substr(0, end) + " ...";
}

}  // namespace live
