// Image-sequence patterns as ffmpeg reads them: one %d or %0Nd (N digits,
// zero-padded; ffmpeg pads %Nd with zeros too) for the frame number and %%
// for a literal percent sign. Which existing files a pattern names matters
// before any work starts: an output must not land on an input frame.
#pragma once

#include <string>
#include <vector>

namespace media {

// Whether `path` holds a printf-style %d / %04d: a sequence, not one file.
bool isSequencePattern(const std::string& path);

struct SequencePattern {
    std::string folder;          // "" for the working folder, else ends without '/'
    std::string prefix, suffix;  // the file name around the number, %% resolved
    int digits = 0;              // minimum width, zero-padded
};

// Splits `path`. False with a reason when it is not one pattern or the
// number is in the folder part.
bool parseSequencePattern(const std::string& path, SequencePattern& pattern, std::string& error);

// The file name (without folder) of frame `number`.
std::string sequenceName(const SequencePattern& pattern, long number);

// Whether `name` (without folder) is one of the pattern's frames: exactly
// the name sequenceName gives for its number.
bool matchesSequence(const SequencePattern& pattern, const std::string& name, long& number);

struct SequenceFile {
    long number = 0;
    std::string path;
};

// The existing files the pattern names, in frame order. False with a
// message when the folder cannot be read.
bool listSequenceFiles(const SequencePattern& pattern, std::vector<SequenceFile>& files, std::string& error);

}  // namespace media
