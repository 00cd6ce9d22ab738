/*
 * Works out the path of the plugin module without loading it. defaultPlugin() splits the build's
 * candidate list and hands it to findPlugin() with the executable's folder, the environment value
 * and the working folder. An environment value wins outright; otherwise the first candidate that
 * is a regular file is taken.
 */
#include "common/plugin_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

// Paths relative to the executable's folder, set by the build
// (tools/common/CMakeLists.txt): the installed layout first, then the build tree.
#ifndef LUMIVEX_PLUGIN_CANDIDATES
#define LUMIVEX_PLUGIN_CANDIDATES "../lib/vando-lumivex/ffgl/VandoLumivex.so"
#endif

namespace tools {
namespace {

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string joined(const std::string& folder, const std::string& path) {
    if (path.empty() || path[0] == '/' || folder.empty()) return path;
    return folder + (folder.back() == '/' ? "" : "/") + path;
}

// "/usr/bin/../lib/x" as "/usr/lib/x" for messages and --help; the file
// itself is the same either way.
std::string tidied(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string workingFolder() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

}  // namespace

std::string programFolder() {
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    std::string path(exe, size_t(n));
    const size_t slash = path.find_last_of('/');
    // A program directly in the root keeps the slash: "/tool" gives "/".
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

std::string findPlugin(const std::string& folder, const std::vector<std::string>& candidates,
                       const char* fromEnvironment, const std::string& working) {
    // Existence is not checked here, so a mistyped path is returned instead of a candidate.
    if (fromEnvironment && *fromEnvironment) return joined(working, fromEnvironment);
    for (const std::string& candidate : candidates) {
        const std::string path = joined(folder, candidate);
        if (isFile(path)) return tidied(path);
    }
    return candidates.empty() ? std::string() : joined(folder, candidates.front());
}

std::string defaultPlugin() {
    std::vector<std::string> candidates;
    const std::string list = LUMIVEX_PLUGIN_CANDIDATES;
    for (size_t start = 0; start <= list.size();) {
        // Without a further ':' find gives npos, which min cuts to the list's size. For "a::b" the
        // ends are 1, 2 and 4; the empty middle entry is dropped, and start becomes 5, which ends
        // the loop.
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start) candidates.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return findPlugin(programFolder(), candidates, std::getenv(kPluginEnvironment), workingFolder());
}

}  // namespace tools
