#include "media/pending_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "media/interruption.h"

namespace media {
namespace {

// The mode a new file gets from open(..., 0666): the umask's part of it.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

struct NameParts {
    std::string folder, stem, extension;
};

NameParts splitName(const std::string& path) {
    NameParts p;
    const size_t slash = path.find_last_of('/');
    p.folder = slash == std::string::npos ? "." : path.substr(0, slash);  // "" for the root
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    p.stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    p.extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    return p;
}

// The part of a file name's stem a temporary name keeps: all of it when
// ".STEM-PID-XXXXXX.EXT" fits the file system's name limit, else its
// start, cut between characters (never inside a UTF-8 sequence). A long
// but legal output name must not fail for its temporary's sake.
std::string temporaryStem(const std::string& stem, const std::string& extension) {
    const size_t fixed = 1 + 1 + 10 + 7 + extension.size();  // '.', '-', the longest pid, "-XXXXXX"
    if (fixed + stem.size() <= NAME_MAX) return stem;
    size_t keep = fixed < NAME_MAX ? NAME_MAX - fixed : 0;
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    return stem.substr(0, keep);
}

// A named temporary file for `target`, made and watched (removed on an
// interrupt); -1 with errno set when it cannot be made.
int makeNamed(const std::string& target, std::string& made) {
    const NameParts p = splitName(target);
    // An extension too long for any temporary name is left off: the
    // temporary's name says nothing to the writer, which is told the format.
    const std::string extension = p.extension.size() > NAME_MAX / 2 ? std::string() : p.extension;
    std::string pattern = p.folder + "/." + temporaryStem(p.stem, extension) + "-" + std::to_string(getpid()) +
                          "-XXXXXX" + extension;
    InterruptHold hold;
    const int fd = mkostemps(&pattern[0], int(extension.size()), O_CLOEXEC);
    if (fd >= 0) {
        made = pattern;
        watchPendingFile(made);
    }
    return fd;
}

// When process `pid` started, in seconds since 1970; 0 when unknown.
double processStart(long pid) {
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0.0;
    // Field 22, the start in clock ticks after boot, is the 20th after the name.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    const double ticks = std::atof(field.c_str());
    std::ifstream system("/proc/stat");
    for (std::string key; system >> key;) {
        double value = 0;
        system >> value;
        if (key == "btime") return value + ticks / double(sysconf(_SC_CLK_TCK));
        system.ignore(1 << 20, '\n');
    }
    return 0.0;
}

}  // namespace

std::string resolvedOutput(const std::string& output) {
    struct stat st;
    if (lstat(output.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return output;
    char resolved[PATH_MAX];
    return realpath(output.c_str(), resolved) ? std::string(resolved) : output;
}

std::string writeFailure(const std::string& output, int error) {
    if (error == ENOSPC) return output + ": no space left on device";
    if (error == EDQUOT) return output + ": disk quota exceeded";
    if (error == EFBIG) return output + ": file size limit reached";
    return output + ": cannot write (" + std::strerror(error) + ")";
}

bool isTemporaryOf(const std::string& outputName, const std::string& name, long& pid) {
    const NameParts p = splitName(outputName);
    const std::string head = "." + temporaryStem(p.stem, p.extension) + "-";
    if (name.size() < head.size() + 8 + p.extension.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - p.extension.size(), p.extension.size(), p.extension) != 0)
        return false;
    // PID-XXXXXX between the two.
    const std::string middle = name.substr(head.size(), name.size() - head.size() - p.extension.size());
    const size_t dash = middle.size() - 7;
    if (middle[dash] != '-' || dash == 0 || dash > 10) return false;
    for (size_t i = 0; i < dash; ++i)
        if (!std::isdigit(static_cast<unsigned char>(middle[i]))) return false;
    for (size_t i = dash + 1; i < middle.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(middle[i]))) return false;
    pid = std::atol(middle.substr(0, dash).c_str());
    return pid > 0;
}

void removeStaleTemporaries(const std::string& output) {
    const std::string target = resolvedOutput(output);
    const NameParts p = splitName(target);
    const std::string folder = p.folder.empty() ? "/" : p.folder;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string outputName = p.stem + p.extension;
    while (dirent* e = readdir(dir)) {
        long pid = 0;
        if (!isTemporaryOf(outputName, e->d_name, pid)) continue;
        const std::string file = folder + "/" + e->d_name;
        struct stat written;
        if (lstat(file.c_str(), &written) != 0 || !S_ISREG(written.st_mode) || written.st_uid != geteuid()) continue;
        const bool gone = kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        const double started = gone ? 0.0 : processStart(pid);
        const bool reused = started > 0.0 && started > double(written.st_mtime) + 2.0;
        if (gone || reused) unlink(file.c_str());
    }
    closedir(dir);
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::create(const std::string& out, std::string& error, Kind kind) {
    discard();
    output = out;
    target = resolvedOutput(out);
    // mkstemps and O_TMPFILE make the file private; the result gets the
    // mode the replaced file had, or what a new file would get.
    struct stat st;
    const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    if (kind == Kind::Unnamed) {
        const NameParts p = splitName(target);
        fd = open(p.folder.empty() ? "/" : p.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Linked into place through /proc at commit: without it, a named file.
            temporary = "/proc/self/fd/" + std::to_string(fd);
            if (access(temporary.c_str(), W_OK) == 0) {
                isUnnamed = true;
                fchmod(fd, mode);
                return true;
            }
            close(fd);
            fd = -1;
            temporary.clear();
        }
        // A file system without unnamed files: a named one then.
    }
    fd = makeNamed(target, temporary);
    if (fd < 0) {
        error = out + ": cannot write in its folder (" + std::strerror(errno) + ")";
        return false;
    }
    fchmod(fd, mode);
    return true;
}

bool PendingFile::commit(std::string& error) {
    if (isUnnamed) {
        if (fsync(fd) != 0) {
            error = writeFailure(output, errno);
            return false;
        }
        // Linked under a fresh hidden name, then renamed over the output:
        // link() never replaces a file.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string named;
            const int probe = makeNamed(target, named);
            if (probe < 0) break;
            close(probe);
            InterruptHold hold;
            unlink(named.c_str());
            if (linkat(AT_FDCWD, temporary.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                const int why = errno;
                forgetPendingFile();
                if (why == EEXIST) continue;
                error = writeFailure(output, why);
                return false;
            }
            if (rename(named.c_str(), target.c_str()) != 0) {
                const int why = errno;
                unlink(named.c_str());
                forgetPendingFile();
                error = target + ": cannot replace it (" + std::strerror(why) + ")";
                return false;
            }
            forgetPendingFile();
            close(fd);
            fd = -1;
            isUnnamed = false;
            temporary.clear();
            return true;
        }
        error = writeFailure(output, errno);
        return false;
    }
    const bool synced = fd >= 0 && fsync(fd) == 0;
    const int why = errno;
    if (fd >= 0) close(fd);
    fd = -1;
    if (!synced) {
        error = writeFailure(output, why);
        return false;
    }
    InterruptHold hold;
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        error = target + ": cannot replace it (" + std::strerror(errno) + ")";
        return false;
    }
    forgetPendingFile();
    temporary.clear();
    return true;
}

void PendingFile::discard() {
    if (fd >= 0) close(fd);  // an unnamed file goes with its last descriptor
    fd = -1;
    if (isUnnamed) {
        isUnnamed = false;
        temporary.clear();
        return;
    }
    if (temporary.empty()) return;
    InterruptHold hold;
    unlink(temporary.c_str());
    forgetPendingFile();
    temporary.clear();
}

}  // namespace media
