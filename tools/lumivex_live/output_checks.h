// Where the run will write, checked before anything starts: a folder for
// screenshots and recordings that does not exist or cannot be written, or
// a file whose folder is missing, is a mistake on the command line, not a
// failure found after the last frame.
#pragma once

#include <string>

namespace live {

// `option` names the argument in the message ("--output-dir").
bool checkOutputFolder(const std::string& folder, const std::string& option, std::string& error);
// The folder the file goes into ("" or a bare name: the working folder),
// and that the file itself is not a folder.
bool checkOutputFile(const std::string& file, const std::string& option, std::string& error);

}  // namespace live
