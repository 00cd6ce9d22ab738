// Names for what the keys save: "lumivex-live-20250314-213005.png" in the
// output folder, with "-2", "-3" ... when a name of that second is taken,
// so nothing is ever written over.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace live {

std::string timestampedName(const std::string& folder, const std::string& extension, std::time_t now,
                            const std::function<bool(const std::string&)>& exists);

}  // namespace live
