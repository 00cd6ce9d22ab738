#include "hosting/frei0r/wrapped_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/plugin_location.h"

namespace hosting {
namespace frei0r {
namespace {

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ownFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&ownFolder), &info) || !info.dli_fname) return "";
    const std::string path = info.dli_fname;
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start) parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string wrappedModule(const std::string& folder, const std::vector<std::string>& candidates,
                          const std::string& fileName, const std::vector<std::string>& searchFolders,
                          std::string& error) {
    // The tools' own rule for a module relative to a folder; no
    // environment variable overrides it (LUMIVEX_PLUGIN names our
    // effect, not the one this module wraps).
    const std::string near = tools::findPlugin(folder, candidates, nullptr, folder);
    if (!near.empty() && isFile(near)) return near;
    for (const std::string& f : searchFolders) {
        const std::string path = f + "/" + fileName;
        if (isFile(path)) return path;
    }
    error = "no FFGL module " + fileName + " (looked for " + (near.empty() ? fileName : near);
    for (const std::string& f : searchFolders) error += ", " + f + "/" + fileName;
    error += ")";
    return "";
}

}  // namespace frei0r
}  // namespace hosting
