// module_loader.h for Windows: LoadLibrary / GetProcAddress / FreeLibrary.
#if defined(_WIN32)

#include "hosting/core/module_loader.h"

#include <windows.h>

namespace hosting {
namespace platform {

namespace {

// Paths are UTF-8 inside the host; Windows wants UTF-16 for anything beyond ASCII.
std::wstring widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

}  // namespace

void* openModule(const std::string& path, std::string& error) {
    // The altered search path lets a plugin's own folder satisfy its imports,
    // as hosts that load from a plugin folder do.
    HMODULE module = LoadLibraryExW(widen(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) error = "LoadLibrary failed for " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeModule(void* module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace platform
}  // namespace hosting

#endif  // _WIN32
