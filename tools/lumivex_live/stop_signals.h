// Ctrl-C, a kill (SIGTERM) or a closed terminal (SIGHUP) end a live set the
// way the close button does: the frame loop stops, a recording gets its end
// of stream and keeps its file, and the program exits with 128 + the
// signal. The handler only notes the signal; the loop looks at the note.
// A second signal while the first is being handled stops at once, as the
// renderer does (an unfinished screenshot removed), for a program that
// hangs on its way out; a recording keeps what it wrote, which plays up to
// its last fragment.
#pragma once

namespace live {

// Call once, at the start; `program` names the lines
// printed when a second signal stops it at once.
void installStopSignals(const char* program);
// The signal that asked to stop, or 0.
int stopSignal();

}  // namespace live
