/*
 * Turns the command line into a LiveOptions and prints the help that describes it. Parsing has two
 * stages: a loop checks each option by itself as it is read, then the combinations are checked
 * once everything is known, so options may come in any order. The first mistake ends the parsing
 * with false and a message in `error`, and the options are then only partly filled. Asking for
 * help, version or the list skips the second stage.
 */
#include "lumivex_live/live_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/command_line.h"
#include "lumivex_live/key_map.h"
#include "lumivex_live/osc_commands.h"
#include "lumivex_live/view_layout.h"
#include "media/file_kinds.h"
#include "media/size_limits.h"

namespace live {
namespace {

// An empty name fails, so "=5" is refused. The cast matters because isalnum is undefined for
// negative values, which a plain char can hold for bytes beyond ASCII.
bool validOptionName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

// Splits "video_size=640x480,framerate=30" into the pairs (video_size, 640x480) and (framerate,
// 30), in the order given. The list is cleared first, so a repeated option replaces the earlier
// list and does not add to it. On failure it holds the pairs that came before the bad item.
bool parseInputOptions(const std::string& text, std::vector<std::pair<std::string, std::string>>& options,
                       std::string& error) {
    options.clear();
    size_t start = 0;
    // `<=` lets the loop look once more after a trailing comma: "a=1," has size 4, start becomes
    // 4, and the empty item found there is refused. Empty text is refused the same way.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The first '=' splits the item, so a value may contain more of them: "a=b=c" gives the
        // name a and the value "b=c". A comma always ends the value and cannot be part of it.
        const size_t eq = item.find('=');
        const std::string name = item.substr(0, eq);
        // Only plain option names pass: the format's options are what these
        // name, nothing else.
        if (eq == std::string::npos || eq + 1 == item.size() || !validOptionName(name)) {
            error = "--input-options: \"" + item + "\" is not name=value (names: letters, digits, _)";
            return false;
        }
        options.emplace_back(name, item.substr(eq + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// `o` is reset first, so nothing from an earlier parse remains. Arguments that are no options
// gather in `positional` and are judged after the loop.
bool parseLiveArguments(const std::vector<std::string>& args, LiveOptions& o, std::string& error) {
    o = LiveOptions();
    std::vector<std::string> positional;
    std::string inputOptions;
    tools::ArgumentWalker walk(args);
    while (walk.nextOption(positional)) {
        const std::string& a = walk.arg();
        const std::string& name = walk.name();
        // An empty value is no value here.
        auto takeValue = [&](std::string& out) {
            if (!walk.takeValue(out, error)) return false;
            if (out.empty()) {
                error = name + " needs a value";
                return false;
            }
            return true;
        };
        // Reads a whole number with both limits included. The text is parsed as a double, so 2.5
        // is caught by comparing it with its floor, 2, and NaN fails the same comparison because
        // it equals nothing. The limits are tested before the cast to long, which would be
        // undefined for a value too large for it. `out` changes only on success.
        auto takeWhole = [&](long& out, long lo, long hi) {
            std::string text;
            double v = 0;
            if (!takeValue(text)) return false;
            if (!tools::parseNumber(text, v) || v != std::floor(v) || v < double(lo) || v > double(hi)) {
                error = name + " " + text + ": expected a whole number " + std::to_string(lo) + " .. " +
                        std::to_string(hi);
                return false;
            }
            out = long(v);
            return true;
        };
        bool ok = true;
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--list") {
            o.list = true;
        } else if (name == "--plugin") {
            ok = takeValue(o.plugin);
        } else if (name == "--set") {
            std::string s;
            ok = takeValue(s);
            // Kept as raw text in the order given; whether the parameter exists or the value fits
            // is not decided here, as no module is at hand.
            o.settings.push_back(s);
        } else if (name == "--look") {
            ok = takeValue(o.look);
        } else if (name == "--preset") {
            ok = takeValue(o.preset);
        } else if (name == "--presets") {
            ok = takeValue(o.presetFile);
        } else if (name == "--input-format") {
            ok = takeValue(o.source.format);
        } else if (name == "--input-options") {
            // The && keeps the parser from running on a missing value, which would replace the
            // message already in `error`.
            ok = takeValue(inputOptions) && parseInputOptions(inputOptions, o.source.options, error);
        } else if (name == "--size") {
            std::string text;
            ok = takeValue(text);
            // parseSize is tested first, so the limits are only applied to sides that were really
            // read. The smallest size in the message comes from the same constants as the test.
            if (ok && (!media::parseSize(text, o.width, o.height) || o.width < kMinWindowWidth ||
                       o.height < kMinWindowHeight || o.width > 8192 || o.height > 8192)) {
                error = "--size " + text + ": expected WxH, from " + std::to_string(kMinWindowWidth) + "x" +
                        std::to_string(kMinWindowHeight) + " to 8192x8192";
                ok = false;
            }
        } else if (name == "--bpm") {
            std::string text;
            ok = takeValue(text);
            // Fractions are allowed and both ends count: 20, 128.5 and 300 pass, 19.9 does not.
            if (ok && (!tools::parseNumber(text, o.bpm) || o.bpm < 20 || o.bpm > 300)) {
                error = "--bpm " + text + ": expected a tempo from 20 to 300";
                ok = false;
            }
        } else if (a == "--show-input") {
            o.showInput = true;
        } else if (a == "--hide-panel") {
            o.hidePanel = true;
        } else if (name == "--output-dir") {
            ok = takeValue(o.outputDir);
        } else if (name == "--record") {
            ok = takeValue(o.record);
        } else if (name == "--frames") {
            ok = takeWhole(o.frames, 1, 1000000);
        } else if (name == "--screenshot" || name == "--window-shot" || name == "--output-shot") {
            // A reference to the chosen field, so the three picture options share one check and
            // one message. Whether --frames was given too is left for after the loop, since it may
            // come later.
            std::string& file = name == "--screenshot" ? o.screenshot : name == "--window-shot" ? o.windowShot : o.outputShot;
            ok = takeValue(file);
            if (ok && !media::isPngFile(file)) {
                error = name + " " + file + ": the picture is written as PNG (name.png)";
                ok = false;
            }
        } else if (name == "--record-size") {
            std::string text;
            ok = takeValue(text);
            // Each side must be even: 1280x720 passes, 1279x720 is refused because 1279 % 2 is 1.
            if (ok &&
                (!media::parseSize(text, o.recordWidth, o.recordHeight) || o.recordWidth < 16 || o.recordHeight < 16 ||
                 o.recordWidth > 8192 || o.recordHeight > 8192 || o.recordWidth % 2 != 0 || o.recordHeight % 2 != 0)) {
                error = "--record-size " + text + ": expected WxH, even sides, from 16x16 to 8192x8192";
                ok = false;
            }
        } else if (a == "--output-window") {
            o.outputWindow = true;
        } else if (name == "--output-monitor") {
            long n = 0;
            ok = takeWhole(n, 1, 16);
            o.outputMonitor = int(n);
            // Naming a monitor asks for the window too, so --output-shot is satisfied by this
            // option alone. Numbers start at 1, which leaves 0 free to mean that no monitor was
            // chosen.
            o.outputWindow = true;
        } else if (name == "--osc-port") {
            long n = 0;
            // Ports below 1024 are usually reserved for privileged programs on Unix systems; 65535
            // is the highest a UDP port can be.
            ok = takeWhole(n, 1024, 65535);
            o.oscPort = int(n);
        } else if (name == "--osc-allow") {
            std::string text;
            ok = takeValue(text);
            // The given list replaces the default one, so this machine has to be listed again if
            // it should still be heard. With the option repeated, the last list counts.
            o.oscAllow.clear();
            for (size_t start = 0; ok && start <= text.size();) {
                // With no comma left, min() turns npos into the text's size, so the last entry
                // runs to the end and `start` lands one past it, which ends the loop. For "a,b"
                // (size 3) the commas are found at 1 and 3 and `start` goes 0, 2, 4. The entries
                // themselves are not judged here.
                const size_t comma = std::min(text.find(',', start), text.size());
                o.oscAllow.push_back(text.substr(start, comma - start));
                start = comma + 1;
            }
        } else {
            error = "unknown option " + a + " (--help lists them)";
            ok = false;
        }
        // Each failing branch has set `error` by now, so the first mistake is the one shown.
        if (!ok) return false;
    }
    // These three need no consistent set of options, so they return before the combinations are
    // checked. A mistake in a single option is still reported, as the loop has read the whole line
    // by then.
    if (o.help || o.version || o.list) return true;
    if (positional.size() > 1) {
        error = "one input at a time (got " + std::to_string(positional.size()) + "): a picture, clip or sequence";
        return false;
    }
    if (!positional.empty()) o.input = positional[0];
    // A format only says how to read an input, so it is refused without one; the next test does
    // the same for options without a format.
    if (!o.source.format.empty() && o.input.empty()) {
        error = "--input-format " + o.source.format + " needs an input to read (a device such as /dev/video0)";
        return false;
    }
    if (!o.source.options.empty() && o.source.format.empty()) {
        error = "--input-options go with --input-format";
        return false;
    }
    // The pairs hold references to the strings in `o`, so an error can name the very option that
    // lacks --frames. A count of 0 can only mean that --frames was not given, because the option
    // itself accepts 1 and up.
    for (const auto& [option, file] : {std::pair<const char*, const std::string&>{"--screenshot", o.screenshot},
                                       {"--window-shot", o.windowShot},
                                       {"--output-shot", o.outputShot}})
        if (!file.empty() && o.frames == 0) {
            error = std::string(option) + " needs --frames N: the picture is taken after the last frame";
            return false;
        }
    // Two starting looks: which one was meant cannot be guessed.
    for (const std::string& setting : o.settings) {
        // Reduces the setting to its bare name for the comparison: "Look = Neon" is cut to "Look
        // ", trimmed to "Look" and lowered to "look". Without an '=' the whole text is taken as
        // the name.
        std::string name = setting.substr(0, setting.find('='));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // Only the pair is refused; --set Look=... without --look passes.
        if (!o.look.empty() && name == "look") {
            error = "--look " + o.look + " and --set " + setting + " both set the look: give one";
            return false;
        }
    }
    // Tested after the loop because either option that opens the output window may follow
    // --output-shot on the line.
    if (!o.outputShot.empty() && !o.outputWindow) {
        error = "--output-shot needs --output-window (or --output-monitor N)";
        return false;
    }
    return true;
}

// Builds the help from literal text around the default module's path and the key and OSC lists,
// which come from their own functions. The limits quoted in the text, such as 640x360 or 8192, are
// typed by hand and not taken from the constants and tests above, so a changed limit or default
// has to be changed here as well. Line breaks and spaces inside the raw strings are printed
// exactly as they stand.
std::string liveUsageText(const std::string& defaultPlugin) {
    return R"(lumivex-live - an FFGL effect live in a window, with its parameters as controls

Usage:
  lumivex-live [options] [--] [INPUT]
  lumivex-live --list [--plugin PATH]    the module's parameters, types, ranges and options
  INPUT is a picture (PNG, JPEG, WebP, TIFF, BMP ...), a clip (played in a
  loop), an image sequence ('frames/%04d.png') or, with --input-format, any
  source libavformat reads (a camera: --input-format v4l2 /dev/video0). Without one
  the window opens empty: drop a file onto it.

Options:
  --plugin PATH            the FFGL 2.x module (default: the one installed or built with
                           this program, here )" +
           defaultPlugin + R"(;
                           the environment variable LUMIVEX_PLUGIN names another)
  --set "Name=value"       a parameter's starting value (repeatable); colours as r,g,b,
                           toggles on/off, option lists by element name or index
  --look NAME              the "Look" option by name or index (not with --set Look=)
  --preset NAME            start from a saved preset
  --presets FILE           the preset file (default: ~/.config/lumivex-live/presets.json);
                           its folder must exist (only the default one is made)
  --input-format FMT       read INPUT through libavformat's format FMT (v4l2, lavfi, x11grab ...)
  --input-options K=V,...  options of that format (video_size=640x480,framerate=30)
  --size WxH               window size, at least 640x360 (default: fits the input)
  --record-size WxH        the output picture's size: what recordings, screenshots and
                           the output window show (default: the input's size, at most
                           1920x1080; even sides)
  --output-window          a second, borderless window with the effect alone (O opens it too),
                           wholly on the monitor under the controls; drag it, or Alt+arrows
  --output-monitor N       that window full screen on monitor N (1 is the first)
  --bpm N                  starting tempo (default 120)
  --show-input             start on the input side of the A/B toggle
  --hide-panel             start with the panel hidden
  --output-dir DIR         where screenshots and recordings go (default: working folder);
                           each gets a new name, no file is ever replaced
  --record FILE.mp4        record the effect from the first frame until exit (.mp4 .mov
                           .mkv .webm, written as it goes; never replaces a file)
  --frames N               run N frames, then exit (scripts and tests)
  --screenshot FILE.png    with --frames: write the output picture after the last frame
  --window-shot FILE.png   with --frames: write the whole control window after the last frame
  --output-shot FILE.png   with --frames: write the output window after the last frame
  --osc-port N             take OSC messages (UDP) on port N; off without it
  --osc-allow ADDR,...     the senders whose OSC messages are taken (default 127.0.0.1:
                           this machine only): IPv4 or IPv6 addresses, ranges (10.0.0.0/8,
                           fd00::/8), machine names (resolved at the start); "any" lets
                           every machine that reaches the port drive the show
  --version                the program's version

Keys (when no text field has the keyboard):
)" + keyHelpText() + R"(
OSC (with --osc-port; a message without a value asks, and the answer goes
back to the sender on the same address):
)" + oscHelpText() + R"(
Ctrl-C, SIGTERM and closing the window finish a recording and keep it.

Outputs (recordings, screenshots, the preset file) are never the input, a
frame of it or the module: such a name is refused.

Exit codes: 0 done (with --frames: 1 when an error was reported), 1 no window or
no module for --list, 2 a mistake on the command line, an output folder that
cannot be written, an output that is the input or the module, or an --osc-allow
entry that is no address, range or known name, 128 + N stopped by signal N.
)";
}

}  // namespace live
