// Platform part of module loading: open a plugin library, find an exported
// symbol, close it. module_loader_dlopen.cpp implements it for Linux and
// macOS; a Windows build of the host supplies LoadLibrary/GetProcAddress in
// its own file with the same three functions.
#pragma once

#include <string>

namespace hosting {
namespace platform {

// Opens the library at `path`; null on failure, with the reason in `error`.
void* openModule(const std::string& path, std::string& error);
// The address of the exported `name`, or null.
void* findSymbol(void* module, const char* name);
// Closes what openModule opened; null is ignored.
void closeModule(void* module);

}  // namespace platform
}  // namespace hosting
