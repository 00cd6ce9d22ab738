// An output file is written under a temporary name beside its final one
// (same folder, so same file system) and renamed onto it only once it is
// complete: an existing file is replaced by a whole result or not at all,
// and a failed or interrupted render leaves no half-written file behind.
//
// Two kinds of temporary file:
// - unnamed (Unnamed, where the file system has O_TMPFILE): it has no name
//   at all until commit() links it into place, so even a render killed with
//   SIGKILL leaves nothing.
// - named, ".NAME-PID-XXXXXX.EXT": hidden, with the writer's process id; a
//   long NAME is cut so the whole stays within the file system's name
//   limit (an output name may use all of it). A later render of the same
//   output removes the ones whose process is gone (removeStaleTemporaries,
//   once per output: a sequence's frames do not each scan the folder).
#pragma once

#include <string>

#include "common/no_copies.h"

namespace media {

class PendingFile : NoCopies {
public:
    enum class Kind { Named, Unnamed };

    PendingFile() = default;
    // Removes the temporary file unless it was committed.
    ~PendingFile();

    // Makes the empty temporary file for `output`, unnamed when asked and
    // possible, else named. An output that is a link to an existing file is
    // written through: the link stays.
    bool create(const std::string& output, std::string& error, Kind kind = Kind::Named);
    // Where to write meanwhile: an open descriptor (read-write, at its
    // start), owned here. path() is the temporary's name, for writers that
    // take names (an unnamed file's is only valid in this process).
    int descriptor() const { return fd; }
    const std::string& path() const { return temporary; }
    bool unnamed() const { return isUnnamed; }
    // Flushes the written file to disk and puts it in place of the output.
    bool commit(std::string& error);

private:
    void discard();

    std::string output, target, temporary;
    int fd = -1;  // the file being written
    bool isUnnamed = false;
};

// The name the output is renamed to: `output` itself, or for a link to an
// existing file the file it points to.
std::string resolvedOutput(const std::string& output);

// Whether `name` (without folder) is a named temporary file of `output`'s
// file name, and the process id it carries.
bool isTemporaryOf(const std::string& outputName, const std::string& name, long& pid);

// Removes the named temporary files of `output` left by renders that are
// gone (killed, or a machine that went down). A file of a process that
// still runs stays, unless the process started after the file was last
// written (then its number was reused).
void removeStaleTemporaries(const std::string& output);

// A write failure in words that name the output: "no space left on
// device" for a full disk.
std::string writeFailure(const std::string& output, int error);

}  // namespace media
