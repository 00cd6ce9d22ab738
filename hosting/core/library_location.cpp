/*
 * Turns a code address into the resolved folder of its library, and relative paths into resolved
 * ones under a folder. Each failure is an empty string, and an empty folder fails in turn, so
 * calls can be chained and just the last result checked.
 */
#include "hosting/core/library_location.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace hosting {

std::string folderOfLibraryHolding(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return "";
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved)) return "";
    std::string path(resolved);
    const size_t slash = path.find_last_of('/');
    // A library directly under the root has its slash at 0; keeping one character gives "/"
    // instead of the empty string that means failure.
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

std::string resolvedFrom(const std::string& folder, const std::string& relative) {
    if (folder.empty()) return "";
    const std::string joined = relative.empty() ? folder : folder + "/" + relative;
    char resolved[PATH_MAX];
    return realpath(joined.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string firstResolvedFrom(const std::string& folder, const std::string& candidates) {
    // For "a:b" the pieces start at 0 and 2, then start = 4 ends the loop. An empty piece resolves
    // to the folder itself.
    for (size_t start = 0; start <= candidates.size();) {
        const size_t colon = candidates.find(':', start);
        const size_t end = colon == std::string::npos ? candidates.size() : colon;
        const std::string found = resolvedFrom(folder, candidates.substr(start, end - start));
        if (!found.empty()) return found;
        start = end + 1;
    }
    return "";
}

}  // namespace hosting
