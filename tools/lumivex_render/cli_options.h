// The command line of lumivex-render: what the user asked for, checked for
// everything that can be checked before the plugin is loaded (numbers,
// ranges, which options go with which kind of work). Parameter names and
// values are checked later against the plugin's own definitions.
#pragma once

#include <string>
#include <vector>

#include "media/media_roles.h"
#include "media/output_formats.h"

namespace renderer {

enum class Mode { Help, Version, List, Still, Gallery, Video };

struct Options {
    Mode mode = Mode::Help;
    std::string plugin;  // empty: the default module
    std::string input, output;
    media::SourceDescription source;  // what the input is, decided once
    media::SinkDescription sink;      // what the output is and can hold
    bool inputIsPicture = false;
    std::string look;                  // name or index; empty keeps the plugin's default
    std::vector<std::string> settings;  // "Name=value" as typed, in order
    int width = 0, height = 0;         // --size; 0 follows the other side (or the input)
    double time = 0.0;                 // look time of the (first) frame, seconds
    bool speedGiven = false;
    double speed = 0.0;
    bool beatGiven = false;  // any of --bpm, --bar-phase, --beat
    double bpm = 120.0;
    double barPhase = 0.0;
    double fps = 0.0;       // 0: the input clip's rate (25 for pictures and sequences)
    std::string rate;       // --fps as ffmpeg takes it, exact ("30000/1001"); "" with fps 0
    double duration = 0.0;  // 0: whole clip, or 5 s for a picture made into a clip
    bool audio = true;      // a clip's sound goes into a clip output; --no-audio drops it
    int quality = media::kDefaultQuality;  // --quality 1..100
    int columns = 6;
    bool quiet = false;
};

// Fills `options` from the arguments after the program name. On a mistake
// returns false with a one-line message naming the offending argument.
bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

// The --help text.
std::string usageText(const std::string& defaultPlugin);

}  // namespace renderer
