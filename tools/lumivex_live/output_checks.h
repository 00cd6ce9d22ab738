// Where the run will write, checked before anything starts: a folder for
// screenshots and recordings that does not exist or cannot be written, or
// a file whose folder is missing, is a mistake on the command line, not a
// failure found after the last frame. So is an output that is a file the
// window reads: writing it would destroy the show's own material.
#pragma once

#include <string>

namespace live {

// `option` names the argument in the message ("--output-dir").
bool checkOutputFolder(const std::string& folder, const std::string& option, std::string& error);
// The folder the file goes into ("" or a bare name: the working folder),
// and that the file itself is not a folder.
bool checkOutputFile(const std::string& file, const std::string& option, std::string& error);

// False with a message when `output` is the same file (links followed) as
// the input, a frame of an input sequence, or the running module. `what`
// names the output in the message ("--record", "screenshot").
bool checkNotRead(const std::string& output, const std::string& what, const std::string& input,
                  const std::string& module, std::string& error);

}  // namespace live
