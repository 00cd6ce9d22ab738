// Files dropped onto a window of this X display, as a file manager drops
// them (the XDND protocol, text/uri-list): xdotool moves keys and the
// mouse but carries no files.
#pragma once

#include <string>
#include <vector>

namespace livetest {

// Drops `paths` onto the X window `window` (its id, as xdotool prints it)
// at (x, y) inside it. False with the reason when the window did not take
// them within `seconds`.
bool dropFiles(const std::string& window, int x, int y, const std::vector<std::string>& paths, double seconds,
               std::string& error);

}  // namespace livetest
