/*
 * Appends log lines to one list and hands out copies, with one mutex held during each access so
 * that threads may log while another reads.
 */
#include "ffgl_host/log_capture.h"

#include <mutex>

namespace ffglhost {
namespace {
// Built on first use, so it exists however early a line arrives.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& store() {
    static std::vector<std::string> lines;
    return lines;
}
}  // namespace

void FF_CALL captureLogLine(char* text) {
    std::lock_guard<std::mutex> lock(logMutex());
    store().emplace_back(text ? text : "(null)");
}

std::vector<std::string> logLines() {
    std::lock_guard<std::mutex> lock(logMutex());
    return store();
}

size_t logLineCount() {
    std::lock_guard<std::mutex> lock(logMutex());
    return store().size();
}

void clearLogLines() {
    std::lock_guard<std::mutex> lock(logMutex());
    store().clear();
}

}  // namespace ffglhost
