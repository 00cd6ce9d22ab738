// Which plugin module a tool loads when the command line names none.
//
// The tools carry no path of the machine that built them. They look for the
// module relative to their own executable: where `cmake --install` puts it
// (bin/ and lib/vando-lumivex/ffgl/ side by side) and where the build tree has it.
// LUMIVEX_PLUGIN in the environment overrides both, and --plugin overrides
// everything (the tools handle that themselves).
#pragma once

#include <string>
#include <vector>

namespace tools {

// The environment variable that names a plugin module.
constexpr const char* kPluginEnvironment = "LUMIVEX_PLUGIN";

// The folder of the running executable (from /proc/self/exe), "" when unknown.
std::string programFolder();

// The module to load: `fromEnvironment` when it is set and not empty (made
// absolute from `workingFolder`), else the first of `candidates` (paths
// relative to `programFolder`) that names an existing file. When none exists
// the first candidate is returned all the same, so that the error message
// names the place where the module was expected.
std::string findPlugin(const std::string& programFolder, const std::vector<std::string>& candidates,
                       const char* fromEnvironment, const std::string& workingFolder);

// findPlugin for this process: its own folder, its environment and working
// folder, and the candidates the build gave it (LUMIVEX_PLUGIN_CANDIDATES,
// separated by ':').
std::string defaultPlugin();

}  // namespace tools
