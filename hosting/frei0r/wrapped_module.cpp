/*
 * Picks the path of one regular file from a list of places, those near the given folder first.
 * Being a file is the only test: nothing is opened, so a returned path does not prove that the
 * module loads.
 */
#include "hosting/frei0r/wrapped_module.h"

#include <sys/stat.h>

#include "hosting/core/library_location.h"

namespace hosting {
namespace frei0r {
namespace {

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string wrappedModule(const std::string& folder, const std::string& candidates, const std::string& fileName,
                          const std::vector<std::string>& searchFolders, std::string& error) {
    // No environment variable overrides it (LUMIVEX_PLUGIN names our
    // effect, not the one this module wraps).
    const std::string near = firstResolvedFrom(folder, candidates);
    if (!near.empty() && isFile(near)) return near;
    for (const std::string& f : searchFolders) {
        const std::string path = f + "/" + fileName;
        if (isFile(path)) return path;
    }
    // Only the first candidate is named in the message: "../a:../b" gives "../a". Without a colon,
    // find returns npos and substr takes the whole text.
    const std::string first = candidates.substr(0, candidates.find(':'));
    error = "no FFGL module " + fileName + " (looked for " + (first.empty() ? fileName : folder + "/" + first);
    for (const std::string& f : searchFolders) error += ", " + f + "/" + fileName;
    error += ")";
    return "";
}

}  // namespace frei0r
}  // namespace hosting
