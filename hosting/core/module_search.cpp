/*
 * Builds an ordered list of folders and collects the module files in them. The order is the
 * priority: when two folders hold the same file name, findModules keeps the one from the earlier
 * folder.
 */
#include "hosting/core/module_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace hosting {
namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    // The strict comparison rejects a file named just ".so".
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<std::string> moduleFolders(const char* pathVariable, const char* home, const std::string& packageFolder) {
    std::vector<std::string> folders;
    auto add = [&folders](const std::string& f) {
        // Relative folders would depend on where the host was started.
        if (!f.empty() && f[0] == '/' && std::find(folders.begin(), folders.end(), f) == folders.end())
            folders.push_back(f);
    };
    if (pathVariable) {
        std::string list(pathVariable);
        size_t start = 0;
        for (;;) {
            const size_t colon = list.find(':', start);
            // Empty pieces are dropped by add, so "/a::/b" gives /a and /b.
            add(list.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    if (home && *home) add(std::string(home) + "/.local/lib/ffgl");
    add("/usr/local/lib/ffgl");
    add("/usr/lib/ffgl");
    add(packageFolder);
    return folders;
}

std::vector<std::string> moduleFoldersFromEnvironment(const std::string& packageFolder) {
    // Either variable may be unset; moduleFolders skips a null pointer.
    return moduleFolders(std::getenv(kModulePathVariable), std::getenv("HOME"), packageFolder);
}

std::vector<std::string> findModules(const std::vector<std::string>& folders) {
    std::vector<std::string> found;
    std::set<std::string> names;
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        // A folder that is missing or cannot be read is skipped, since the standard folders need
        // not exist.
        if (!dir) continue;
        std::vector<std::string> here;
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (!endsWith(name, ".so")) continue;
            struct stat st;
            // stat follows symbolic links, so a link to a regular file counts, while a dangling
            // link or a directory named x.so does not.
            if (stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            here.push_back(name);
        }
        closedir(dir);
        // readdir gives no fixed order; sorting makes the result the same from run to run.
        std::sort(here.begin(), here.end());
        // With /a before /b, /a/x.so is kept and /b/x.so is left out, because insert reports the
        // name as already present.
        for (const std::string& name : here)
            if (names.insert(name).second) found.push_back(folder + "/" + name);
    }
    return found;
}

}  // namespace hosting
