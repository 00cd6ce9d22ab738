// The FFGL effects a user can choose from: the module folders searched
// (hosting/core/module_search.h), each module described once in a child
// process (a module that crashes or hangs while it is asked what it is
// costs only itself) and remembered until its file changes.
#pragma once

#include <string>
#include <vector>

#include "hosting/core/module_description.h"

namespace obsffgl {

struct ModuleChoice {
    std::string path;
    std::string label;  // "Vando Lumivex (VandoLumivex.so)"
};

// Our package's FFGL module folder, found from this library's own folder
// ("" when there is none).
std::string packageFolder();

// The hostable effects in the module folders, in search order.
std::vector<ModuleChoice> findEffects();

// Our own effect among them ("" when it is not found): preselected.
std::string ownEffectPath();

// `path` described (remembered while the file stays the same) and checked
// to be a hostable effect; false with the reason ("it is a source, not an
// effect") when it is not.
bool describeEffect(const std::string& path, hosting::ModuleDescription& out, std::string& why);

}  // namespace obsffgl
