#include "host/log_channel.h"

#include <cstdarg>
#include <cstdio>

namespace fx {
namespace {
// Written by SetLogCallback and read by logMessage without locking: hosts set
// it once after loading, from the thread that later makes the requests.
FFLogCallback logCallback = nullptr;
}  // namespace

void setLogCallback(FFLogCallback callback) { logCallback = callback; }

void logMessage(const char* format, ...) {
    if (!format) return;
    // Fixed stack buffer: logging must never allocate, even inside a frame.
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0) line[0] = '\0';  // formatting error: an empty line rather than garbage
    FFLogCallback callback = logCallback;
    if (callback) callback(line);
}

}  // namespace fx
