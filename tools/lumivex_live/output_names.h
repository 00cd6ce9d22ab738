// Names for what the keys save: "lumivex-live-20250314-213005.png" in the
// output folder, with "-2", "-3" ... when a name of that second is taken,
// so nothing is ever written over.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace live {

// The first name of that second that `exists` says is free.
std::string timestampedName(const std::string& folder, const std::string& extension, std::time_t now,
                            const std::function<bool(const std::string&)>& exists);

// Writes a new file under the first free name of that second: `write`
// fills a hidden file in the folder, which is then linked under the name.
// A link never replaces a file, so a name taken meanwhile (another press
// in the same second, another window) moves on to the next; the checks
// and the write cannot race. `saved` gets the name; on failure nothing is
// left behind.
bool saveUnderFreeName(const std::string& folder, const std::string& extension, std::time_t now,
                       const std::function<bool(const std::string& path, std::string& error)>& write,
                       std::string& saved, std::string& error);

}  // namespace live
