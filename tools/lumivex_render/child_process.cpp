/*
 * Finds programs and runs one child process at a time, with optional pipes to its stdin and from
 * its stdout. A successful start() leaves the pid and this side's pipe ends in the object; the
 * read and write methods then block on those ends, and wait() collects the exit code. Closing the
 * input is how the child learns that no more data comes, so a child that reads to the end needs
 * closeInput() before wait().
 */
#include "lumivex_render/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace lumivex {

// A name with a slash is tested as it stands, without a search; otherwise the first match in PATH
// order wins. An empty result means nothing was found.
std::string findOnPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty PATH entry means the current directory, so "/bin::/usr/bin" searches "."
        // second.
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat st;
        // Directories can pass the X_OK test too, hence the check for a regular file.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::string();
}

// Reaping follows the signal so that no zombie is left; the wait lasts until the child has really
// exited.
ChildProcess::~ChildProcess() {
    closeInput();
    closeOutput();
    if (pid > 0) {
        terminate();
        wait();
    }
}

bool ChildProcess::start(const std::vector<std::string>& argv, bool pipeInput, bool pipeOutput, std::string& error,
                         bool errorsToOutput) {
    if (argv.empty()) {
        error = "nothing to run";
        return false;
    }
    // The -1 marks let the failure path close just the descriptors that were opened, as when the
    // second pipe fails after the first succeeded.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if ((pipeInput && pipe2(in, O_CLOEXEC) != 0) || (pipeOutput && pipe2(out, O_CLOEXEC) != 0)) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) close(fd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's ends become its stdin/stdout; every pipe fd is close-on-exec,
    // so none of ours leaks into it.
    if (pipeInput) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (pipeOutput) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (pipeOutput && errorsToOutput) posix_spawn_file_actions_adddup2(&actions, out[1], 2);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawnp returns the error number itself, which is why the message below uses rc and not
    // errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child holds its own copies by now. If this process kept the write end of the output
    // pipe, reads from it would never reach the end.
    if (pipeInput) close(in[0]);
    if (pipeOutput) close(out[1]);
    if (rc != 0) {
        pid = -1;
        if (pipeInput) close(in[1]);
        if (pipeOutput) close(out[0]);
        error = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    inputFd = pipeInput ? in[1] : -1;
    outputFd = pipeOutput ? out[0] : -1;
    return true;
}

// False covers both end of data and a read error; `got` tells how much arrived, so 0 means the
// stream ended before this block and a smaller count than `size` means it broke off inside it.
bool ChildProcess::readExactly(void* data, size_t size, size_t& got) {
    got = 0;
    char* p = static_cast<char*>(data);
    while (got < size) {
        const ssize_t n = read(outputFd, p + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

std::string ChildProcess::readAll() {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(outputFd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    return text;
}

// A pipe may accept only part of a block, so the loop advances by what was written until nothing
// remains.
bool ChildProcess::writeAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(inputFd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void ChildProcess::closeInput() {
    if (inputFd >= 0) close(inputFd);
    inputFd = -1;
}

void ChildProcess::closeOutput() {
    if (outputFd >= 0) close(outputFd);
    outputFd = -1;
}

// Returns the exit code, or -1 when there is no child, waiting fails or a signal ended it.
// Resetting pid makes a second call harmless and keeps terminate() from signalling a number the
// system may have reused.
int ChildProcess::wait() {
    if (pid <= 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            pid = -1;
            return -1;
        }
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::terminate() {
    if (pid > 0) kill(pid, SIGTERM);
}

}  // namespace lumivex
