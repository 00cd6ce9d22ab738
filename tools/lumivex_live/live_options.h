// The command line of lumivex-live: the input, the module, the starting
// values and, for scripts and tests, how many frames to run and where the
// window's picture goes. Parameter names and values are checked later
// against the module's own definitions.
#pragma once

#include <string>
#include <vector>

#include "media/clip_source.h"

namespace live {

struct LiveOptions {
    bool help = false;
    bool version = false;
    bool list = false;   // print the module's parameters and exit
    std::string input;   // "" opens the window empty: drop a file onto it
    std::string plugin;  // "" for the module built with the tool
    media::InputFormat source;          // --input-format, --input-options
    std::vector<std::string> settings;  // "Name=value" as typed, in order
    std::string look;                   // --look: name or index
    std::string preset;                 // --preset: a name in the preset file
    std::string presetFile;             // --presets; "" for the default file
    int width = 0, height = 0;          // --size of the window; 0 fits the input
    double bpm = 120.0;
    bool showInput = false;  // start on the input side of the A/B toggle
    bool hidePanel = false;
    std::string outputDir;  // screenshots and recordings taken with keys; "" is the working folder
    std::string record;     // --record: a clip recorded from the first frame to the last
    long frames = 0;        // --frames: run this many frames, then exit (0: until closed)
    std::string screenshot;  // --screenshot: the output picture after the last frame, as PNG
    std::string windowShot;  // --window-shot: the whole control window after the last frame
    std::string outputShot;  // --output-shot: the output window as drawn after the last frame
    int recordWidth = 0, recordHeight = 0;  // --record-size; 0 takes the input's size
    bool outputWindow = false;  // --output-window: a borderless window with the effect alone
    int outputMonitor = 0;      // --output-monitor N (from 1): that window full screen there
    int oscPort = 0;            // --osc-port: 0 leaves OSC off
    std::vector<std::string> oscAllow = {"127.0.0.1"};  // --osc-allow: senders taken; "any" for all
};

// Fills `options` from the arguments after the program name. On a mistake
// returns false with a one-line message naming the offending argument.
bool parseLiveArguments(const std::vector<std::string>& args, LiveOptions& options, std::string& error);

// "video_size=640x480,framerate=30" to the format's option pairs. Names are
// letters, digits and underscores; values may not be empty.
bool parseInputOptions(const std::string& text, std::vector<std::pair<std::string, std::string>>& options,
                       std::string& error);

// The --help text.
std::string liveUsageText(const std::string& defaultPlugin);

}  // namespace live
