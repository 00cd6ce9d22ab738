// Ctrl-C, a closed terminal or a kill (SIGINT, SIGHUP, SIGTERM) stop the
// renderer wherever it is: in a decoder or encoder, in the plugin, in a
// wait for the look's clock. So the handler does the whole stop itself,
// with async-signal-safe calls only: it removes the unfinished output,
// says "interrupted" and exits with 128 + the signal number (130 for
// Ctrl-C). No half-written file looks valid: a clip being written has no
// name until it is whole, and the one named temporary file being written
// is known here. Changes to it happen with the signals held back
// (InterruptHold), so the handler never sees a half change.
#pragma once

#include <string>

#include "common/no_copies.h"

namespace media {

// Installs the handler for SIGINT, SIGTERM and SIGHUP; its line names `program`.
void installInterruptHandlers(const char* program = "lumivex-render");

// The signals held back for the life of the object; one that came in the
// meantime is handled when the last hold ends.
class InterruptHold : NoCopies {
public:
    InterruptHold();
    ~InterruptHold();

private:
    bool outer = false;
};

// Call with an InterruptHold in place.
void watchPendingFile(const std::string& path);
void forgetPendingFile();

}  // namespace media
