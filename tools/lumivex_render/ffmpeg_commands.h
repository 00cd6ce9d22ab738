// The ffmpeg and ffprobe command lines the renderer runs for clips, as
// argument vectors, and the reading of ffprobe's answer. Frames travel as
// raw RGBA, top row first, over pipes.
#pragma once

#include <string>
#include <vector>

namespace lumivex {

struct ClipInfo {
    int width = 0, height = 0;
    std::string rate;  // ffmpeg's rational text, e.g. "30000/1001"
    double fps = 0.0;
    long frames = 0;        // 0 when the container does not say
    double duration = 0.0;  // seconds; 0 when unknown
};

struct DecodeRequest {
    std::string input;
    bool sequence = false;  // an image-sequence pattern
    std::string inputRate;  // frame rate of a sequence
    std::string outputRate;  // resample a clip to this rate; "" keeps its own
    int width = 0, height = 0;
    double duration = 0.0;  // cut after this many seconds; 0 keeps all
};

struct EncodeRequest {
    std::string output;
    int width = 0, height = 0;
    std::string rate;
};

std::vector<std::string> probeCommand(const std::string& input);
// Reads "key=value" lines (width, height, r_frame_rate, avg_frame_rate,
// nb_frames, duration). False with a message when there is no video size.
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

// "30000/1001" or "25" to frames per second; 0 when unreadable.
double parseRate(const std::string& text);
// A frame rate for ffmpeg's command line.
std::string rateText(double fps);
// A file name ffmpeg cannot take for an option.
std::string fileArgument(const std::string& path);

}  // namespace lumivex
