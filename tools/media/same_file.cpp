/*
 * Compares files by device and inode: the inputs go into a map under that pair, and each output is
 * looked up in it. filesOfInput() expands an input into the paths that exist for it, and
 * sameAsInputText() words a match.
 */
#include "media/same_file.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include "media/sequence_pattern.h"

namespace media {

bool findSameFile(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs, SameFile& found) {
    // The map points into `inputs`, which outlives it. For two inputs that are one file, emplace
    // keeps the first name.
    std::map<std::pair<dev_t, ino_t>, const std::string*> read;
    struct stat st;
    for (const std::string& in : inputs)
        if (!in.empty() && stat(in.c_str(), &st) == 0) read.emplace(std::make_pair(st.st_dev, st.st_ino), &in);
    for (const std::string& out : outputs) {
        if (out.empty() || stat(out.c_str(), &st) != 0) continue;
        const auto same = read.find(std::make_pair(st.st_dev, st.st_ino));
        if (same == read.end()) continue;
        found = SameFile{out, *same->second};
        return true;
    }
    return false;
}

std::string sameAsInputText(const SameFile& same, const std::string& shownOutput, const std::string& input) {
    return shownOutput + " is the same file as the input" + (same.input == input ? " " + input : " frame " + same.input);
}

std::vector<std::string> filesOfInput(const std::string& input) {
    // A file that exists under the name as typed is that file, even when its
    // name holds a '%'.
    struct stat st;
    // A pattern that cannot be parsed or listed yields an empty list, and the reason is dropped.
    if (!isSequencePattern(input) || stat(input.c_str(), &st) == 0) return {input};
    SequencePattern pattern;
    std::vector<SequenceFile> frames;
    std::string ignored;
    std::vector<std::string> files;
    if (parseSequencePattern(input, pattern, ignored) && listSequenceFiles(pattern, frames, ignored))
        for (const SequenceFile& f : frames) files.push_back(f.path);
    return files;
}

}  // namespace media
