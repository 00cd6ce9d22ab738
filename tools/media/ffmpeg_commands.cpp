/*
 * Turns requests into argument vectors for ffmpeg and ffprobe, and the probe's text into a
 * ClipInfo. ffmpeg applies an option to the next file named after it, so the order of appending is
 * part of the meaning: what stands before an -i governs that input, what follows the last one
 * governs the output. Input file names pass through fileArgument, while the source of a named
 * format is handed over as it is. probeCommand and parseProbe belong together, since the parser
 * relies on the entries and print format asked for there.
 */
#include "media/ffmpeg_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "media/file_kinds.h"
#include "media/sequence_pattern.h"

namespace media {
namespace {

// A named format comes with its options before the input, which is then
// the format's own name for its source and goes over as written.
void addFormat(std::vector<std::string>& args, const InputFormat& source) {
    if (source.format.empty()) return;
    args.insert(args.end(), {"-f", source.format});
    for (const auto& option : source.options) args.insert(args.end(), {"-" + option.first, option.second});
}

std::string inputArgument(const std::string& input, const InputFormat& source) {
    return source.format.empty() ? fileArgument(input) : input;
}

}  // namespace

std::string fileArgument(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    const size_t colon = path.find(':');
    // A colon ahead of the first slash reads as a protocol: "take:2.mp4" becomes "./take:2.mp4",
    // while "shots/take:2.mp4" stays as it is. With no slash in the name, find gives npos and a
    // colon anywhere counts.
    const bool protocolLike = colon != std::string::npos && colon < path.find('/');
    return (path[0] == '-' || protocolLike) ? "./" + path : path;
}

std::vector<std::string> probeCommand(const std::string& input, const SequenceInput& sequence,
                                      const InputFormat& source) {
    std::vector<std::string> args = {"ffprobe", "-v", "error"};
    if (sequence.sequence) {
        // The sequence's duration is its frame count at the rate it is read
        // at, so the probe reads it at the same rate as the decoder.
        if (!sequence.rate.empty()) args.insert(args.end(), {"-framerate", sequence.rate});
        if (sequence.startNumber >= 0) args.insert(args.end(), {"-start_number", std::to_string(sequence.startNumber)});
    }
    args.insert(
        args.end(),
        {"-show_entries",
         "stream=codec_name,codec_type,width,height,r_frame_rate,avg_frame_rate,nb_frames:stream_side_data=rotation:"
         "format=duration",
         "-of", "default=noprint_wrappers=1"});
    addFormat(args, source);
    args.push_back(inputArgument(input, source));
    return args;
}

std::vector<std::pair<std::string, std::string>> probeFields(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return fields;
}

bool parseProbe(const std::string& text, ClipInfo& info, std::string& error) {
    info = ClipInfo();
    std::string avgRate, realRate, codecName;
    bool haveVideo = false, inVideo = false;
    for (const auto& [key, value] : probeFields(text)) {
        // Held back until codec_type tells whether the name belongs to a sound stream.
        if (key == "codec_name") {
            codecName = value;
            continue;
        }
        if (key == "codec_type") {
            // The first video stream alone fills in the size and rates; a later one, such as a
            // cover picture, turns inVideo off so that it cannot overwrite them.
            inVideo = value == "video" && !haveVideo;
            haveVideo = haveVideo || value == "video";
            if (value == "audio" && !info.hasAudio) {
                info.hasAudio = true;
                info.audioCodec = codecName;
            }
            // Cleared so that a stream without a codec_name does not inherit the one before.
            codecName.clear();
            continue;
        }
        // Taken before the inVideo test, because the last stream listed may have been sound. Text
        // such as N/A reads as 0, which means unknown.
        if (key == "duration") info.duration = std::atof(value.c_str());  // the format's, after the streams
        if (!inVideo) continue;
        if (key == "width")
            info.width = std::atoi(value.c_str());
        else if (key == "height")
            info.height = std::atoi(value.c_str());
        else if (key == "avg_frame_rate")
            avgRate = value;
        else if (key == "r_frame_rate")
            realRate = value;
        else if (key == "nb_frames")
            info.containerFrames = std::atol(value.c_str());
        else if (key == "rotation")
            info.rotation = std::atoi(value.c_str());
    }
    if (info.width <= 0 || info.height <= 0) {
        error = "no video stream with a picture size";
        return false;
    }
    // ffmpeg turns the frames while decoding (its autorotate), so a quarter
    // turn swaps the sides it delivers.
    if (std::abs(info.rotation) % 180 == 90) std::swap(info.width, info.height);
    // The average rate is the played rate; containers that do not know it
    // answer 0/0, then the stream's base rate counts.
    info.rate = parseRate(avgRate) > 0 ? avgRate : realRate;
    info.fps = parseRate(info.rate);
    if (info.fps <= 0) {
        info.rate = "25";
        info.fps = 25.0;
    }
    if (info.containerFrames < 0) info.containerFrames = 0;
    info.frames = info.containerFrames;
    // Rounded to the nearest frame: 10.01 s at 30000/1001 gives 300. With no duration either,
    // frames stays 0 for unknown.
    if (info.frames <= 0 && info.duration > 0) info.frames = long(info.duration * info.fps + 0.5);
    return true;
}

std::vector<std::string> decodeCommand(const DecodeRequest& r) {
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin"};
    if (r.sequence && !r.inputRate.empty()) args.insert(args.end(), {"-framerate", r.inputRate});
    if (r.sequence && r.startNumber >= 0) args.insert(args.end(), {"-start_number", std::to_string(r.startNumber)});
    if (r.loop) args.insert(args.end(), {"-stream_loop", "-1"});
    if (r.realTime) args.push_back("-re");
    addFormat(args, r.source);
    args.insert(args.end(), {"-i", inputArgument(r.input, r.source)});
    // Placed after -i, so the limit counts delivered seconds: a 4 s clip with loop set and a
    // duration of 10 gives 10 s. Without a limit a looped clip goes on until ffmpeg is stopped.
    if (r.duration > 0) {
        args.push_back("-t");
        args.push_back(numberText(r.duration));
    }
    std::string filters;
    // Resampling comes first, which spares scaling the frames that fps drops.
    if (!r.outputRate.empty()) filters = "fps=" + r.outputRate + ",";
    filters += "scale=" + std::to_string(r.width) + ":" + std::to_string(r.height) + ":flags=area";
    // Raw video has no header or frame marks, so the reader has to cut the stream at width *
    // height * 4 bytes: 640x360 makes 921600 bytes a frame.
    args.insert(args.end(), {"-vf", filters, "-an", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    return args;
}

bool outputKeepsAlpha(const std::string& output) {
    return isSequencePattern(output) && lowerExtension(output) == "png";
}

bool needsEvenSize(const std::string& output) { return !isSequencePattern(output) && lowerExtension(output) != "gif"; }

void fitEncoder(const std::string& output, int& width, int& height) {
    if (!needsEvenSize(output)) return;
    // Clearing the lowest bit rounds down, 641 to 640; 1 would become 0, hence the floor of 2.
    // encodeCommand writes the size as it gets it, so this has to run before.
    width = std::max(2, width & ~1);
    height = std::max(2, height & ~1);
}

std::vector<std::string> encodeCommand(const EncodeRequest& r) {
    // The frames come in on standard input, so -nostdin keeps ffmpeg from reading them as key
    // presses, and -y from asking there about an existing file.
    std::vector<std::string> args = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-nostdin",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgba",
                                     "-s",
                                     std::to_string(r.width) + "x" + std::to_string(r.height),
                                     "-framerate",
                                     r.rate,
                                     "-i",
                                     "-"};
    const std::string ext = lowerExtension(r.output);
    // Null for sequences, which rules out both sound and the named muxer below.
    const OutputFormat* format = isSequencePattern(r.output) ? nullptr : outputFormat(ext);
    const bool sound = format && !r.audioFrom.empty() && format->audioCodec[0] != '\0';
    if (sound) {
        // Ahead of its -i, so it limits how much sound is read, unlike the -t in decodeCommand,
        // which limits the output.
        if (r.audioSeconds > 0) args.insert(args.end(), {"-t", numberText(r.audioSeconds)});
        args.insert(args.end(), {"-i", fileArgument(r.audioFrom)});
    }
    if (isSequencePattern(r.output)) {
        if (ext == "png") args.insert(args.end(), {"-pix_fmt", "rgba"});
        const std::vector<std::string> quality = pictureQualityArgs(ext, r.quality);
        args.insert(args.end(), quality.begin(), quality.end());
        // Each picture under a temporary name, renamed when written whole.
        args.insert(args.end(), {"-atomic_writing", "1"});
    } else if (ext == "gif") {
        // A palette made from the clip itself looks far better than the fixed one.
        args.insert(args.end(), {"-filter_complex", "split[a][b];[a]palettegen[p];[b][p]paletteuse"});
    } else {
        if (format) {
            const std::vector<std::string> video = videoQualityArgs(*format, r.quality);
            args.insert(args.end(), video.begin(), video.end());
        }
        // What players expect; the renderer makes the size even for it.
        args.insert(args.end(), {"-pix_fmt", "yuv420p"});
    }
    // Input 0 is the pipe and input 1 the sound file, the order in which they were added above;
    // swapping them would break these maps.
    if (sound) {
        // The first sound stream if there is one, ended with the picture.
        args.insert(args.end(),
                    {"-map", "0:v:0", "-map", "1:a:0?", "-c:a",
                     copiesAudio(*format, r.audioCodec) ? std::string("copy") : format->audioCodec, "-shortest"});
    }
    // A temporary name need not end in the output's extension, so the muxer is named outright and
    // the target goes over unaltered.
    if (!r.writeTo.empty() && format) {
        args.insert(args.end(), {"-f", format->muxer, r.writeTo});
    } else {
        args.push_back(fileArgument(r.writeTo.empty() ? r.output : r.writeTo));
    }
    return args;
}

}  // namespace media
