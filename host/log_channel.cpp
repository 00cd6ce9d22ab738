#include "host/log_channel.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace fx {
namespace {
// Hosts may switch logging from any thread while instances draw on others.
// A line already on its way when the callback is switched may still reach
// the callback it read; every later line sees the new one.
std::atomic<FFLogCallback> logCallback{nullptr};
}  // namespace

void setLogCallback(FFLogCallback callback) { logCallback.store(callback, std::memory_order_release); }

void logMessage(const char* format, ...) {
    if (!format) return;
    // Fixed stack buffer: logging must never allocate, even inside a frame.
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0) line[0] = '\0';  // formatting error: an empty line rather than garbage
    const FFLogCallback callback = logCallback.load(std::memory_order_acquire);
    if (callback) callback(line);
}

}  // namespace fx
