#include "lumivex_live/stop_signals.h"

#include <signal.h>

#include <cstring>

#include "media/interruption.h"

namespace live {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t asked = 0;
// The renderer's immediate stop, called for the second signal.
void (*immediateStop)(int) = nullptr;

void onStop(int signal) {
    if (asked != 0 && immediateStop) immediateStop(signal);
    asked = signal;
}

}  // namespace

void installStopSignals(const char* program) {
    media::installInterruptHandlers(program);
    for (int s : kSignals) {
        struct sigaction current;
        if (sigaction(s, nullptr, &current) != 0) continue;
        // Left ignored by a shell that started us in the background: not for us.
        if (current.sa_handler == SIG_IGN || current.sa_handler == SIG_DFL) continue;
        immediateStop = current.sa_handler;
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = onStop;
        action.sa_mask = current.sa_mask;
        // The window system's and the pipes' calls go on after the note.
        action.sa_flags = SA_RESTART;
        sigaction(s, &action, nullptr);
    }
}

int stopSignal() { return asked; }

}  // namespace live
