/*
 * Turns the words of the command line into a filled Options or a one-line error, and builds the
 * help text. parseArguments reads the options in a loop, checking values as they come and noting
 * in local flags which options were given. After the loop it settles the mode from those flags and
 * from the kinds of the two files, and only then refuses options that do not go with that mode.
 * usageText is separate: its ranges and defaults are mostly typed by hand, so a limit changed in
 * the parser must be changed there too.
 */
#include "lumivex_render/cli_options.h"

#include "common/command_line.h"
#include "media/file_kinds.h"
#include "media/output_formats.h"
#include "media/sequence_pattern.h"
#include "media/size_limits.h"
#include "media/timing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace renderer {
namespace {

// Both ends count as inside. A NaN fails both comparisons, so it is out of range.
bool inRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

// `o` is filled as the loop goes, so after a false return it may hold part of the command line and
// only `error` is of use.
bool parseArguments(const std::vector<std::string>& args, Options& o, std::string& error) {
    // Starts from the defaults, so a reused Options keeps nothing from an earlier call; the --set
    // list in particular is only ever appended to below.
    o = Options();
    bool list = false, help = false, version = false, gallery = false;
    // These record that an option was given, which its value cannot tell: --columns 6 equals the
    // default and must still be refused without --gallery.
    bool fpsGiven = false, durationGiven = false, columnsGiven = false, audioGiven = false, qualityGiven = false;
    bool barPhaseGiven = false, beatOptionGiven = false;
    std::vector<std::string> positional;

    tools::ArgumentWalker walk(args);
    while (walk.nextOption(positional)) {
        const std::string& a = walk.arg();
        const std::string& name = walk.name();
        auto takeValue = [&](std::string& out) { return walk.takeValue(out, error); };
        // Writes `out` only after both checks pass, so a refused number leaves the default in
        // place. `what` is the end of the message: --time 1000 gives "--time 1000: look time must
        // be 0 .. 999 seconds".
        auto takeNumber = [&](double& out, double lo, double hi, const char* what) {
            std::string text;
            if (!takeValue(text)) return false;
            double v = 0;
            if (!tools::parseDecimal(text, v)) {
                error = name + " " + text + ": not a decimal number (like 2.5)";
                return false;
            }
            if (!inRange(v, lo, hi)) {
                error = name + " " + text + ": " + what;
                return false;
            }
            out = v;
            return true;
        };
        // A whole number in lo .. hi; `what` names the quantity ("quality").
        auto takeWholeNumber = [&](int& out, int lo, int hi, const char* what) {
            // Reads into a double first, so that a fraction gets its own message: --columns 2.5
            // passes the range 1 .. 24 and then fails the comparison with its floor, instead of
            // being cut to 2.
            double v = 0;
            const std::string range = std::string(what) + " must be " + std::to_string(lo) + " .. " + std::to_string(hi);
            if (!takeNumber(v, lo, hi, range.c_str())) return false;
            if (v != std::floor(v)) {
                error = name + ": " + what + " must be a whole number";
                return false;
            }
            // The value is whole and within lo .. hi by now, so the conversion loses nothing and
            // cannot overflow.
            out = int(v);
            return true;
        };
        // A value attached to a plain flag is refused, not dropped, so the user learns that it
        // would have had no effect.
        auto flagOnly = [&]() {
            if (walk.hasInlineValue()) {
                error = name + " takes no value";
                return false;
            }
            return true;
        };

        // Help, version and list only set a flag here; the loop goes on, so a mistake elsewhere on
        // the line is still reported even when --help is present.
        if (name == "--help" || name == "-h") {
            if (!flagOnly()) return false;
            help = true;
        } else if (name == "--version") {
            if (!flagOnly()) return false;
            version = true;
        } else if (name == "--list") {
            if (!flagOnly()) return false;
            list = true;
        } else if (name == "--gallery") {
            if (!flagOnly()) return false;
            gallery = true;
        } else if (name == "--quiet" || name == "-q") {
            if (!flagOnly()) return false;
            o.quiet = true;
        } else if (name == "--plugin") {
            if (!takeValue(o.plugin)) return false;
            // An empty path in Options means the default module, so an empty value typed by the
            // user has to be refused here or it would pass for no --plugin at all.
            if (o.plugin.empty()) {
                error = "--plugin needs a path";
                return false;
            }
        } else if (name == "--look") {
            if (!takeValue(o.look)) return false;
            // Empty means "no look chosen", and the --gallery check below relies on that too.
            if (o.look.empty()) {
                error = "--look needs a look name or index";
                return false;
            }
        } else if (name == "--set") {
            std::string s;
            if (!takeValue(s)) return false;
            if (s.find('=') == std::string::npos) {
                error = "--set \"" + s + "\": expected \"Name=value\", like --set \"Light Angle=45\"";
                return false;
            }
            // Settings add up in the order typed, while a repeated --look or --plugin keeps only
            // the last value. Only the presence of '=' is checked at this point.
            o.settings.push_back(s);
        } else if (name == "--size") {
            std::string s;
            if (!takeValue(s)) return false;
            if (!media::parseSize(s, o.width, o.height)) {
                error = "--size " + s + ": expected WxH in pixels (1..16384; one side may be 0 to keep the aspect)";
                return false;
            }
        } else if (name == "--time") {
            if (!takeNumber(o.time, 0.0, 999.0, "look time must be 0 .. 999 seconds")) return false;
        } else if (name == "--speed") {
            if (!takeNumber(o.speed, -1e9, 1e9, "")) return false;
            // The speed defaults to 0, so this flag is what tells --speed 0 from no --speed.
            o.speedGiven = true;
        } else if (name == "--bpm") {
            if (!takeNumber(o.bpm, 1.0, 999.0, "tempo must be 1 .. 999 beats per minute")) return false;
            beatOptionGiven = true;
        } else if (name == "--bar-phase") {
            // --bar-phase and --beat both write o.barPhase, so they share one flag: whichever
            // comes second is refused, in either order.
            if (barPhaseGiven) {
                error = "--bar-phase and --beat both place the bar: give one";
                return false;
            }
            if (!takeNumber(o.barPhase, 0.0, 1.0, "bar phase must be 0 .. 1")) return false;
            // The end of one bar is the start of the next, so 1 becomes 0 and the phase stays
            // below 1.
            if (o.barPhase == 1.0) o.barPhase = 0.0;
            barPhaseGiven = beatOptionGiven = true;
        } else if (name == "--beat") {
            if (barPhaseGiven) {
                error = "--bar-phase and --beat both place the bar: give one";
                return false;
            }
            double beat = 0;
            // takeNumber accepts its upper bound, so a limit just under 4 makes the end exclusive.
            // The largest beat gives a phase of 0.99999975, still below 1.
            if (!takeNumber(beat, 0.0, 3.999999, "beat position must be 0 .. 4 (exclusive) beats into the bar"))
                return false;
            // A bar has four beats here: --beat 0.5 becomes phase 0.125, and --beat 2 becomes 0.5.
            o.barPhase = beat / 4.0;
            barPhaseGiven = beatOptionGiven = true;
        } else if (name == "--fps") {
            std::string text;
            if (!takeValue(text)) return false;
            // One call fills both forms: o.fps as a number for arithmetic and o.rate as text that
            // keeps a fraction such as 30000/1001 exact. takeNumber would not do, as it yields
            // only a double.
            if (!media::parseFrameRate(text, o.fps, o.rate)) {
                error = name + " " + text + ": expected frames per second, like 25, 29.97 or 30000/1001";
                return false;
            }
            if (!inRange(o.fps, 1.0, 240.0)) {
                error = name + " " + text + ": frame rate must be 1 .. 240";
                return false;
            }
            fpsGiven = true;
        } else if (name == "--duration") {
            // The lower bound keeps 0 out, because a duration of 0 in Options stands for "not
            // given".
            if (!takeNumber(o.duration, 0.001, 3600.0, "duration must be more than 0 and at most 3600 seconds"))
                return false;
            durationGiven = true;
        } else if (name == "--no-audio") {
            if (!flagOnly()) return false;
            o.audio = false;
            // Noted apart from o.audio so that a picture output can refuse the option later.
            audioGiven = true;
        } else if (name == "--quality") {
            if (!takeWholeNumber(o.quality, 1, 100, "quality")) return false;
            qualityGiven = true;
        } else if (name == "--columns") {
            if (!takeWholeNumber(o.columns, 1, 24, "columns")) return false;
            columnsGiven = true;
        } else {
            error = "unknown option " + a + " (see --help; put -- before a file name that starts with -)";
            return false;
        }
    }
    o.beatGiven = beatOptionGiven;

    // Help comes before version, and version before list, when several are given. Help and version
    // return before the file names are looked at, so extra ones do no harm; --list refuses them.
    if (help) {
        o.mode = Mode::Help;
        return true;
    }
    if (version) {
        o.mode = Mode::Version;
        return true;
    }
    if (list) {
        if (!positional.empty()) {
            error = "--list takes no files (got " + positional[0] + ")";
            return false;
        }
        o.mode = Mode::List;
        return true;
    }
    // Past this test there are exactly two names. In the message, positional[2] is read only when
    // there are at least three.
    if (positional.size() != 2) {
        error = positional.size() < 2 ? "expected INPUT and OUTPUT files (see --help)"
                                      : "too many files: " + positional[2] + " (expected INPUT and OUTPUT)";
        return false;
    }
    o.input = positional[0];
    o.output = positional[1];
    // The kinds of both files are settled once here; the mode and the checks below follow from
    // them.
    o.source = media::describeSource(o.input);
    o.sink = media::describeSink(o.output);
    o.inputIsPicture = o.source.kind == media::SourceKind::Picture;
    const bool outputIsPng = o.sink.kind == media::SinkKind::Picture;
    // An image sequence counts as a clip, since it takes many frames: frames/%04d.png leads to
    // Mode::Video although its files are PNGs.
    const bool outputIsClip = o.sink.kind == media::SinkKind::Clip || o.sink.isSequence();
    if (!outputIsPng && !outputIsClip) {
        error = o.output + ": unknown kind of output; use .png for a picture, " + media::clipExtensionsText() +
                " for a clip, or a pattern like frames/%04d.png for an image sequence";
        return false;
    }

    // Tested before the plain picture case, because a gallery also writes a PNG and would
    // otherwise be taken for Mode::Still.
    if (gallery) {
        if (!o.inputIsPicture || !outputIsPng) {
            error = "--gallery makes one PNG from one picture: INPUT must be a picture (.png .jpg .webp .tif ...) and OUTPUT .png";
            return false;
        }
        if (!o.look.empty()) {
            error = "--gallery shows every look: leave out --look";
            return false;
        }
        o.mode = Mode::Gallery;
    } else if (outputIsPng) {
        // An image sequence as input is refused here as well: only a single picture sets
        // inputIsPicture.
        if (!o.inputIsPicture) {
            error = o.input + " is a clip: OUTPUT must be a clip or an image-sequence pattern like frames/%04d.png";
            return false;
        }
        o.mode = Mode::Still;
    } else {
        // Takes pictures, clips and sequences alike as input; a picture is held and animated for
        // the length of the clip.
        o.mode = Mode::Video;
    }

    // True for both Still and Gallery. These last checks need the mode, so they cannot run inside
    // the loop, where the file names may not have been read yet.
    const bool still = o.mode != Mode::Video;
    if (columnsGiven && o.mode != Mode::Gallery) {
        error = "--columns goes with --gallery";
        return false;
    }
    if (still && o.speedGiven) {
        error = "--speed sets how fast a clip animates; a picture shows the look at --time";
        return false;
    }
    // Names one offender, in a fixed order and not as typed: --quality 80 --fps 25 with a PNG
    // output reports --fps. The time and beat options pass, as they also place a single frame.
    if (still && (fpsGiven || durationGiven || audioGiven || qualityGiven)) {
        error = std::string(fpsGiven ? "--fps" : durationGiven ? "--duration" : audioGiven ? "--no-audio" : "--quality") +
                " goes with a clip output";
        return false;
    }
    return true;
}

// The format rows come from media::outputFormats(), so a format added there shows up here by
// itself. The default quality and the plugin path are also put in at run time.
std::string usageText(const std::string& defaultPlugin) {
    std::string formats;
    for (const media::OutputFormat& f : media::outputFormats()) {
        // A row has to fit in 199 characters, newline included; snprintf cuts off what goes
        // beyond.
        char line[200];
        // An empty codec name marks a format that holds no sound; alphaCodec works the same way
        // for transparency.
        const std::string sound = !f.audioCodec[0] ? std::string("no sound")
                                                   : std::string("sound kept (") + f.shownAudio +
                                                         " when it must be encoded)";
        const std::string alpha = f.alphaCodec[0] ? std::string("; alpha as ") + f.shownAlpha : std::string();
        // The extension is padded to five characters so that the descriptions line up.
        std::snprintf(line, sizeof(line), "  .%-5s %s, %s%s\n", f.extension, f.shownCodec, sound.c_str(),
                      alpha.c_str());
        formats += line;
    }
    // Raw string literals: line breaks and spaces print exactly as typed, and a closing
    // parenthesis followed directly by a double quote would end the text. Each break in the
    // literal is a place where a computed piece goes in.
    return R"(lumivex-render - the Vando Lumivex effect outside a VJ host

Usage:
  lumivex-render [options] [--] PICTURE OUT.png       relight a picture
  lumivex-render [options] --gallery PICTURE OUT.png  all looks on one labelled contact sheet
  lumivex-render [options] CLIP OUT.mp4               relight a clip
  lumivex-render [options] PICTURE OUT.mp4            animate a picture into a clip
  lumivex-render --list                               the plugin's information, parameters and looks

Pictures in: PNG (8 or 16 bit) and JPEG (also CMYK), and any still picture
FFmpeg's libraries read (.webp .tif .bmp .tga .ppm ...). Clips in: any file
they read, or an image sequence like frames/%04d.png (an existing file whose
name holds a % is read as that file).

Clips out, by extension:
)" + formats +
           R"(  frames/%04d.png  one PNG per frame, with transparency; other picture
                   extensions (.jpg .webp .tif .bmp ...) one file per frame
Alpha reaches PNG sequences, and .mov/.mkv/.webm when the input has alpha
(a VP8/VP9 WebM with alpha, ProRes 4444, PNG, QTRLE, FFV1).
Clips' sizes are made even (4:2:0 needs it; GIFs and sequences keep theirs).
Every frame keeps its time (variable-rate clips stay in sync) unless --fps
is given. The colour description, aspect ratio, rotation and metadata are
kept; interlaced input is deinterlaced. Every sound track is kept (copied
when the format takes its codec, else encoded), cut at the picture's end
(--no-audio drops them), each stream keeping its start against the others;
subtitles (text ones as the format's own), chapters, cover art and further
video streams (copied, only the first is relit) go along where the format
takes them, else a note names what is left out. HDR (PQ, HLG) is tone-mapped
to SDR BT.709. A picture or an image sequence has no sound.

Options:
  --look NAME|INDEX   the look, by name ("Disco Ball", any case) or index 0..23
  --set "NAME=VALUE"  set a parameter by its name, e.g. --set "Light Angle=45",
                      --set "Colors=Custom" --set "Key Color=1,0.5,0.2",
                      --set "Flash On Beat=on"; repeat for more. Values must lie
                      in the parameter's range (see --list)
  --size WxH          output size in pixels; 0 on one side keeps the aspect
                      (640x0). Default: the input's size. With --gallery: the
                      size of each tile (default 320 pixels wide)
  --time T            look time in seconds (a decimal number, 0..999, default
                      0): where the animated looks (Lightning Storm, Disco
                      Ball, Underwater, Candlelight, Police Lights, Club Laser,
                      Fire Glow) are in their motion. For a clip: the time of
                      its first frame
  --speed S           animation speed of a clip (the "Speed" parameter, 0..4)
  --bpm B             host tempo in beats per minute (default 120); in a clip
                      the bar advances with the clip's time
  --bar-phase P       position in the musical bar, 0..1, at the (first) frame
  --beat B            the same counted in beats: 0..4 (0.5 = half a beat in)
                      These drive "Flash On Beat" (Lightning Storm, Police Lights)
  --fps F             a constant frame rate, like 25, 29.97 or 30000/1001:
                      frames are dropped or repeated to meet it (default: every
                      frame at its own time; 25 for image sequences and pictures)
  --duration S        seconds of clip: how long a picture animates (default 5),
                      or where to cut an input clip
  --quality Q         picture quality of a video output, 1..100 (default )" +
           std::to_string(media::kDefaultQuality) + R"(): the
                      same scale for every format; higher is better and larger
  --no-audio          leave the input clip's sound out
  --columns N         --gallery columns (default 6)
  --plugin PATH       the plugin module (default: the one installed or built
                      with this program, here )" +
           defaultPlugin + R"(;
                      the environment variable LUMIVEX_PLUGIN names another)
  --quiet             no progress (the closing line and notes still show)
  --help              this text
  --version           the program's version
  --                  the end of the options: what follows are file names,
                      even those that start with -

Clips are made as fast as the machine goes: the renderer sets the plugin's
clock from each frame's time, so a frame t seconds into the clip shows the
look exactly t later than the first, and the same job gives the same result
every time. Clips are read and written in process by FFmpeg's libraries; the
ffmpeg program is not needed.

An existing output is replaced only by a complete result, never when it is
one of the inputs or read-only. Ctrl-C stops cleanly: nothing half-written is
left. A clip damaged in the middle is rendered with a note that counts the
frames lost.

Exit codes: 0 done; 1 the work failed (a full disk, an encoder that failed);
2 a mistake on the command line or a job refused before any work (an output
that is an input or read-only, an input that holds no picture, a --plugin
file that is not there); 128 + the signal when stopped.
)";
}

}  // namespace renderer
