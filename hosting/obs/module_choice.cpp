/*
 * Finds the FFGL files in the module folders and keeps those that can be hosted as effects.
 * findEffects() puts each path through describeEffect(), which has the module described in a child
 * process and keeps the answer, good or bad, in a map its callers share under one mutex.
 * ownEffectPath() needs no description and compares file names only.
 */
#include "module_choice.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

#include "hosting/core/isolated_description.h"
#include "hosting/core/library_location.h"
#include "hosting/core/module_search.h"

// Our package's FFGL module folder relative to this library's folder, set
// by the build: as Debian installs it, as a user's plugin folder holds it,
// and in the build tree.
#ifndef OBSFFGL_PACKAGE_MODULES
#define OBSFFGL_PACKAGE_MODULES "../../vando-lumivex/ffgl"
#endif

namespace obsffgl {
namespace {

constexpr const char* kOwnModuleFile = "VandoLumivex.so";

struct Described {
    // A size of -1 matches no real file, so a new entry is described on its first use.
    long long modified = 0, size = -1;
    bool ok = false;
    hosting::ModuleDescription description;
    std::string why;
};

std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string packageFolder() {
    // The address of this function tells which loaded library holds it, and so where the relative
    // path starts.
    return hosting::firstResolvedFrom(hosting::folderOfLibraryHolding(reinterpret_cast<const void*>(&packageFolder)),
                                      OBSFFGL_PACKAGE_MODULES);
}

bool describeEffect(const std::string& path, hosting::ModuleDescription& out, std::string& why) {
    static std::mutex lock;
    static std::map<std::string, Described> known;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        why = "the file is missing";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "it is no file";
        return false;
    }
    // Held while the child runs too: a second caller asking for the same path waits, then finds
    // the answer.
    std::lock_guard<std::mutex> hold(lock);
    Described& d = known[path];
    // A change of either time or size drops the old answer, a refusal included.
    if (d.modified != (long long)st.st_mtime || d.size != (long long)st.st_size) {
        d = Described();
        d.modified = st.st_mtime;
        d.size = st.st_size;
        d.ok = hosting::describeInChild(path, d.description, d.why);
        if (d.ok) {
            d.why = hosting::whyNotHostableEffect(d.description);
            d.ok = d.why.empty();
        }
    }
    out = d.description;
    why = d.why;
    return d.ok;
}

std::vector<ModuleChoice> findEffects() {
    std::vector<ModuleChoice> choices;
    for (const std::string& path : hosting::findModules(hosting::moduleFoldersFromEnvironment(packageFolder()))) {
        hosting::ModuleDescription d;
        std::string why;
        if (describeEffect(path, d, why)) choices.push_back({path, d.name + " (" + fileName(path) + ")"});
    }
    return choices;
}

std::string ownEffectPath() {
    for (const std::string& path : hosting::findModules(hosting::moduleFoldersFromEnvironment(packageFolder())))
        if (fileName(path) == kOwnModuleFile) return path;
    return "";
}

}  // namespace obsffgl
