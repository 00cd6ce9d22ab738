/*
 * Collects the log lines of modules in one mutex-guarded channel and forwards them to an optional
 * sink. Line numbers are not stored but follow from next and the count of kept lines.
 */
#include "hosting/core/module_log.h"

#include <deque>
#include <mutex>

namespace hosting {
namespace {

constexpr size_t kKeptLines = 32;

struct Channel {
    std::mutex lock;
    std::deque<std::string> lines;
    uint64_t next = 0;  // the number of the next line
    LogSink sink = nullptr;
};

Channel& channel() {
    static Channel c;
    return c;
}

void FF_CALL takeLine(char* text) {
    Channel& c = channel();
    // The sink is copied under the lock and called after it is released, so a sink that logs or
    // reads the channel itself does not deadlock.
    LogSink sink;
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.lines.emplace_back(text ? text : "");
        if (c.lines.size() > kKeptLines) c.lines.pop_front();
        ++c.next;
        sink = c.sink;
    }
    if (sink) sink(text ? text : "");
}

}  // namespace

FFLogCallback moduleLogCallback() { return &takeLine; }

void setModuleLogSink(LogSink sink) {
    std::lock_guard<std::mutex> hold(channel().lock);
    channel().sink = sink;
}

uint64_t moduleLogMark() {
    std::lock_guard<std::mutex> hold(channel().lock);
    return channel().next;
}

std::vector<std::string> moduleLogSince(uint64_t mark) {
    Channel& c = channel();
    std::lock_guard<std::mutex> hold(c.lock);
    // With next at 40 and 32 lines kept, the oldest is number 8: mark 5 starts there, mark 38
    // gives the last two.
    const uint64_t first = c.next - c.lines.size();
    std::vector<std::string> out;
    for (uint64_t n = std::max(mark, first); n < c.next; ++n) out.push_back(c.lines[size_t(n - first)]);
    return out;
}

}  // namespace hosting
