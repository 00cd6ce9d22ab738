// A base for classes that own something outside the object (a GL context or
// GL objects, a window, a loaded module, a child process, a temporary file,
// hooks, a signal hold): a copy would give it two owners, so there are none.
#pragma once

class NoCopies {
public:
    NoCopies(const NoCopies&) = delete;
    NoCopies& operator=(const NoCopies&) = delete;

protected:
    NoCopies() = default;
    ~NoCopies() = default;
};
