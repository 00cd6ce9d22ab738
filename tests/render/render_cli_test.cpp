// lumivex-render run as a user runs it: mistakes give a message naming
// them and a failing exit code (never a crash), a picture and a gallery
// come out at the right size, and, where ffmpeg is installed, a generated
// clip goes through and an animated look moves at its real speed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "lumivex_render/child_process.h"
#include "lumivex_render/image_io.h"
#include "lumivex_render/tile_layout.h"

using namespace lumivex;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

RunResult run(const std::vector<std::string>& argv) {
    RunResult r;
    ChildProcess child;
    std::string error;
    if (!child.start(argv, false, true, error, ErrorStream::IntoOutput)) {
        r.output = error;
        return r;
    }
    r.output = child.readAll();
    child.closeOutput();
    r.exitCode = child.wait();
    return r;
}

RunResult render(std::vector<std::string> args) {
    args.insert(args.begin(), LUMIVEX_RENDER_PATH);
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
        const char* mentions;
    };
    const Case cases[] = {
        {{}, "expected INPUT and OUTPUT"},
        {{kSample, out, "--look", "Disko Ball"}, "did you mean \"Disco Ball\""},
        {{kSample, out, "--look", "24"}, "look index 24 is out of range 0 .. 23"},
        {{kSample, out, "--set", "Light Angle=200"}, "\"Light Angle\" = 200 is out of range -180 .. 180"},
        {{kSample, out, "--set", "Brightness=1"}, "unknown parameter \"Brightness\""},
        {{kSample, out, "--set", "Key Color=1,0.5"}, "\"Key Color\" is a colour"},
        {{kSample, out, "--set", "Flash On Beat=maybe"}, "toggle"},
        {{kSample, out, "--set", "Speed=2"}, "sets how fast a clip animates"},
        {{kSample, out, "--size", "0x0"}, "--size 0x0"},
        {{kSample, out, "--time", "-1"}, "--time -1"},
        {{path("missing.png"), out}, "missing.png: cannot open"},
        {{path("notes.png"), out}, "notes.png: not a PNG or JPEG picture"},
        {{kSample, path("no/such/folder/out.png")}, "no/such/folder does not exist"},
        {{kSample, path("out.txt")}, "unknown kind of output"},
        {{kSample, out, "--plugin", path("nothing.so")}, "cannot load the plugin"},
    };
    for (const Case& c : cases) {
        const RunResult r = render(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 2) << joined << "exit " << r.exitCode << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << joined << "\n" << r.output;
    }
}

TEST_F(RenderCli, ListsTheParametersAndLooks) {
    const RunResult r = render({"--list"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* text : {"Vando Lumivex", "Light Angle", "-180 .. 180", "Looks (24)", "Disco Ball", "Blue Hour"})
        EXPECT_NE(r.output.find(text), std::string::npos) << text;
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
    const SheetLayout layout = layoutSheet(24, 48, 32, 8);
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
// it matches the picture rendered at --time k/10 far better than the
// pictures a tenth of a second either side.
TEST_F(RenderCli, ClipsAnimateAtRealSpeed) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<std::string> common = {"--look", "Disco Ball", "--size", "80x0", "--quiet"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), common.begin(), common.end());
        return render(args);
    };
    RunResult r = with({kSample, path("f%02d.png"), "--duration", "0.4", "--fps", "10"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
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
    EXPECT_LT(d * 4, meanDifference(frame, before)) << d;
    EXPECT_LT(d * 4, meanDifference(frame, after)) << d;
}

TEST_F(RenderCli, SaysSoWhenFfmpegIsMissing) {
    // PATH without ffmpeg: the clip cannot be made, and the message says why.
    const std::string bin = path("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    setenv("PATH", bin.c_str(), 1);
    const RunResult r = render({kSample, path("clip.mp4"), "--quiet"});
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("clips need ffmpeg"), std::string::npos) << r.output;
}

}  // namespace
