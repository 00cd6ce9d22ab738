// The one place FFmpeg's error codes become words. Every message names the
// file the user gave (never a temporary name), and a write that failed for
// the system's reason (a full disk, no permission) says it the way the
// rest of the tools do.
#pragma once

#include <string>

namespace media {

// The library's own words for `code` (an AVERROR).
std::string avErrorText(int code);

// "PATH: WHAT (the library's words)"; for codes that carry an errno the
// system's words, as writeFailure gives them for outputs.
std::string avFailure(const std::string& userPath, const std::string& what, int code);

// A write failure of the output at `userPath`.
std::string avWriteFailure(const std::string& userPath, int code);

// Keeps FFmpeg's own log lines off the terminal: the tools say what went
// wrong in their own words. Warnings and worse are counted for the notes.
void quietLibraryLog();

}  // namespace media
