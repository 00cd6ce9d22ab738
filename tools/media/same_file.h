// An output must never land on one of the job's inputs. Files are compared
// by device and inode after following links, so a link, a hard link or
// another spelling of a name is caught too. The renderer and the live
// window both ask before they write.
#pragma once

#include <string>
#include <vector>

namespace media {

// False with a message when an existing file of `outputs` (the output, or
// the existing frames of an output pattern; `userOutput` as typed) is one of
// `inputs` (the input, or the frames of an input pattern; `userInput` as
// typed).
bool checkOutputIsNoInput(const std::string& userInput, const std::vector<std::string>& inputs,
                          const std::string& userOutput, const std::vector<std::string>& outputs, std::string& error);

}  // namespace media
