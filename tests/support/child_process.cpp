/*
 * Runs a child program through posix_spawn and talks to it over pipes, holding the process id and
 * descriptors as -1 whenever there is nothing to use. A successful start fills them in; the read
 * and write calls then loop over partial transfers and interrupted system calls. A caller feeds
 * input, closes it, drains output and then waits, because a child blocked on a full pipe does not
 * exit. Captured error text goes to a file that outlives the child, so it can still be read after
 * the wait.
 */
#include "support/child_process.h"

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

namespace programtest {

std::string findOnPath(const std::string& program) {
    // A name with a slash is a path already, so PATH is not searched, just as a shell does it.
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty entry in PATH means the current directory. With "/a::/b" and program x, the
        // candidates are "/a/x", "./x" and "/b/x", in that order.
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat st;
        // Directories usually pass the X_OK test too, so the regular file check keeps a directory
        // of the same name from being returned.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::string();
}

namespace {

// An unnamed file for a child's standard error: unlike a pipe it never
// fills up and stalls the child while we are busy elsewhere.
int makeErrorFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/lumivex-render-XXXXXX";
    // mkostemp writes the chosen name over the X's in place, so it needs the string's own buffer,
    // and `name` is then the real path that unlink takes. The file lives on until its last
    // descriptor closes.
    const int fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

}  // namespace

ChildProcess::~ChildProcess() {
    closeInput();
    closeOutput();
    // Killing comes before waiting, since waiting for a child that is still running could block
    // forever. The wait then collects it, so no zombie stays behind.
    if (pid > 0) {
        terminate();
        wait();
    }
    if (errorFd >= 0) close(errorFd);
}

bool ChildProcess::start(const std::vector<std::string>& argv, bool pipeInput, bool pipeOutput, std::string& error,
                         ErrorStream errors) {
    if (argv.empty()) {
        error = "nothing to run";
        return false;
    }
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if ((pipeInput && pipe2(in, O_CLOEXEC) != 0) || (pipeOutput && pipe2(out, O_CLOEXEC) != 0)) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        // The message is built before this loop because close may change errno. Ends that were
        // never made are still -1 and are skipped.
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) close(fd);
        return false;
    }
    // A file is made at most once per object; a further captured start reuses the open one.
    if (errors == ErrorStream::Captured && errorFd < 0 && (errorFd = makeErrorFile()) < 0) {
        error = std::string("cannot make a temporary file: ") + std::strerror(errno);
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) close(fd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's ends become its stdin/stdout; every pipe fd is close-on-exec,
    // so none of ours leaks into it.
    if (pipeInput)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (pipeOutput) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (pipeOutput && errors == ErrorStream::IntoOutput) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    // The duplicate shares its file offset with errorFd, so each write by the child moves ours as
    // well; errorText reads by position for that reason.
    if (errors == ErrorStream::Captured) posix_spawn_file_actions_adddup2(&actions, errorFd, 2);

    // Its own process group; signals as a fresh program has them, not our
    // handlers' mask nor our ignored SIGPIPE.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    // Attributes take effect just for the flags named here; without them the mask, the default
    // signals and the group set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    // These pointers borrow the strings in `argv`, which outlive the call. The list must end in a
    // null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The result is the error number itself, not -1 with errno, so the message below is made from
    // `rc`.
    const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the child's ends must go. While we held out[1], readAll would never see the
    // end of the stream, and while we held in[0], writing to a child that has gone would not fail.
    if (pipeInput) close(in[0]);
    if (pipeOutput) close(out[1]);
    if (rc != 0) {
        // The pid is unspecified after a failed spawn; -1 makes wait, terminate and the destructor
        // leave it alone.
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

bool ChildProcess::readExactly(void* data, size_t size, size_t& got) {
    got = 0;
    char* p = static_cast<char*>(data);
    while (got < size) {
        // A pipe hands over whatever is there, so a request for 100 bytes may arrive as 60 and
        // then 40; `got` is both the count and the place for the next piece.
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

bool ChildProcess::writeAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Blocks while the pipe is full. A child that has closed its input gives EPIPE, and so
        // false, provided this process ignores SIGPIPE; by default that signal would end it.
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
    // Forgetting the number makes a second call harmless: the system may already have given it to
    // another file.
    inputFd = -1;
}

void ChildProcess::closeOutput() {
    if (outputFd >= 0) close(outputFd);
    outputFd = -1;
}

int ChildProcess::wait() {
    if (pid <= 0) return -1;
    // Wait for the exit without collecting it, then collect it and take it
    // off the interrupt handler's list in one step: the handler must never
    // be left with a process number the system may give to another process.
    siginfo_t info;
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    int status = 0;
    pid_t reaped = -1;
    {
        while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
    }
    pid = -1;
    if (reaped < 0) return -1;
    // An exit with code 3 gives 3; a child ended by terminate gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::terminate() {
    if (pid > 0) kill(pid, SIGKILL);
}

std::string ChildProcess::errorText() const {
    if (errorFd < 0) return std::string();
    constexpr off_t kKept = 64 * 1024;
    struct stat st;
    if (fstat(errorFd, &st) != 0) return std::string();
    // For 100000 bytes reading starts at 100000 - 65536 = 34464, so the text may begin in the
    // middle of a line; a file of 10000 bytes is read from 0.
    off_t at = st.st_size > kKept ? st.st_size - kKept : 0;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = pread(errorFd, buffer, sizeof(buffer), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        at += n;
    }
    return text;
}

}  // namespace programtest
