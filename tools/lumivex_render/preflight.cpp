/*
 * Decides from file metadata and folder listings whether a job may start, without writing or
 * decoding anything. The input is checked first, which also collects a sequence's frames; the
 * output check then gathers the paths that would be written over. Both lists are compared so that
 * no input is replaced, and last the frame numbers are searched for a gap. The first failure ends
 * the run with its message.
 */
#include "lumivex_render/preflight.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "media/pending_file.h"
#include "media/same_file.h"

namespace renderer {
namespace {

bool checkInput(const Options& o, JobFiles& files, std::string& error) {
    if (o.source.kind == media::SourceKind::Sequence) {
        media::SequencePattern pattern;
        if (!media::parseSequencePattern(o.input, pattern, error) ||
            !media::listSequenceFiles(pattern, files.inputFrames, error))
            return false;
        // A pattern without matches is refused here, so later an empty inputFrames can only mean a
        // single input file.
        if (files.inputFrames.empty()) {
            error = o.input + ": no files match this pattern (frame 1 would be " +
                    (pattern.folder.empty() ? "" : pattern.folder + "/") + media::sequenceName(pattern, 1) + ")";
            return false;
        }
        return true;
    }
    struct stat st;
    if (stat(o.input.c_str(), &st) != 0) {
        error = o.input + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        // Trailing slashes are dropped for the suggested pattern: "shots//" becomes
        // "shots/%04d.png". The size test keeps a lone "/" from becoming empty.
        std::string folder = o.input;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        error = o.input + " is a folder; give a picture or clip, or for the pictures in it a sequence pattern like " +
                folder + "/%04d.png";
        return false;
    }
    if (access(o.input.c_str(), R_OK) != 0) {
        error = o.input + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool checkFolder(const std::string& folder, const std::string& output, std::string& error) {
    // An empty name stands for the root here: "/out.png" cut at its slash leaves nothing. Callers
    // pass "." for a path without a folder.
    const std::string shown = folder.empty() ? "/" : folder;
    struct stat st;
    if (stat(shown.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = output + ": the folder " + shown + " does not exist";
        return false;
    }
    // Creating or renaming an entry in a folder takes both write and search permission on it.
    if (access(shown.c_str(), W_OK | X_OK) != 0) {
        error = output + ": cannot write in the folder " + shown + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

// A file the user made read-only is one they meant to keep: it is not
// replaced, and the message names it as they typed it.
// The file's mode is asked, not only the kernel: root may write anything,
// yet a file without a write bit is still one meant to be kept.
bool checkWritable(const std::string& path, const std::string& shown, std::string& error) {
    struct stat st;
    // A path that cannot be looked up counts as not yet existing, so there is nothing to protect.
    if (stat(path.c_str(), &st) != 0) return true;
    const bool writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (writable && access(path.c_str(), W_OK) == 0) return true;
    // With a write bit set, this point is reached only after access() failed, so errno still holds
    // its reason. Without one, access() was not called and errno would mean nothing.
    const std::string why = writable ? std::strerror(errno) : "it is read-only";
    error = shown + ": cannot be replaced (" + why + "); make it writable or choose another output";
    return false;
}

bool checkOutput(const Options& o, std::vector<std::string>& outputs, std::string& error) {
    if (o.sink.isSequence()) {
        media::SequencePattern pattern;
        std::vector<media::SequenceFile> frames;
        if (!media::parseSequencePattern(o.output, pattern, error)) return false;
        if (!checkFolder(pattern.folder.empty() ? "." : pattern.folder, o.output, error)) return false;
        if (!media::listSequenceFiles(pattern, frames, error)) return false;
        // Only frames already on disk are listed, so a pattern that matches nothing yet passes
        // with an empty outputs list. One read-only frame refuses the whole job.
        for (const media::SequenceFile& f : frames) {
            if (!checkWritable(f.path, f.path + " (named by " + o.output + ")", error)) return false;
            outputs.push_back(f.path);
        }
        return true;
    }
    struct stat st;
    if (stat(o.output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = o.output + " is a folder; give the output a file name";
        return false;
    }
    // The result is renamed onto the output: a device or pipe (a link to
    // /dev/null, say) would be replaced by a file, not written to.
    if (stat(o.output.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = o.output + " is not a regular file (a device, pipe or socket); give the output a file name";
        return false;
    }
    if (!checkWritable(o.output, o.output, error)) return false;
    // For a link to an existing file, the folder that matters is the one holding the file it
    // points to, since the temporary file is made and renamed there. The message still names the
    // output as typed.
    const std::string target = media::resolvedOutput(o.output);
    const size_t slash = target.find_last_of('/');
    if (!checkFolder(slash == std::string::npos ? "." : target.substr(0, slash), o.output, error)) return false;
    outputs.push_back(o.output);
    return true;
}

}  // namespace

bool checkJobFiles(const Options& o, JobFiles& files, std::string& error) {
    files = JobFiles();
    std::vector<std::string> outputs;
    if (!checkInput(o, files, error) || !checkOutput(o, outputs, error)) return false;

    std::vector<std::string> inputs;
    // A sequence is compared by its frames, never by its pattern, which is not itself a file.
    if (files.inputFrames.empty()) inputs.push_back(o.input);
    for (const media::SequenceFile& f : files.inputFrames) inputs.push_back(f.path);
    media::SameFile same;
    if (media::findSameFile(outputs, inputs, same)) {
        const std::string shown = same.output == o.output ? same.output : same.output + " (named by " + o.output + ")";
        error = media::sameAsInputText(same, shown, o.input) + "; writing it would destroy the input: choose another output";
        return false;
    }
    files.firstGap = 0;
    // Relies on the frames being in ascending order, and stops at the first gap. Frames 1, 2, 5
    // give 2 + 1 = 3, and the caller then reads up to frame 2. A sequence that starts late, such
    // as 10, 11, 12, has no gap.
    for (size_t i = 1; i < files.inputFrames.size() && files.firstGap == 0; ++i)
        if (files.inputFrames[i].number != files.inputFrames[i - 1].number + 1)
            files.firstGap = files.inputFrames[i - 1].number + 1;
    return true;
}

}  // namespace renderer
