/*
 * Output is built in a hidden temporary file beside the target and takes the target's place by
 * rename. The calls run create, then the caller's writes to path(), then commit; a file left
 * uncommitted is unlinked by the destructor through discard. A non-empty temporary marks a file
 * that still needs cleanup.
 */
#include "lumivex_render/pending_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "lumivex_render/interruption.h"

namespace renderer {
namespace {

// The mode a new file gets from open(..., 0666): the umask's part of it.
mode_t newFileMode() {
    // umask can only be read by setting it, so the old value is put back at once; a mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string resolvedOutput(const std::string& output) {
    struct stat st;
    if (lstat(output.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return output;
    char resolved[PATH_MAX];
    return realpath(output.c_str(), resolved) ? std::string(resolved) : output;
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::create(const std::string& output, std::string& error) {
    discard();
    target = resolvedOutput(output);
    // For "out/clip.mp4" the pattern is "out/.clip-XXXXXX.mp4". A leading dot starts no extension,
    // so ".cfg" is all stem.
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);  // "" for the root
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    std::string pattern = folder + "/." + stem + "-XXXXXX" + extension;

    int fd = -1;
    {
        InterruptHold hold;
        fd = mkstemps(&pattern[0], int(extension.size()));
        if (fd >= 0) {
            temporary = pattern;
            watchPendingFile(temporary);
        }
    }
    if (fd < 0) {
        error = output + ": cannot write in its folder (" + std::strerror(errno) + ")";
        return false;
    }
    // mkstemps makes the file private; the result gets the mode the replaced
    // file had, or what a new file would get.
    struct stat st;
    fchmod(fd, stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode());
    close(fd);
    return true;
}

bool PendingFile::commit(std::string& error) {
    // create closed its descriptor, so the file is opened again for fsync; doing this before the
    // rename keeps a crash from leaving the output name on unwritten data.
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (!synced) {
        error = target + ": cannot write (" + std::strerror(errno) + ")";
        return false;
    }
    InterruptHold hold;
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        error = target + ": cannot replace it (" + std::strerror(errno) + ")";
        return false;
    }
    forgetPendingFile();
    // With the name empty, discard does nothing more; after a failed rename it stays set, so the
    // destructor still unlinks the file.
    temporary.clear();
    return true;
}

void PendingFile::discard() {
    if (temporary.empty()) return;
    InterruptHold hold;
    unlink(temporary.c_str());
    forgetPendingFile();
    temporary.clear();
}

}  // namespace renderer
