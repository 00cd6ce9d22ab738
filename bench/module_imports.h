// The symbols a shared library imports (undefined entries of its dynamic
// symbol table), read from the file. Lets the benchmark check that the
// GL call counter sees every GL entry point the plugin can call.
#pragma once

#include <string>
#include <vector>

namespace bench {

bool importedSymbols(const std::string& path, std::vector<std::string>& names, std::string& error);

}  // namespace bench
