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

// A named temporary file for `target`, made and watched (removed on an
// interrupt); -1 with errno set when it cannot be made.
int makeNamed(const std::string& target, std::string& made) {
    const NameParts p = splitName(target);
    std::string pattern = p.folder + "/." + p.stem + "-" + std::to_string(getpid()) + "-XXXXXX" + p.extension;
    InterruptHold hold;
    const int fd = mkstemps(&pattern[0], int(p.extension.size()));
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
    const std::string head = "." + p.stem + "-";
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
        // Not close-on-exec: ffmpeg opens it as /proc/self/fd/N.
        fd = open(p.folder.empty() ? "/" : p.folder.c_str(), O_TMPFILE | O_RDWR, 0600);
        if (fd >= 0) {
            temporary = "/proc/self/fd/" + std::to_string(fd);
            // Reached and linked through /proc: without it, a named file.
            if (access(temporary.c_str(), W_OK) == 0) {
                fchmod(fd, mode);
                return true;
            }
            close(fd);
            fd = -1;
            temporary.clear();
        }
        // A file system without unnamed files: a named one then.
    }
    const int named = makeNamed(target, temporary);
    if (named < 0) {
        error = out + ": cannot write in its folder (" + std::strerror(errno) + ")";
        return false;
    }
    fchmod(named, mode);
    close(named);
    return true;
}

bool PendingFile::commit(std::string& error) {
    if (fd >= 0) {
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
            temporary.clear();
            return true;
        }
        error = writeFailure(output, errno);
        return false;
    }
    const int file = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = file >= 0 && fsync(file) == 0;
    const int why = errno;
    if (file >= 0) close(file);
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
    if (fd >= 0) {
        close(fd);  // an unnamed file goes with its last descriptor
        fd = -1;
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
