// The checks on the files that come before any work (loading the plugin,
// decoding, starting ffmpeg): the input is there and is not a folder, the
// output's folder is there and writable, and the output is none of the
// inputs. Files are compared by device and inode after following links, so
// a link, a hard link or another spelling of a name is caught too, and an
// image sequence is compared frame by frame, every existing file its
// pattern names.
#pragma once

#include <string>
#include <vector>

#include "lumivex_render/cli_options.h"
#include "media/sequence_pattern.h"

namespace renderer {

struct JobFiles {
    std::vector<media::SequenceFile> inputFrames;  // an input sequence's existing frames, in order
};

// False with a message when the job must not start.
bool checkJobFiles(const Options& options, JobFiles& files, std::string& error);

}  // namespace renderer
