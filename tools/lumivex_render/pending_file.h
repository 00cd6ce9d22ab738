// An output file is written under a temporary name beside its final one
// (same folder, so same file system) and renamed onto it only once it is
// complete: an existing file is replaced by a whole result or not at all,
// and a failed or interrupted render leaves no half-written file behind.
// The temporary name keeps the extension, which tells ffmpeg the format.
#pragma once

#include <string>

#include "common/no_copies.h"

namespace renderer {

class PendingFile : NoCopies {
public:
    PendingFile() = default;
    // Removes the temporary file unless it was committed.
    ~PendingFile();

    // Makes the empty temporary file for `output`. An output that is a
    // link to an existing file is written through: the link stays.
    bool create(const std::string& output, std::string& error);
    // Where to write meanwhile.
    const std::string& path() const { return temporary; }
    // Flushes the written file to disk and renames it onto the output.
    bool commit(std::string& error);

private:
    void discard();

    std::string target, temporary;
};

// The name the output is renamed to: `output` itself, or for a link to an
// existing file the file it points to.
std::string resolvedOutput(const std::string& output);

}  // namespace renderer
