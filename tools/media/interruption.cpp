#include "media/interruption.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>

namespace media {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
char pendingPath[PATH_MAX + 1] = {};
volatile sig_atomic_t pendingSet = 0;
volatile sig_atomic_t terminalLine = 0;  // a progress line may be on screen
// The handler may only write: its three lines are made when it is installed.
char interruptedLine[3][128] = {};
int holdDepth = 0;
sigset_t heldBefore;

void say(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed terminal: nobody to tell
        text += n;
        left -= size_t(n);
    }
}

void onInterrupt(int signal) {
    if (pendingSet) unlink(pendingPath);
    if (terminalLine) say("\r\033[K");
    say(interruptedLine[signal == SIGINT ? 0 : signal == SIGHUP ? 1 : 2]);
    _exit(128 + signal);
}

sigset_t interruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

void installInterruptHandlers(const char* program) {
    terminalLine = isatty(STDERR_FILENO) ? 1 : 0;
    const char* const endings[3] = {"interrupted\n", "interrupted (the terminal closed)\n",
                                    "interrupted (terminated)\n"};
    for (int i = 0; i < 3; ++i)
        std::snprintf(interruptedLine[i], sizeof(interruptedLine[i]), "%.64s: %s", program, endings[i]);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = onInterrupt;
    action.sa_mask = interruptSignals();  // one stop at a time
    for (int s : kSignals) {
        // A shell that started us in the background with SIGINT ignored
        // means it: Ctrl-C there is not for us.
        struct sigaction old;
        if (s == SIGINT && sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

InterruptHold::InterruptHold() {
    if (holdDepth++ > 0) return;
    outer = true;
    const sigset_t set = interruptSignals();
    sigprocmask(SIG_BLOCK, &set, &heldBefore);
}

InterruptHold::~InterruptHold() {
    --holdDepth;
    if (outer) sigprocmask(SIG_SETMASK, &heldBefore, nullptr);
}

void watchPendingFile(const std::string& path) {
    pendingSet = 0;
    if (path.size() > PATH_MAX) return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    pendingSet = 1;
}

void forgetPendingFile() { pendingSet = 0; }

}  // namespace media
