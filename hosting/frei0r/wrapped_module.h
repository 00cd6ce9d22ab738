// Which FFGL module a frei0r module wraps, found from the frei0r module's
// own place as our tools find theirs: the build gives the module's file
// name and where it lies relative to the frei0r module (installed: the
// package's FFGL folder; the build tree: its top), and a module found in
// none of those is looked for by that file name in the FFGL folders
// (FFGL_PLUGIN_PATH, ~/.local/lib/ffgl, /usr/local/lib/ffgl, /usr/lib/ffgl).
#pragma once

#include <string>
#include <vector>

namespace hosting {
namespace frei0r {

// The module to load: the first of `candidates` (relative to `folder`,
// separated by ':') that is a file, else `fileName` in the first of
// `searchFolders` that has it, else "" with the places looked at in
// `error`.
std::string wrappedModule(const std::string& folder, const std::string& candidates, const std::string& fileName,
                          const std::vector<std::string>& searchFolders, std::string& error);

}  // namespace frei0r
}  // namespace hosting
