// Where host programs look for FFGL modules, and what they find there.
// The folders, in order: those of FFGL_PLUGIN_PATH (colon-separated),
// ~/.local/lib/ffgl, /usr/local/lib/ffgl, /usr/lib/ffgl, then our
// package's own plugin folder. A module is a regular file ending in ".so";
// the first of a name wins, so a user's folder overrides the system's.
#pragma once

#include <string>
#include <vector>

namespace hosting {

constexpr const char* kModulePathVariable = "FFGL_PLUGIN_PATH";

// `pathVariable`: the variable's value (null when unset); `home`: $HOME
// (null or empty: no user folder); `packageFolder`: our package's plugin
// folder ("" for none).
std::vector<std::string> moduleFolders(const char* pathVariable, const char* home, const std::string& packageFolder);

// The folders as this process's environment gives them.
std::vector<std::string> moduleFoldersFromEnvironment(const std::string& packageFolder);

// The module files in `folders`, sorted by name within a folder, a file
// name met again in a later folder left out.
std::vector<std::string> findModules(const std::vector<std::string>& folders);

}  // namespace hosting
