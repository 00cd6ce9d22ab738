// A program run to its end, as a user runs it from a shell: its exit code
// and everything it wrote (standard output and error together). For the
// tests that run the built tools themselves.
#pragma once

#include <string>
#include <vector>

#include "support/child_process.h"

namespace programtest {

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// argv[0] is looked up on PATH; a program that cannot start gives exit
// code -1 and the reason as its output.
inline RunResult run(const std::vector<std::string>& argv) {
    RunResult r;
    ChildProcess child;
    std::string error;
    if (!child.start(argv, false, true, error, ErrorStream::IntoOutput)) {
        r.output = error;
        return r;
    }
    r.output = child.readAll();
    child.closeOutput();
    r.exitCode = child.wait();
    return r;
}

}  // namespace programtest
