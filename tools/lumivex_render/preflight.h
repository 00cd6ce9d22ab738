// The checks on the files that come before any work (loading the plugin,
// decoding): the input is there and is not a folder, the output's folder
// is there and writable, an existing output is not read-only, and the
// output is none of the inputs (media/same_file.h: an image sequence is
// compared frame by frame, every existing file its pattern names).
#pragma once

#include <string>
#include <vector>

#include "lumivex_render/cli_options.h"
#include "media/sequence_pattern.h"

namespace renderer {

struct JobFiles {
    std::vector<media::SequenceFile> inputFrames;  // an input sequence's existing frames, in order
    long firstGap = 0;  // the first missing frame number between them; 0 when none
};

// False with a message when the job must not start.
bool checkJobFiles(const Options& options, JobFiles& files, std::string& error);

}  // namespace renderer
