// Whether an output would be written over a file that is read: names are
// compared by the file behind them (device and inode, links followed), so
// a symbolic link, a hard link or another spelling of a path is caught.
// The renderer and the live window both refuse such an output before they
// write anything.
#pragma once

#include <string>
#include <vector>

namespace media {

struct SameFile {
    std::string output;  // as named in `outputs`
    std::string input;   // as named in `inputs`
};

// The first of `outputs` that is the same file as one of `inputs`. Names
// that do not exist (yet) are never the same as anything.
bool findSameFile(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs, SameFile& found);

// "OUTPUT is the same file as the input INPUT" (or "... frame F" when the
// file is a frame of the input sequence `input`), the start of every
// refusal; `shownOutput` is the output as the user should read it.
std::string sameAsInputText(const SameFile& same, const std::string& shownOutput, const std::string& input);

// The files an input names: a sequence pattern's existing frames, else the
// name itself.
std::vector<std::string> filesOfInput(const std::string& input);

}  // namespace media
