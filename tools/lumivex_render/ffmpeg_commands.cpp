/*
 * Builds the ffprobe and ffmpeg argument vectors and turns ffprobe's text into a ClipInfo. For
 * input, the answer to probeCommand goes to parseProbe, and its size and rate can then fill a
 * DecodeRequest. For output, the file name alone decides the format: a sequence pattern, a GIF or
 * an ordinary clip. The functions share no state, but fitEncoder has to settle the size before
 * frames are drawn and encodeCommand is built, since raw frames carry no size of their own.
 */
#include "lumivex_render/ffmpeg_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "lumivex_render/cli_options.h"

namespace lumivex {
namespace {

// Only a dot after the last slash counts, so "a.b/clip" has no extension, while "Out.PNG" gives
// "png". The cast keeps bytes above 127 from reaching tolower as negative values, which is
// undefined.
std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

// "-a.mp4" becomes "./-a.mp4", the same file. A plain "-" would change as well, so the commands
// add their pipe argument without this call.
std::string fileArgument(const std::string& path) { return (!path.empty() && path[0] == '-') ? "./" + path : path; }

// "30000/1001" gives about 29.97, and "0/0" gives 0 without dividing. A plain number must be
// readable to its end, so "25x" gives 0, as does empty text.
double parseRate(const std::string& text) {
    const size_t slash = text.find('/');
    char* end = nullptr;
    if (slash == std::string::npos) {
        const double v = std::strtod(text.c_str(), &end);
        return (end && *end == '\0' && v > 0) ? v : 0.0;
    }
    const double num = std::strtod(text.substr(0, slash).c_str(), nullptr);
    const double den = std::strtod(text.substr(slash + 1).c_str(), nullptr);
    return (num > 0 && den > 0) ? num / den : 0.0;
}

// Six significant digits, without trailing zeros: 30000/1001 comes out as "29.97". decodeCommand
// also uses it for a duration in seconds.
std::string rateText(double fps) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", fps);
    return text;
}

// Without the section wrappers the answer is bare key=value lines, the form parseProbe splits.
// Only the first video stream is asked for.
std::vector<std::string> probeCommand(const std::string& input) {
    return {"ffprobe", "-v", "error", "-select_streams", "v:0",
            "-show_entries", "stream=width,height,r_frame_rate,avg_frame_rate,nb_frames:format=duration",
            "-of", "default=noprint_wrappers=1", fileArgument(input)};
}

// Lines without "=" and unknown keys are skipped. A value such as "N/A" reads as 0, which means
// unknown here.
bool parseProbe(const std::string& text, ClipInfo& info, std::string& error) {
    info = ClipInfo();
    std::istringstream lines(text);
    std::string line, avgRate, realRate;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "width") info.width = std::atoi(value.c_str());
        else if (key == "height") info.height = std::atoi(value.c_str());
        else if (key == "avg_frame_rate") avgRate = value;
        else if (key == "r_frame_rate") realRate = value;
        else if (key == "nb_frames") info.frames = std::atol(value.c_str());
        else if (key == "duration") info.duration = std::atof(value.c_str());
    }
    if (info.width <= 0 || info.height <= 0) {
        error = "no video stream with a picture size";
        return false;
    }
    // The average rate is the played rate; containers that do not know it
    // answer 0/0, then the stream's base rate counts.
    info.rate = parseRate(avgRate) > 0 ? avgRate : realRate;
    info.fps = parseRate(info.rate);
    // Neither rate was usable, so 25 is assumed; text and number are set together to stay in step.
    if (info.fps <= 0) {
        info.rate = "25";
        info.fps = 25.0;
    }
    // The count is estimated from the duration and rounded to the nearest frame: 10.01 s at 25 fps
    // is 250.25, so 250.
    if (info.frames <= 0 && info.duration > 0) info.frames = long(info.duration * info.fps + 0.5);
    return true;
}

std::vector<std::string> decodeCommand(const DecodeRequest& r) {
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin"};
    // ffmpeg applies an option to the next file named, so the sequence rate must stand before -i.
    // The -t below comes after it and limits the output.
    if (r.sequence && !r.inputRate.empty()) {
        args.push_back("-framerate");
        args.push_back(r.inputRate);
    }
    args.push_back("-i");
    args.push_back(fileArgument(r.input));
    if (r.duration > 0) {
        args.push_back("-t");
        args.push_back(rateText(r.duration));
    }
    std::string filters;
    // The comma joins this filter to the scale filter that always follows. Resampling first means
    // dropped frames are never scaled.
    if (!r.outputRate.empty()) filters = "fps=" + r.outputRate + ",";
    filters += "scale=" + std::to_string(r.width) + ":" + std::to_string(r.height) + ":flags=area";
    args.insert(args.end(), {"-vf", filters, "-an", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    return args;
}

bool outputKeepsAlpha(const std::string& output) {
    return isSequencePattern(output) && lowerExtension(output) == "png";
}

bool needsEvenSize(const std::string& output) {
    return !isSequencePattern(output) && lowerExtension(output) != "gif";
}

// 1081 becomes 1080. A side of 1 would be masked to 0, so the lower bound lifts it to 2.
void fitEncoder(const std::string& output, int& width, int& height) {
    if (!needsEvenSize(output)) return;
    width = std::max(2, width & ~1);
    height = std::max(2, height & ~1);
}

// Size, rate and pixel format stand before "-i -" because they describe the headerless frames on
// the pipe. A -pix_fmt added after it describes the encoded file instead.
std::vector<std::string> encodeCommand(const EncodeRequest& r) {
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgba",
                                     "-s", std::to_string(r.width) + "x" + std::to_string(r.height),
                                     "-framerate", r.rate, "-i", "-"};
    const std::string ext = lowerExtension(r.output);
    if (isSequencePattern(r.output)) {
        // Sequences of other types get no pixel format here, which leaves the choice to ffmpeg.
        if (ext == "png") args.insert(args.end(), {"-pix_fmt", "rgba"});
    } else if (ext == "gif") {
        // A palette made from the clip itself looks far better than the fixed one.
        args.insert(args.end(), {"-filter_complex", "split[a][b];[a]palettegen[p];[b][p]paletteuse"});
    } else {
        // What players expect; the renderer makes the size even for it.
        args.insert(args.end(), {"-pix_fmt", "yuv420p"});
    }
    args.push_back(fileArgument(r.output));
    return args;
}

}  // namespace lumivex
