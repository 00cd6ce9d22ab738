// module_loader.h for POSIX systems: dlopen / dlsym / dlclose.
#if !defined(_WIN32)

#include "hosting/core/module_loader.h"

#include <dlfcn.h>

namespace hosting {
namespace platform {

void* openModule(const std::string& path, std::string& error) {
    // RTLD_LOCAL like a real host: the plugin's symbols stay its own.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = "dlopen failed: " + std::string(why ? why : "unknown error");
    }
    return handle;
}

void* findSymbol(void* module, const char* name) {
    if (!module) return nullptr;
    return dlsym(module, name);
}

void closeModule(void* module) {
    if (module) dlclose(module);
}

}  // namespace platform
}  // namespace hosting

#endif  // !_WIN32
