// For the tests that run programs (the built tools, ffmpeg making
// fixtures, xdotool): a child started with an argument vector (posix_spawn,
// no shell, so file names are never interpreted), with its standard input
// and/or output on pipes. Its standard error is ours, kept aside in a
// temporary file, or mixed into its output pipe. Each child runs in a
// process group of its own, so a test can signal it alone.
#pragma once

#include <string>
#include <vector>

#include "common/no_copies.h"

namespace programtest {

// The full path of `program` found on PATH, or "" when it is not there.
std::string findOnPath(const std::string& program);

enum class ErrorStream { Shared, Captured, IntoOutput };

class ChildProcess : NoCopies {
public:
    ChildProcess() = default;
    ~ChildProcess();

    // Starts argv[0] (looked up on PATH). pipeInput: we write its stdin
    // (else it reads /dev/null); pipeOutput: we read its stdout (else it
    // shares ours).
    bool start(const std::vector<std::string>& argv, bool pipeInput, bool pipeOutput, std::string& error,
               ErrorStream errors = ErrorStream::Shared);

    // Reads exactly `size` bytes; false at end of stream or on error
    // (`got` tells how many arrived).
    bool readExactly(void* data, size_t size, size_t& got);
    // Everything it writes until it closes its output.
    std::string readAll();
    // Writes all bytes; false when the child stopped reading.
    bool writeAll(const void* data, size_t size);
    // Closes our end of its stdin (end of input for the child).
    void closeInput();
    void closeOutput();
    // Waits for the exit; the exit code, or -1 when it died of a signal.
    int wait();
    // Stops a child we no longer need (its work is not kept).
    void terminate();
    // With ErrorStream::Captured: what it wrote on its standard error (the
    // last 64 KiB at most).
    std::string errorText() const;
    // Its process id while it runs, else -1.
    int processId() const { return pid; }

private:
    int pid = -1;
    int inputFd = -1;
    int outputFd = -1;
    int errorFd = -1;
};

}  // namespace programtest
