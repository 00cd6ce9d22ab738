// lumivex-render run as a user runs it: mistakes give a message naming
// them and a failing exit code (never a crash), a picture and a gallery
// come out at the right size, and, where ffmpeg is installed, a generated
// clip goes through and an animated look moves at its real speed.
//
// With small clips and pictures that ffmpeg generates: an output that is an
// input is refused and every file stays as it was; limits and damaged input
// fail before anything is written; rotated clips, camera JPEGs, sound, exact
// rates and sequences come out right; an interrupted clip leaves no partial
// file, no changed earlier output and no process behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "effect/looks.h"
#include "lumivex_render/tile_layout.h"
#include "support/child_process.h"
#include "support/clip_facts.h"
#include "media/exif_fixture.h"
#include "media/image_io.h"
#include "support/program_run.h"

using namespace media;
using namespace programtest;
using namespace renderer;
using programtest::run;
using programtest::RunResult;
namespace fs = std::filesystem;

namespace {

RunResult render(std::vector<std::string> args) {
    args.insert(args.begin(), LUMIVEX_RENDER_PATH);
    return run(args);
}

// The program with one more environment variable ("NAME=VALUE"), through env(1).
RunResult withEnvironment(const std::string& variable, std::vector<std::string> args) {
    args.insert(args.begin(), {"env", variable, LUMIVEX_RENDER_PATH});
    return run(args);
}

const std::string kSample = std::string(LUMIVEX_SOURCE_DIR) + "/samples/coffee.png";

class RenderCli : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumivex-render-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        const RunResult r = run({"rm", "-rf", dir});
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

std::string readFile(const std::string& file);

double meanDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::fabs(double(a.rgba[i]) - double(b.rgba[i]));
    return sum / double(a.rgba.size());
}

TEST_F(RenderCli, MistakesFailWithAMessageNamingThem) {
    {
        std::ofstream notAPicture(path("notes.png"));
        notAPicture << "just text";
    }
    const std::string out = path("out.png");
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    const std::string pastLast = std::to_string(lumivex::kLookCount);
    const Case cases[] = {
        {{}, "expected INPUT and OUTPUT"},
        {{kSample, out, "--look", "Disko Ball"}, "did you mean \"Disco Ball\""},
        {{kSample, out, "--look", pastLast},
         "look index " + pastLast + " is out of range 0 .. " + std::to_string(lumivex::kLookCount - 1)},
        {{kSample, out, "--set", "Light Angle=200"}, "\"Light Angle\" = 200 is out of range -180 .. 180"},
        {{kSample, out, "--set", "Brightness=1"}, "unknown parameter \"Brightness\""},
        {{kSample, out, "--set", "Key Color=1,0.5"}, "\"Key Color\" is a colour"},
        {{kSample, out, "--set", "Flash On Beat=maybe"}, "toggle"},
        {{kSample, out, "--set", "Speed=2"}, "sets how fast a clip animates"},
        {{kSample, out, "--size", "0x0"}, "--size 0x0"},
        {{kSample, out, "--time", "-1"}, "--time -1"},
        {{path("missing.png"), out}, "missing.png: cannot open"},
        {{path("notes.png"), out}, "notes.png: not a picture this program reads"},
        {{kSample, path("no/such/folder/out.png")}, "no/such/folder does not exist"},
        {{kSample, path("out.txt")}, "unknown kind of output"},
        {{kSample, out, "--plugin", path("nothing.so")}, "nothing.so: no such file"},
        {{kSample, out, "--plugin", LUMIVEX_SOURCE_DIR "/README.md"}, "cannot load the plugin"},
        // No GL driver at all (glvnd finds no EGL vendor): the packages that provide one are named.
        {{"--env", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json", kSample, out}, "libgl1-mesa-dri and libegl-mesa0"},
    };
    for (const Case& c : cases) {
        // "--env NAME=VALUE" first: the program runs with that variable set.
        std::vector<std::string> args = c.args;
        std::string env;
        if (args.size() > 1 && args[0] == "--env") {
            env = args[1];
            args.erase(args.begin(), args.begin() + 2);
        }
        const RunResult r = env.empty() ? render(args) : withEnvironment(env, args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 2) << joined << "exit " << r.exitCode << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << joined << "\n" << r.output;
    }
}

TEST_F(RenderCli, ListsTheParametersAndLooks) {
    const RunResult r = render({"--list"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string looks = "Looks (" + std::to_string(lumivex::kLookCount) + ")";
    for (const std::string& text : {std::string("Vando Lumivex"), std::string("Light Angle"), std::string("-180 .. 180"),
                                    looks, std::string("Disco Ball"), std::string("Blue Hour")})
        EXPECT_NE(r.output.find(text), std::string::npos) << text;
    // --help says what each output gets and what the exit codes mean.
    const RunResult help = render({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.output;
    for (const char* text : {".webm  VP9, sound kept (Opus", ".gif   GIF", "--quality Q", "--no-audio", "made even",
                             "Exit codes: 0 done; 1", "2 a mistake on the command line"})
        EXPECT_NE(help.output.find(text), std::string::npos) << text;
}

TEST_F(RenderCli, RelightsAPictureAtTheAskedSize) {
    const std::string out = path("lit.png");
    const RunResult r = render({kSample, out, "--size", "96x0", "--look", "Golden Hour", "--set", "Light Angle=45", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Image lit, source;
    std::string error;
    ASSERT_TRUE(readPicture(out, lit, error)) << error;
    ASSERT_TRUE(readPicture(kSample, source, error)) << error;
    EXPECT_EQ(lit.width, 96);
    EXPECT_EQ(lit.height, 64);  // 600x400 keeps its aspect
    // Lit, not blank: the picture has light and shade.
    int dark = 0, bright = 0;
    for (size_t i = 0; i < lit.rgba.size(); i += 4) {
        const int luma = (lit.rgba[i] + lit.rgba[i + 1] + lit.rgba[i + 2]) / 3;
        dark += luma < 60;
        bright += luma > 120;
    }
    EXPECT_GT(dark, 0);
    EXPECT_GT(bright, 0);
}

TEST_F(RenderCli, GalleryHasATilePerLook) {
    const std::string out = path("sheet.png");
    const RunResult r = render({"--gallery", kSample, out, "--size", "48x0", "--columns", "8", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Image sheet;
    std::string error;
    ASSERT_TRUE(readPicture(out, sheet, error)) << error;
    const SheetLayout layout = layoutSheet(lumivex::kLookCount, 48, 32, 8);
    EXPECT_EQ(sheet.width, layout.width);
    EXPECT_EQ(sheet.height, layout.height);
}

bool haveFfmpeg() { return !findOnPath("ffmpeg").empty() && !findOnPath("ffprobe").empty(); }

TEST_F(RenderCli, RelightsAGeneratedClip) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string clip = path("test.mp4"), lit = path("lit.mp4");
    const RunResult made = run({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                          "testsrc=duration=1:size=96x64:rate=10", "-pix_fmt", "yuv420p", clip});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const RunResult r = render({clip, lit, "--look", "Neon Pink", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const RunResult probe = run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "stream=width,height,nb_read_frames", "-of", "default=noprint_wrappers=1", lit});
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_NE(probe.output.find("width=96"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("height=64"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("nb_read_frames=10"), std::string::npos) << probe.output;
}

// Frame k of a 10 fps clip of an animated look shows the look at k/10 s:
// it is the picture rendered at --time k/10, far from the pictures a tenth
// of a second either side. The module's clock follows the frames, not the
// wall clock, so a second render gives the same bytes.
TEST_F(RenderCli, ClipsAnimateAtRealSpeedAndTheSameEveryTime) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<std::string> common = {"--look", "Disco Ball", "--size", "80x0", "--quiet"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), common.begin(), common.end());
        return render(args);
    };
    RunResult r = with({kSample, path("f%02d.png"), "--duration", "0.4", "--fps", "10"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("cannot be driven"), std::string::npos) << r.output;
    r = with({kSample, path("g%02d.png"), "--duration", "0.4", "--fps", "10"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* n : {"01", "02", "03", "04"}) {
        const std::string first = readFile(path(std::string("f") + n + ".png"));
        EXPECT_FALSE(first.empty()) << n;
        EXPECT_TRUE(first == readFile(path(std::string("g") + n + ".png"))) << "frame " << n << " differs";
    }
    for (const char* t : {"0.2", "0.3", "0.4"}) {
        r = with({kSample, path(std::string("t") + t + ".png"), "--time", t});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    Image frame, before, at, after;
    std::string error;
    ASSERT_TRUE(readPicture(path("f04.png"), frame, error)) << error;  // the 4th frame: 0.3 s
    ASSERT_TRUE(readPicture(path("t0.2.png"), before, error)) << error;
    ASSERT_TRUE(readPicture(path("t0.3.png"), at, error)) << error;
    ASSERT_TRUE(readPicture(path("t0.4.png"), after, error)) << error;
    const double d = meanDifference(frame, at);
    EXPECT_LT(d, 0.5);
    EXPECT_LT(d * 4, meanDifference(frame, before)) << d;
    EXPECT_LT(d * 4, meanDifference(frame, after)) << d;
}

// Clips are read and written in process: with no program on the PATH at
// all, a picture still becomes a clip and a clip is still relit.
TEST_F(RenderCli, NeedsNoFfmpegProgram) {
    const std::string bin = path("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    setenv("PATH", bin.c_str(), 1);
    const RunResult made = render({kSample, path("clip.mp4"), "--quiet", "--duration", "0.2", "--size", "64x0"});
    const RunResult relit = render({path("clip.mp4"), path("again.webm"), "--quiet"});
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(made.exitCode, 0) << made.output;
    EXPECT_EQ(relit.exitCode, 0) << relit.output;
    const ClipFacts facts = readClipFacts(path("again.webm"));
    ASSERT_TRUE(facts.read) << facts.error;
    ASSERT_NE(facts.first(AVMEDIA_TYPE_VIDEO), nullptr);
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_VIDEO)->frameTimes.size(), 5u);
}

// --- generated media and file helpers -----------------------------------------

std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// Every entry under `folder`: file contents, link targets, folders.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink()) entries[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) entries[name] = "(folder)";
        else entries[name] = readFile(e.path().string());
    }
    return entries;
}

std::string names(const std::map<std::string, std::string>& entries) {
    std::string text;
    for (const auto& e : entries) text += e.first + " ";
    return text;
}

// Small clips and pictures, made once for the suite by ffmpeg.
class Media {
public:
    static const Media& get() {
        static Media media;
        return media;
    }
    ~Media() {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string operator()(const std::string& name) const { return dir + "/" + name; }

    bool ok = false;
    std::string error;

private:
    Media() {
        char pattern[] = "/tmp/lumivex-render-media-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = pattern;
        const std::vector<std::string> make = {"ffmpeg", "-v", "error", "-nostdin", "-y"};
        auto ffmpeg = [&](std::vector<std::string> args) {
            args.insert(args.begin(), make.begin(), make.end());
            const RunResult r = run(args);
            if (r.exitCode != 0 && error.empty()) error = args.back() + ": " + r.output;
        };
        // Clips, in one run: a long one to interrupt; one with its index
        // first (as streaming sites want) that is cut below, so the
        // container still promises 90 frames; one with sound.
        ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=30:size=64x36:rate=10",                       //
                "-f", "lavfi", "-i", "testsrc=duration=3:size=64x36:rate=30",                         //
                "-f", "lavfi", "-i", "testsrc=duration=1:size=64x36:rate=10",                         //
                "-f", "lavfi", "-i", "sine=duration=1",                                               //
                "-map", "0", "-pix_fmt", "yuv420p", (*this)("long.mp4"),                              //
                "-map", "1", "-pix_fmt", "yuv420p", "-movflags", "+faststart", (*this)("whole.mp4"),  //
                "-map", "2", "-map", "3", "-pix_fmt", "yuv420p", "-shortest", (*this)("sound.mp4")});
        const std::string whole = readFile((*this)("whole.mp4"));
        writeFile((*this)("truncated.mp4"), whole.substr(0, whole.size() * 4 / 10));
        // A phone held upright: stored 64x36, shown 36x64, with sound.
        ffmpeg({"-i", (*this)("sound.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", (*this)("phone.mp4")});
        // Pictures, in one run (every source with an end, or ffmpeg reads on
        // for ever): a 12-file sequence, a 1x1000 strip, a JPEG white on the
        // left and black on the right, and a photo-like JPEG cut below.
        fs::create_directory((*this)("seq"));
        ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=0.48:size=32x18:rate=25",                       //
                "-f", "lavfi", "-i", "color=gray:size=2x1000:duration=0.04,format=rgb24,crop=1:1000:0:0",
                "-f", "lavfi", "-i", "color=black:size=16x24:duration=0.04,pad=32:24:16:0:white",  //
                "-f", "lavfi", "-i", "testsrc=size=160x120:duration=0.04",                          //
                "-f", "lavfi", "-i", "color=0x808080:size=64x36:duration=0.04",                     //
                "-f", "lavfi", "-i", "testsrc=size=64x36:duration=0.04",                            //
                "-map", "0", (*this)("seq/%04d.png"),                                                   //
                "-map", "4", "-frames:v", "1", "-pix_fmt", "gray16be", (*this)("grey16.png"),           //
                "-map", "5", "-frames:v", "1", (*this)("still.png"),                                    //
                "-map", "5", "-frames:v", "1", "-lossless", "1", (*this)("still.webp"),                 //
                "-map", "5", "-frames:v", "1", (*this)("still.bmp"),                                    //
                "-map", "1", "-frames:v", "1", (*this)("tall.png"),                                     //
                "-map", "2", "-frames:v", "1", "-q:v", "2", (*this)("halves.jpg"),                      //
                "-map", "3", "-frames:v", "1", "-q:v", "2", (*this)("photo.jpg")});
        const std::string photo = readFile((*this)("photo.jpg"));
        writeFile((*this)("truncated.jpg"), photo.substr(0, photo.size() * 6 / 10));
        ok = error.empty();
    }

    std::string dir;
};

// Runs the renderer with `folder` as its working folder.
RunResult renderIn(const std::string& folder, const std::vector<std::string>& args) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const RunResult r = render(args);
    fs::current_path(previous);
    return r;
}

std::string probeOutput(const std::string& file) {
    return run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,width,height,r_frame_rate,nb_frames",
                "-of", "default=noprint_wrappers=1", file})
        .output;
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args) text += a + " ";
    return text;
}

#define NEED_MEDIA()                                    \
    if (!haveFfmpeg()) {                                \
        GTEST_SKIP() << "ffmpeg is not installed";      \
    }                                                   \
    const Media& media = Media::get();                  \
    ASSERT_TRUE(media.ok) << media.error

// --- files: refusals, limits, damage ------------------------------------------

TEST_F(RenderCli, RefusesAnOutputThatIsAnInputAndChangesNothing) {
    NEED_MEDIA();
    fs::copy_file(media("sound.mp4"), path("clip.mp4"));
    fs::copy_file(kSample, path("picture.png"));
    fs::copy(media("seq"), path("seq"));
    fs::create_symlink("clip.mp4", path("link.mp4"));
    fs::create_symlink("picture.png", path("link.png"));
    fs::create_symlink("/dev/null", path("null.png"));
    fs::create_hard_link(path("clip.mp4"), path("hard.mp4"));
    fs::create_directory(path("folder.mp4"));
    fs::create_directory(path("empty"));
    const auto before = snapshot(dir);

    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const char* same = "is the same file as the input";
    const Case cases[] = {
        {{path("clip.mp4"), path("clip.mp4")}, same},
        {{path("clip.mp4"), path("link.mp4")}, same},
        {{path("link.mp4"), path("clip.mp4")}, same},
        {{path("clip.mp4"), path("hard.mp4")}, same},
        {{path("clip.mp4"), path("seq/../clip.mp4")}, same},
        {{path("picture.png"), path("picture.png")}, same},
        {{path("picture.png"), path("link.png"), "--look", "2"}, same},
        {{"--gallery", path("link.png"), path("picture.png")}, same},
        {{path("seq/%04d.png"), path("seq/%04d.png")}, "seq/0001.png (named by"},
        {{path("seq/0007.png"), path("seq/%04d.png"), "--duration", "1"}, "seq/0007.png (named by"},
        {{path("clip.mp4"), path("missing/out.mp4")}, "missing does not exist"},
        {{path("seq"), path("out.mp4")}, "is a folder; give a picture or clip"},
        {{path("clip.mp4"), path("folder.mp4")}, "is a folder; give the output a file name"},
        {{path("picture.png"), path("null.png")}, "is not a regular file"},
        {{path("empty/%04d.png"), path("out.mp4")}, "no files match"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        const RunResult r = render(args);
        EXPECT_EQ(r.exitCode, 2) << joined(c.args) << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << joined(c.args) << "\n" << r.output;
        EXPECT_TRUE(snapshot(dir) == before) << joined(c.args) << "changed the files: " << names(snapshot(dir));
    }
}

TEST_F(RenderCli, LimitsAndDamagedInputFailBeforeAnythingIsWritten) {
    NEED_MEDIA();
    // Earlier outputs: a failed render must leave them as they were.
    writeFile(path("out.mp4"), "an earlier clip");
    writeFile(path("out.png"), "an earlier picture");
    writeFile(path("sound-only.m4a"), "");
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=duration=0.5",
                   path("sound-only.m4a")})
                  .exitCode,
              0);
    const auto before = snapshot(dir);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<const char*> mentions, neverMentions;
    };
    const Case cases[] = {
        // 2000x2000000: refused from the header, not after filling memory.
        {{media("tall.png"), path("out.mp4"), "--size", "2000x0"}, 1, {"2000x2000000", "over the limit"}, {}},
        {{kSample, path("out.mp4"), "--size", "0x16384"}, 1, {"24576x16384", "over the limit"}, {}},
        {{kSample, path("out.png"), "--size", "0x16384"}, 1, {"over the limit"}, {}},
        // An input with no picture in it is the input's fault: exit 2,
        // one message naming it, never calling the output a clip.
        {{media("truncated.jpg"), path("out.png")}, 2, {"damaged JPEG picture", "Premature end"}, {}},
        {{media("truncated.jpg"), path("out.mp4")}, 2, {"truncated.jpg", "damaged JPEG picture"}, {"out.mp4"}},
        {{path("sound-only.m4a"), path("out.mp4")}, 2, {"sound-only.m4a: holds no picture"}, {"clip", "out.mp4"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        const RunResult r = render(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << joined(c.args) << "\n" << r.output;
        for (const char* m : c.mentions) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
        for (const char* m : c.neverMentions) EXPECT_EQ(r.output.find(m), std::string::npos) << m << "\n" << r.output;
        EXPECT_TRUE(snapshot(dir) == before) << joined(c.args) << "left: " << names(snapshot(dir));
    }
}

// A clip cut off in the middle (its index promises 90 frames) renders what
// is there, with a note that counts the frames lost.
TEST_F(RenderCli, ClipDamagedInTheMiddleRendersWithANote) {
    NEED_MEDIA();
    const RunResult r = render({media("truncated.mp4"), path("out.mp4"), "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("truncated.mp4 is damaged: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" could not be decoded"), std::string::npos) << r.output;
    const ClipFacts facts = readClipFacts(path("out.mp4"));
    ASSERT_TRUE(facts.read) << facts.error;
    const size_t frames = facts.first(AVMEDIA_TYPE_VIDEO)->frameTimes.size();
    EXPECT_GT(frames, 0u);
    EXPECT_LT(frames, 90u);
}

// --- what comes out -------------------------------------------------------------

TEST_F(RenderCli, ClipsComeOutAsShownWithTheirCountsRatesAndNotes) {
    NEED_MEDIA();
    struct Case {
        std::vector<std::string> args;
        std::vector<const char*> says, neverSays;
        std::string output;                  // probed when set
        std::vector<const char*> probeSays;  // in ffprobe's answer
    };
    const Case cases[] = {
        {{media("phone.mp4"), path("p.mp4"), "--duration", "0.2", "--quiet"},
         {"36x64"},
         {},
         path("p.mp4"),
         {"width=36", "height=64"}},
        {{media("long.mp4"), path("r.mp4"), "--fps", "29.97", "--duration", "0.2", "--quiet"},
         {"29.97 fps (30000/1001)"},
         {"2997/100"},
         path("r.mp4"),
         {"r_frame_rate=30000/1001"}},
        // Twelve files at 30 fps: twelve frames, counted as twelve all along,
        // in a log as plain lines about one a tenth.
        {{media("seq/%04d.png"), path("q.mp4"), "--fps", "30"},
         {"(12 frames,", "/12 frames"},
         {"/14 frames", "/15 frames"},
         path("q.mp4"),
         {"nb_frames=12"}},
        {{kSample, path("n.png"), "--size", "32x0", "--quiet", "--set", "Key Color=1,0,0"},
         {"\"Key Color=...\" shows no effect while \"Colors\" is \"Look\"", "wrote "},
         {},
         "",
         {}},
    };
    for (const Case& c : cases) {
        const RunResult r = render(c.args);
        ASSERT_EQ(r.exitCode, 0) << joined(c.args) << "\n" << r.output;
        for (const char* s : c.says) EXPECT_NE(r.output.find(s), std::string::npos) << s << "\n" << r.output;
        for (const char* s : c.neverSays) EXPECT_EQ(r.output.find(s), std::string::npos) << s << "\n" << r.output;
        size_t progressLines = 0;
        std::istringstream text(r.output);
        for (std::string line; std::getline(text, line);) progressLines += line.find(" %  ") != std::string::npos;
        if (progressLines > 0) {
            EXPECT_TRUE(progressLines >= 5 && progressLines <= 10) << r.output;
        }
        if (c.output.empty()) continue;
        const std::string probe = probeOutput(c.output);
        for (const char* s : c.probeSays) EXPECT_NE(probe.find(s), std::string::npos) << s << "\n" << probe;
    }
}

// A clip's sound goes along: copied where the container takes its codec,
// else encoded to the container's own, and no longer than the picture.
// --no-audio drops it; a picture has none; GIF cannot hold it and says so.
TEST_F(RenderCli, SoundIsKeptUnlessDropped) {
    NEED_MEDIA();
    struct Case {
        std::vector<std::string> args;
        const char* audioCodec;  // "" for none
        const char* says;
    };
    const Case cases[] = {
        {{media("sound.mp4"), path("s.mp4"), "--duration", "0.5"}, "aac", ""},
        {{media("sound.mp4"), path("s.webm")}, "opus", ""},
        {{media("sound.mp4"), path("s.mkv"), "--fps", "20"}, "aac", ""},
        {{media("sound.mp4"), path("n.mp4"), "--no-audio"}, "", ""},
        {{media("sound.mp4"), path("s.gif")}, "", "has sound, which " },
        {{kSample, path("p.mp4"), "--duration", "0.2", "--size", "32x0"}, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        const RunResult r = render(args);
        ASSERT_EQ(r.exitCode, 0) << joined(c.args) << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        const std::string out = c.args[1];
        const RunResult probe = run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name:format=duration",
                                     "-of", "default=noprint_wrappers=1", out});
        if (*c.audioCodec) {
            EXPECT_NE(probe.output.find("codec_name=" + std::string(c.audioCodec) + "\ncodec_type=audio"),
                      std::string::npos) << joined(c.args) << "\n" << probe.output;
            // Cut with the picture: the container is no longer than the clip asked for.
            const size_t at = probe.output.find("duration=");
            ASSERT_NE(at, std::string::npos) << probe.output;
            const double limit = joined(c.args).find("--duration 0.5") != std::string::npos ? 0.5 : 1.0;
            EXPECT_LT(std::atof(probe.output.c_str() + at + 9), limit + 0.1) << joined(c.args) << "\n" << probe.output;
        } else {
            EXPECT_EQ(probe.output.find("codec_type=audio"), std::string::npos) << joined(c.args) << probe.output;
        }
    }
}

// At Amount 0 the output is the input as read: a 16-bit PNG reads like its
// 8-bit twin (not as linear light), and WebP and BMP pictures read through
// ffmpeg like the PNG they were made from. What ffmpeg reads as no picture
// is refused before any work.
TEST_F(RenderCli, PicturesOfEveryKindReadAsTheyLook) {
    NEED_MEDIA();
    struct Case {
        std::string input;
        std::string like;  // the picture it must match; "" for mid-grey
    };
    const Case cases[] = {
        {media("grey16.png"), ""},
        {media("still.webp"), media("still.png")},
        {media("still.bmp"), media("still.png")},
    };
    for (const Case& c : cases) {
        const RunResult r = render({c.input, path("out.png"), "--set", "Amount=0", "--quiet"});
        ASSERT_EQ(r.exitCode, 0) << c.input << "\n" << r.output;
        Image out, like;
        std::string error;
        ASSERT_TRUE(readPicture(path("out.png"), out, error)) << error;
        if (c.like.empty()) {
            like = Image(out.width, out.height);
            for (size_t i = 0; i < like.rgba.size(); ++i) like.rgba[i] = (i % 4 == 3) ? 255 : 128;
        } else {
            ASSERT_TRUE(readPicture(c.like, like, error)) << error;
        }
        EXPECT_LT(meanDifference(out, like), 1.0) << c.input;
    }
    // Text under a picture's name is refused before any work.
    writeFile(path("text.webp"), "not a picture");
    const RunResult r = render({path("text.webp"), path("out.mp4"), "--quiet"});
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("text.webp: not a picture this program reads"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(path("out.mp4")));
}

TEST_F(RenderCli, CameraPicturesAreTurnedByTheirExifOrientation) {
    NEED_MEDIA();
    // Orientation 6: the camera was turned a quarter clockwise, so the
    // stored left (white) half is the top of the picture as shown.
    const std::string jpeg = path("camera.jpg");
    writeFile(jpeg, testing_exif::withExif(readFile(media("halves.jpg")), testing_exif::exifPayload(6, true)));
    const RunResult r = render({jpeg, path("shown.png"), "--set", "Amount=0", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Image shown;
    std::string error;
    ASSERT_TRUE(readPicture(path("shown.png"), shown, error)) << error;
    ASSERT_EQ(shown.width, 24);
    ASSERT_EQ(shown.height, 32);
    double top = 0, bottom = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 24; ++x) (y < 16 ? top : bottom) += shown.pixel(x, y)[0];
    EXPECT_GT(top / (24 * 16), 200.0);
    EXPECT_LT(bottom / (24 * 16), 50.0);

    // Made into a one-frame clip it has the shown size too; --quiet keeps
    // the closing line.
    const RunResult clip = render({jpeg, path("shown.mp4"), "--duration", "0.04", "--quiet"});
    ASSERT_EQ(clip.exitCode, 0) << clip.output;
    EXPECT_NE(clip.output.find("wrote " + path("shown.mp4") + " (1 frame, 24x32"), std::string::npos) << clip.output;
    EXPECT_EQ(clip.output.find(" %  "), std::string::npos) << clip.output;
    const std::string probe = probeOutput(path("shown.mp4"));
    EXPECT_NE(probe.find("width=24\nheight=32"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_frames=1\n"), std::string::npos) << probe;
}

TEST_F(RenderCli, PluginByBareNameAndFileNamesStartingWithADash) {
    const fs::path plugin(LUMIVEX_PLUGIN_PATH);
    RunResult r = renderIn(plugin.parent_path().string(), {"--plugin", plugin.filename().string(), "--list"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Vando Lumivex"), std::string::npos) << r.output;

    fs::copy_file(kSample, path("-in.png"));
    r = renderIn(dir, {"--size", "32x0", "--quiet", "--", "-in.png", "-out.png"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(path("-out.png"))) << r.output;
}

// --- interruption -------------------------------------------------------------------

// The children of `pid`, from /proc.
std::vector<int> childrenOf(int pid) {
    std::vector<int> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readFile("/proc/" + name + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        if (parent == pid) found.push_back(std::atoi(name.c_str()));
    }
    return found;
}

// Whether process `pid` has a file open in `folder` (its output, unnamed or not).
bool writesIn(int pid, const std::string& folder) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (!ec && target.rfind(folder + "/", 0) == 0) return true;
    }
    return false;
}

// Starts a clip render that takes seconds (a large size) and waits until
// it writes its output, at most 20 s. It starts no program of its own.
void startLongRender(const std::string& input, const std::string& output, ChildProcess& renderer,
                     std::vector<int>& children) {
    std::string error;
    ASSERT_TRUE(renderer.start({LUMIVEX_RENDER_PATH, input, output, "--size", "640x0"}, false, true, error,
                               ErrorStream::IntoOutput))
        << error;
    const std::string folder = fs::path(output).parent_path().string();
    bool writing = false;
    for (int wait = 0; wait < 1000 && !writing; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writing = writesIn(renderer.processId(), folder);
    }
    ASSERT_TRUE(writing);
    children = childrenOf(renderer.processId());
    ASSERT_TRUE(children.empty()) << "the renderer started a program";
}

TEST_F(RenderCli, InterruptedClipLeavesNoPartialFileNoChangeAndNoProcess) {
    NEED_MEDIA();
    // Orphans would come to this process instead of init: none may.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    writeFile(path("lit.mp4"), "an earlier clip");
    const auto before = snapshot(dir);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ChildProcess renderer;
        std::vector<int> children;
        ASSERT_NO_FATAL_FAILURE(startLongRender(media("long.mp4"), path("lit.mp4"), renderer, children))
            << strsignal(sig);
        const int pid = renderer.processId();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(kill(pid, sig), 0);
        const std::string said = renderer.readAll();
        renderer.closeOutput();
        EXPECT_EQ(renderer.wait(), 128 + sig) << said;

        // One line says so, and it is the last thing printed.
        const size_t at = said.find("lumivex-render: interrupted");
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find('\n', at), said.size() - 1) << said;
        EXPECT_TRUE(snapshot(dir) == before) << strsignal(sig) << " left: " << names(snapshot(dir));
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "an orphan came to the test";
        EXPECT_EQ(errno, ECHILD);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// SIGKILL gives the renderer no chance to clean up: its unfinished output
// has no name, so nothing is left all the same.
TEST_F(RenderCli, KilledRenderLeavesNothing) {
    NEED_MEDIA();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    writeFile(path("lit.mp4"), "an earlier clip");
    const auto before = snapshot(dir);
    ChildProcess renderer;
    std::vector<int> children;
    ASSERT_NO_FATAL_FAILURE(startLongRender(media("long.mp4"), path("lit.mp4"), renderer, children));
    const int pid = renderer.processId();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    renderer.readAll();
    renderer.closeOutput();
    EXPECT_EQ(renderer.wait(), -1);
    EXPECT_TRUE(snapshot(dir) == before) << "left: " << names(snapshot(dir));
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A hidden temporary file of the same output whose render is gone (killed
// on a file system without unnamed files, or a machine that went down) is
// removed by the next render; one of a running render, or of another
// output, stays.
TEST_F(RenderCli, StaleTemporaryFilesOfTheOutputGo) {
    NEED_MEDIA();
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".lit-" + std::to_string(gone) + "-a1B2c3.mp4";
    const std::string running = ".lit-" + std::to_string(getpid()) + "-a1B2c3.mp4";
    const std::string other = ".other-" + std::to_string(gone) + "-a1B2c3.mp4";
    for (const std::string& name : {stale, running, other}) writeFile(path(name), "partial");
    const RunResult r = render({media("sound.mp4"), path("lit.mp4"), "--duration", "0.2", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(path(stale)));
    EXPECT_TRUE(fs::exists(path(running)));
    EXPECT_TRUE(fs::exists(path(other)));
}

// A full disk: the render fails saying so about the output asked for, and
// leaves no truncated frame or clip, nor a temporary file. On a small
// file system of its own where one can be mounted (a user namespace),
// else under a file size limit.
TEST_F(RenderCli, FullDiskLeavesNoBrokenFile) {
    NEED_MEDIA();
    const std::string full = path("full");
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    // $1 folder, $2 renderer, $3 input, $4 output name; prints the exit
    // code and then every file left, each checked by ffprobe.
    const std::string script =
        "\"$2\" \"$3\" \"$1/$4\" --size 160x0 --duration 2 --look \"Disco Ball\" --quiet; echo \"exit=$?\"; "
        "for f in \"$1\"/* \"$1\"/.[!.]*; do [ -e \"$f\" ] || continue; echo \"file: ${f##*/}\"; "
        "ffprobe -v error \"$f\" >/dev/null 2>&1 || echo \"broken ${f##*/}\"; done";
    const bool mountable =
        run({"unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=16k none \"$1\"", "sh", full}).exitCode == 0;
    for (const char* output : {"%04d.png", "lit.mp4", "%04d.jpg"}) {
        const std::vector<std::string> tail = {"sh", full, LUMIVEX_RENDER_PATH, kSample, output};
        std::vector<std::string> args;
        if (mountable) {
            args = {"unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=16k none \"$1\" && " + script};
        } else {
            args = {"sh", "-c", "ulimit -f 2; trap '' XFSZ; " + script};
        }
        args.insert(args.end(), tail.begin(), tail.end());
        const RunResult r = run(args);
        EXPECT_NE(r.output.find("exit=1"), std::string::npos) << output << "\n" << r.output;
        EXPECT_NE(r.output.find(mountable ? "no space left on device" : "file size limit reached"), std::string::npos)
            << output << "\n" << r.output;
        EXPECT_EQ(r.output.find("broken "), std::string::npos) << output << "\n" << r.output;
        EXPECT_EQ(r.output.find("file: ."), std::string::npos) << output << "\n" << r.output;
        if (std::string(output) == "lit.mp4") {
            EXPECT_EQ(r.output.find("file: "), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("lit.mp4: "), std::string::npos) << r.output;
        }
        fs::remove_all(full);
        fs::create_directory(full);
    }
}

}  // namespace
