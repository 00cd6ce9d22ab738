#include "lumivex_live/plugin_log.h"

#include <mutex>

namespace live {
namespace {

std::mutex logMutex;
std::vector<std::string> lines;

}  // namespace

void FF_CALL collectPluginLog(char* text) {
    std::string line = text ? text : "(null)";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::lock_guard<std::mutex> lock(logMutex);
    // A module that logs every frame must not fill the memory.
    if (lines.size() < 1000) lines.push_back(line);
}

std::vector<std::string> takePluginLog() {
    std::lock_guard<std::mutex> lock(logMutex);
    std::vector<std::string> out;
    out.swap(lines);
    return out;
}

}  // namespace live
