// The frei0r modules in the real hosts, headless: ffmpeg's -vf frei0r
// (times in milliseconds) and melt (seconds; one thread, four workers,
// sliced frames, a Kdenlive-style project), against lumivex-render's
// frames for the same settings, and the probe module made the generic way.
//
// Tolerance: ffmpeg's and melt's frames equal lumivex-render's bit for bit
// (the same core draws them, and the clips are lossless RGBA). melt's four
// workers each start their instance at a later frame, whose look is then
// reached by other sums of the module's single-precision steps: those
// frames may differ by 1 in a few channels (at most 1 in 10000). A look
// with thresholds in time (Lightning Storm's strikes) can flip at an edge
// there: melt's one-thread render (real_time=-1) is the exact one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;
using programtest::ChildProcess;
using programtest::ErrorStream;

namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 12;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;

struct HostRun {
    int code = -1;
    std::string errors;
};

HostRun run(const std::vector<std::string>& argv) {
    ChildProcess child;
    std::string error;
    HostRun r;
    if (!child.start(argv, false, false, error, ErrorStream::Captured)) {
        r.errors = error;
        return r;
    }
    r.code = child.wait();
    r.errors = child.errorText();
    return r;
}

// Every frame of a clip or sequence as RGBA, decoded by ffmpeg.
std::vector<std::string> framesOf(const std::string& path) {
    ChildProcess child;
    std::string error;
    std::vector<std::string> frames;
    if (!child.start({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"}, false, true,
                     error))
        return frames;
    const std::string all = child.readAll();
    child.wait();
    for (size_t at = 0; at + kFrameBytes <= all.size(); at += kFrameBytes) frames.push_back(all.substr(at, kFrameBytes));
    return frames;
}

struct Difference {
    int largest = 0;
    size_t channels = 0;
};
Difference differenceOf(const std::string& a, const std::string& b) {
    Difference d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int v = std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
        d.largest = std::max(d.largest, v);
        d.channels += v != 0;
    }
    return d;
}

class Frei0rHosts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("frei0r-hosts-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        setenv("FREI0R_PATH", (std::string(FREI0R_FOLDER) + ":" + FREI0R_TEST_FOLDER).c_str(), 1);
        setenv("FFGL_PLUGIN_PATH", PROBE_FFGL_FOLDER, 1);
        // A lossless RGBA clip, and melt's profile of its size and rate.
        const HostRun made = run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                              "testsrc2=s=320x240:r=25:d=" + std::to_string(kFrames / 25.0), "-c:v", "rawvideo",
                              "-pix_fmt", "rgba", "-y", path("clip.nut")});
        ASSERT_EQ(made.code, 0) << made.errors;
        std::ofstream(path("profile")) << "description=test\nframe_rate_num=25\nframe_rate_den=1\nwidth=320\n"
                                          "height=240\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                                          "display_aspect_num=4\ndisplay_aspect_den=3\ncolorspace=709\n";
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    static std::string path(const std::string& name) { return (folder / name).string(); }

    // melt on the clip with one filter, into a lossless RGBA clip.
    static HostRun melt(const std::vector<std::string>& filter, const std::string& out,
                    const std::vector<std::string>& consumer = {"real_time=-1"}) {
        std::vector<std::string> argv = {"melt", "-silent", "-profile", path("profile"), "avformat:" + path("clip.nut")};
        argv.insert(argv.end(), filter.begin(), filter.end());
        for (const std::string& s :
             {std::string("-consumer"), "avformat:" + path(out), std::string("vcodec=rawvideo"), std::string("pix_fmt=rgba"),
              std::string("an=1")})
            argv.push_back(s);
        argv.insert(argv.end(), consumer.begin(), consumer.end());
        return run(argv);
    }
    static HostRun ffmpeg(const std::string& in, const std::string& filter, const std::string& out) {
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", in, "-vf", filter};
        // Clips out lossless, as the input is.
        if (out.size() > 4 && out.compare(out.size() - 4, 4, ".nut") == 0)
            argv.insert(argv.end(), {"-c:v", "rawvideo", "-pix_fmt", "rgba"});
        argv.insert(argv.end(), {"-y", path(out)});
        return run(argv);
    }
    static HostRun render(const std::vector<std::string>& options, const std::string& in, const std::string& out) {
        std::vector<std::string> argv = {LUMIVEX_RENDER};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(in);
        argv.push_back(path(out));
        return run(argv);
    }

    static fs::path folder;
};
fs::path Frei0rHosts::folder;

TEST_F(Frei0rHosts, FfmpegOnAPictureDrawsWhatTheRendererDraws) {
    const std::string picture = std::string(LUMIVEX_SOURCE_DIR) + "/samples/astronaut.png";
    // filter_params in the module's order: Look | Amount | Intensity | Light Angle.
    const HostRun f = ffmpeg(picture, "frei0r=filter_name=vando_lumivex:filter_params=Golden Hour|0.8|0.5|0.75", "f.png");
    ASSERT_EQ(f.code, 0) << f.errors;
    const HostRun r = render({"--look", "Golden Hour", "--set", "Amount=0.8", "--set", "Intensity=1.5", "--set",
                          "Light Angle=90"},
                         picture, "r.png");
    ASSERT_EQ(r.code, 0) << r.errors;
    ChildProcess a, b;
    const auto raw = [](const std::string& p) {
        ChildProcess c;
        std::string e;
        c.start({"ffmpeg", "-v", "error", "-i", p, "-f", "rawvideo", "-pix_fmt", "rgba", "-"}, false, true, e);
        std::string all = c.readAll();
        c.wait();
        return all;
    };
    const std::string got = raw(path("f.png")), want = raw(path("r.png")), input = raw(picture);
    ASSERT_EQ(got.size(), size_t(512 * 512 * 4));
    EXPECT_TRUE(got == want) << "largest difference " << differenceOf(got, want).largest;
    EXPECT_FALSE(got == input) << "the picture was relit";
}

TEST_F(Frei0rHosts, FfmpegMillisecondsAndMeltSecondsAnimateAsTheRenderer) {
    ASSERT_EQ(render({"--look", "Disco Ball"}, path("clip.nut"), "r%02d.png").code, 0);
    const HostRun f = ffmpeg(path("clip.nut"), "frei0r=filter_name=vando_lumivex:filter_params=Disco Ball", "f.nut");
    ASSERT_EQ(f.code, 0) << f.errors;
    const HostRun m = melt({"-filter", "frei0r.vando_lumivex", "Look=Disco Ball"}, "m.nut");
    ASSERT_EQ(m.code, 0) << m.errors;
    const std::vector<std::string> want = framesOf(path("r%02d.png")), byFfmpeg = framesOf(path("f.nut")),
                                   byMelt = framesOf(path("m.nut"));
    ASSERT_EQ(want.size(), size_t(kFrames));
    ASSERT_EQ(byFfmpeg.size(), want.size());
    ASSERT_GE(byMelt.size(), want.size() - 1);  // melt stops at its length
    for (size_t i = 0; i < byMelt.size() && i < want.size(); ++i) {
        EXPECT_TRUE(byFfmpeg[i] == want[i]) << "ffmpeg frame " << i << ": " << differenceOf(byFfmpeg[i], want[i]).largest;
        EXPECT_TRUE(byMelt[i] == want[i]) << "melt frame " << i << ": " << differenceOf(byMelt[i], want[i]).largest;
    }
    EXPECT_FALSE(want[1] == want[6]) << "the look moves";
}

TEST_F(Frei0rHosts, MeltsWorkersDrawTheFramesOfOneThread) {
    ASSERT_EQ(melt({"-filter", "frei0r.vando_lumivex", "Look=Disco Ball"}, "one.nut").code, 0);
    const HostRun four = melt({"-filter", "frei0r.vando_lumivex", "Look=Disco Ball"}, "four.nut", {"real_time=-4"});
    ASSERT_EQ(four.code, 0) << four.errors;
    const std::vector<std::string> one = framesOf(path("one.nut")), workers = framesOf(path("four.nut"));
    ASSERT_GE(one.size(), size_t(kFrames - 1));
    ASSERT_EQ(workers.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
        const Difference d = differenceOf(workers[i], one[i]);
        EXPECT_LE(d.largest, 1) << "frame " << i;
        EXPECT_LE(d.channels, kFrameBytes / 10000) << "frame " << i;
    }
}

TEST_F(Frei0rHosts, MeltSlicingAFrameIsTakenInTurnAndSaysHowToStopIt) {
    const HostRun sliced = melt({"-filter", "frei0r.vando_lumivex", "Look=Rembrandt", "threads=0"}, "sliced.nut");
    ASSERT_EQ(sliced.code, 0) << sliced.errors;
    EXPECT_NE(sliced.errors.find("Leave \"threads\" unset"), std::string::npos) << sliced.errors;
    EXPECT_GE(framesOf(path("sliced.nut")).size(), size_t(kFrames - 1));
}

TEST_F(Frei0rHosts, OnlyInstancesThatDrawMakeAContext) {
    const std::string counted = path("contexts");
    setenv("EGL_CONTEXT_COUNT_FILE", counted.c_str(), 1);
    setenv("LD_PRELOAD", EGL_COUNTER_LIBRARY, 1);
    const HostRun query = run({"melt", "-query", "filter=frei0r.vando_lumivex"});
    std::string madeByQuery;
    std::ifstream(counted) >> madeByQuery;
    const HostRun draw = ffmpeg(path("clip.nut"), "frei0r=filter_name=vando_lumivex", "drawn.nut");
    std::string madeByDrawing;
    std::ifstream(counted) >> madeByDrawing;
    unsetenv("LD_PRELOAD");
    unsetenv("EGL_CONTEXT_COUNT_FILE");
    ASSERT_EQ(query.code, 0) << query.errors;
    EXPECT_EQ(madeByQuery, "0") << "melt -query made instances only to read them";
    ASSERT_EQ(draw.code, 0) << draw.errors;
    EXPECT_EQ(madeByDrawing, "1") << "ffmpeg draws with one instance on one thread";
}

TEST_F(Frei0rHosts, AKdenliveProjectRendersWithTheEffect) {
    // The effect as Kdenlive saves it: a filter on a clip in a playlist of
    // a tractor, its values by parameter name, the look by list index.
    std::ofstream(path("project.mlt"))
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<mlt LC_NUMERIC=\"C\" producer=\"main_bin\" version=\"7.12.0\">\n"
           " <profile description=\"test\" width=\"320\" height=\"240\" progressive=\"1\" sample_aspect_num=\"1\""
           " sample_aspect_den=\"1\" display_aspect_num=\"4\" display_aspect_den=\"3\" frame_rate_num=\"25\""
           " frame_rate_den=\"1\" colorspace=\"709\"/>\n"
           " <producer id=\"clip\" in=\"0\" out=\"" << kFrames - 1 << "\">\n"
           "  <property name=\"resource\">" << path("clip.nut") << "</property>\n"
           "  <property name=\"mlt_service\">avformat</property>\n"
           " </producer>\n"
           " <playlist id=\"track\">\n"
           "  <entry producer=\"clip\" in=\"0\" out=\"" << kFrames - 1 << "\">\n"
           "   <filter id=\"filter0\">\n"
           "    <property name=\"mlt_service\">frei0r.vando_lumivex</property>\n"
           "    <property name=\"kdenlive_id\">frei0r.vando_lumivex</property>\n"
           "    <property name=\"Look\">2</property>\n"
           "    <property name=\"Light Angle\">0.75</property>\n"
           "   </filter>\n"
           "  </entry>\n"
           " </playlist>\n"
           " <tractor id=\"tractor\"><track producer=\"track\"/></tractor>\n"
           "</mlt>\n";
    const HostRun project = run({"melt", "-silent", path("project.mlt"), "-consumer", "avformat:" + path("project.nut"),
                             "vcodec=rawvideo", "pix_fmt=rgba", "an=1", "real_time=-1"});
    ASSERT_EQ(project.code, 0) << project.errors;
    const HostRun byName = melt({"-filter", "frei0r.vando_lumivex", "Look=Golden Hour", "Light Angle=0.75"}, "byname.nut");
    ASSERT_EQ(byName.code, 0) << byName.errors;
    const std::vector<std::string> got = framesOf(path("project.nut")), want = framesOf(path("byname.nut"));
    ASSERT_GE(got.size(), size_t(kFrames - 1));
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        EXPECT_TRUE(got[i] == want[i]) << "frame " << i << ": " << differenceOf(got[i], want[i]).largest;

    // Kdenlive's description lists every parameter under its frei0r name.
    std::ifstream xml(KDENLIVE_XML);
    std::stringstream text;
    text << xml.rdbuf();
    for (const char* p : {"name=\"Look\"", "name=\"Light Angle\" default=\"0.5\" min=\"-180\" max=\"180\" factor=\"360\" offset=\"-180\"",
                          "name=\"Key Color\" default=\"#ff994d\"", "Teal &amp; Orange", "name=\"Spot Y\""})
        EXPECT_NE(text.str().find(p), std::string::npos) << p;
}

// The probe module, made as any other FFGL effect is (add_frei0r_module),
// finds its FFGL module in FFGL_PLUGIN_PATH; its bar shows the host's time.
TEST_F(Frei0rHosts, AnotherFfglEffectThroughTheSameModule) {
    // Gain (0 .. 2: 0.25 = 0.5) | Steps (1 .. 16) | Invert | Flash | Pattern | Tint | Caption
    const std::string params = "0.25|1|y|n|Red Bar|1/1/1|hi";
    const HostRun f = ffmpeg(path("clip.nut"), "frei0r=filter_name=probe_effect:filter_params=" + params, "probe-f.nut");
    ASSERT_EQ(f.code, 0) << f.errors;
    const HostRun m = melt({"-filter", "frei0r.probe_effect", "Gain=0.25", "Steps=1", "Invert=1", "Pattern=Red Bar"},
                       "probe-m.nut");
    ASSERT_EQ(m.code, 0) << m.errors;
    const std::vector<std::string> byFfmpeg = framesOf(path("probe-f.nut")), byMelt = framesOf(path("probe-m.nut")),
                                   input = framesOf(path("clip.nut"));
    ASSERT_EQ(byFfmpeg.size(), size_t(kFrames));
    ASSERT_GE(byMelt.size(), size_t(kFrames - 1));
    for (size_t i = 0; i < byMelt.size(); ++i) EXPECT_TRUE(byMelt[i] == byFfmpeg[i]) << "frame " << i;
    // Frame 11 is 0.44 s in: a red bar over the bottom 0.11 of the left
    // eighth, at full level; right of it the input, at half gain, inverted.
    const std::string& last = byFfmpeg[kFrames - 1];
    auto pixel = [&](int x, int y) { return reinterpret_cast<const uint8_t*>(last.data()) + (y * kWidth + x) * 4; };
    EXPECT_EQ(pixel(10, kHeight - 5)[0], 255);
    EXPECT_EQ(pixel(10, kHeight - 5)[1], 0);
    EXPECT_NE(pixel(10, kHeight / 2)[1] + pixel(10, kHeight / 2)[0], 255) << "no bar above 0.11 of the height";
    const auto* in = reinterpret_cast<const uint8_t*>(input[kFrames - 1].data()) + (100 * kWidth + 200) * 4;
    const uint8_t* out = pixel(200, 100);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], 255 - in[c] * 0.5, 1.0) << "channel " << c;
}

}  // namespace
