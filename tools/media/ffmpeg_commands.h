// The ffmpeg and ffprobe command lines the renderer runs for clips, as
// argument vectors, and the reading of ffprobe's answer. Frames travel as
// raw RGBA, top row first, over pipes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "media/output_formats.h"
#include "media/timing.h"

namespace media {

struct ClipInfo {
    int width = 0, height = 0;  // as ffmpeg delivers the frames: turned by the rotation
    int rotation = 0;           // degrees the player turns the stored picture
    std::string rate;           // ffmpeg's rational text, e.g. "30000/1001"
    double fps = 0.0;
    long containerFrames = 0;  // the container's own count; 0 when it does not say
    long frames = 0;           // that count, else estimated from the duration; 0 when unknown
    double duration = 0.0;     // seconds; 0 when unknown
    bool hasAudio = false;     // it has sound
    std::string audioCodec;    // the first sound stream's codec, as ffprobe names it
};

// How ffmpeg reads an image sequence: at which rate, from which number.
struct SequenceInput {
    bool sequence = false;
    std::string rate;
    long startNumber = -1;  // -1: ffmpeg's own search (0 .. 4)
};

// An input read through a named ffmpeg format with its own options (a
// camera: "v4l2" with video_size=640x480); empty for files, which ffmpeg
// recognises itself. The input is then the format's own name for its
// source (a device, a display), handed over as written.
struct InputFormat {
    std::string format;
    std::vector<std::pair<std::string, std::string>> options;  // each becomes -key value
};

struct DecodeRequest {
    std::string input;
    InputFormat source;
    bool sequence = false;   // an image-sequence pattern
    std::string inputRate;   // frame rate of a sequence
    long startNumber = -1;   // a sequence's first frame number; -1: ffmpeg finds it
    std::string outputRate;  // resample a clip to this rate; "" keeps its own
    int width = 0, height = 0;
    double duration = 0.0;  // cut after this many seconds; 0 keeps all
    bool loop = false;      // start again at the end, for ever
    bool realTime = false;  // frames no faster than they play
};

struct EncodeRequest {
    EncodeRequest(std::string output = std::string(), int width = 0, int height = 0, std::string rate = std::string())
        : output(std::move(output)), width(width), height(height), rate(std::move(rate)) {}

    std::string output;  // its extension says the format and codecs
    int width = 0, height = 0;
    std::string rate;
    std::string writeTo;            // where ffmpeg writes instead (a temporary file); "" writes `output`
    int quality = kDefaultQuality;  // --quality, see output_formats.h
    std::string audioFrom;          // a file whose first sound stream goes along; "" for none
    std::string audioCodec;         // that stream's codec, copied when the format takes it
    double audioSeconds = 0.0;      // the sound read from its start, like the video; 0 for all
};

std::vector<std::string> probeCommand(const std::string& input, const SequenceInput& sequence = SequenceInput(),
                                      const InputFormat& source = InputFormat());
// ffprobe's answer ("-of default=noprint_wrappers=1") as its key=value
// lines in order; other lines (there should be none) are passed over.
std::vector<std::pair<std::string, std::string>> probeFields(const std::string& text);

// Reads ffprobe's "key=value" lines: for each stream codec_name and
// codec_type first, then width, height, r_frame_rate, avg_frame_rate, nb_frames and the display
// rotation; the format's duration last. The first video stream counts.
// False with a message when there is no video size.
bool parseProbe(const std::string& text, ClipInfo& info, std::string& error);

std::vector<std::string> decodeCommand(const DecodeRequest& request);
std::vector<std::string> encodeCommand(const EncodeRequest& request);

// Whether the output keeps transparency (PNG sequences): its frames are
// written with straight alpha; other clips get the premultiplied colour,
// which is the picture over black.
bool outputKeepsAlpha(const std::string& output);

// Whether the output is encoded 4:2:0 (every clip but GIFs and image
// sequences), which needs an even width and height.
bool needsEvenSize(const std::string& output);
// The size rounded down to even (at least 2) where the output needs it.
void fitEncoder(const std::string& output, int& width, int& height);

// A file name ffmpeg takes as a file: never as an option (leading '-') nor
// as a protocol ("name:" before any '/').
std::string fileArgument(const std::string& path);

}  // namespace media
