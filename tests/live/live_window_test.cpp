// lumivex-live run as a user runs it, in a real X server: the scripted mode
// writes the whole window at its size and the output picture at the
// input's, the effect differs from its input and follows the look (set on
// the command line or over OSC), a value set shows in the panel, the output
// window shows the effect alone, keys typed into the window work (Esc
// closes a list and nothing else), the effect follows a resized window
// while the output picture keeps its size, a module that cannot be loaded
// is reported in the window and by the exit code, and Ctrl-C finishes a
// recording.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <thread>

#include "lumivex_live/view_layout.h"
#include "support/child_process.h"
#include "support/clip_facts.h"
#include "media/image_io.h"
#include "support/program_run.h"

using namespace media;
using namespace programtest;
using namespace live;
using programtest::run;
using programtest::RunResult;

namespace {

const std::string kSample = std::string(LUMIVEX_SOURCE_DIR) + "/samples/astronaut.png";
constexpr int kWidth = 640, kHeight = 400;
constexpr int kSampleSide = 512;  // the sample is square

RunResult live(std::vector<std::string> args) {
    args.insert(args.begin(), LUMIVEX_LIVE_PATH);
    return run(args);
}

Image readPng(const std::string& path) {
    Image image;
    std::string error;
    EXPECT_TRUE(readPicture(path, image, error)) << error;
    return image;
}

// Mean absolute difference per channel inside a rectangle of two pictures.
double meanDifference(const Image& a, const Image& b, const Rect& r) {
    if (a.width != b.width || a.height != b.height) return 1e9;
    double sum = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            for (int c = 0; c < 3; ++c) sum += std::fabs(double(a.pixel(x, y)[c]) - double(b.pixel(x, y)[c]));
    return sum / (double(r.width) * r.height * 3);
}

Image crop(const Image& image, const Rect& r) {
    Image out(r.width, r.height);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(out.pixel(0, y), image.pixel(r.x, r.y + y), size_t(r.width) * 4);
    return out;
}

// The effect's place in the test window, above the figures in its corner.
Rect effectTop() {
    Rect area = effectArea(kWidth, kHeight, kPanelWidth, kSampleSide, kSampleSide);
    area.height /= 2;
    return area;
}

std::vector<std::string> pngsIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        // Screenshots are written under a hidden name and renamed when whole.
        if (n[0] != '.' && n.size() > 4 && n.substr(n.size() - 4) == ".png") names.push_back(dir + "/" + n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] != 0 && std::strcmp(e->d_name, "..") != 0))
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

// The first and last row of the panel (from row `from` down) where two
// window pictures differ; first is -1 when they do not.
std::pair<int, int> panelRowsDiffering(const Image& a, const Image& b, int from = 0) {
    int first = -1, last = -1;
    for (int y = from; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < kPanelWidth; ++x)
            if (std::memcmp(a.pixel(x, y), b.pixel(x, y), 3) != 0) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

// A UDP port nobody uses right now.
int freeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run these under xvfb-run";
        char pattern[] = "/tmp/lumivex-live-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty()) {
            EXPECT_EQ(run({"rm", "-rf", dir}).exitCode, 0);
        }
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::vector<std::string> scripted(const std::string& windowShot) const {
        return {kSample, "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--frames", "3",
                "--window-shot", path(windowShot), "--presets", path("presets.json")};
    }

    std::string dir;
};

TEST_F(LiveWindow, ScriptedRunsShowTheEffectTheInputAndTheValuesSet) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"effect.png", {"--screenshot", path("effect-picture.png")}},
        // The recording and the output window show the effect, whichever
        // side the control window shows.
        {"input.png",
         {"--show-input", "--record", path("effect.mp4"), "--output-window", "--output-shot", path("output.png")}},
        {"neon.png", {"--set", "Look=Neon Pink", "--screenshot", path("neon-picture.png")}},
    };
    std::vector<Image> shots;
    for (const Case& c : cases) {
        std::vector<std::string> args = scripted(c.name);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = live(args);
        ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.output;
        shots.push_back(readPng(path(c.name)));
        // The whole window, panel included.
        EXPECT_EQ(shots.back().width, kWidth) << c.name;
        EXPECT_EQ(shots.back().height, kHeight) << c.name;
    }
    const Image &effect = shots[0], &input = shots[1], &neon = shots[2];

    // The input side shows the picture itself; the effect relights it, and
    // another look relights it otherwise.
    const Rect area = effectTop();
    const Rect top{0, 0, area.width, area.height};
    const Image fitted = crop(resizeImage(readPng(kSample), area.width, area.height * 2), top);
    EXPECT_LT(meanDifference(crop(input, area), fitted, top), 6.0);
    EXPECT_GT(meanDifference(effect, input, area), 15.0);
    EXPECT_GT(meanDifference(effect, neon, area), 15.0);

    // The output picture is the effect alone at the input's size, and the
    // output window shows it alone, fitted: no panel, no figures.
    const Image picture = readPng(path("effect-picture.png")), output = readPng(path("output.png"));
    ASSERT_EQ(picture.width, kSampleSide);
    ASSERT_EQ(picture.height, kSampleSide);
    const Image shown = resizeImage(picture, area.width, area.height * 2);
    EXPECT_LT(meanDifference(crop(effect, area), crop(shown, top), top), 6.0);
    ASSERT_EQ(output.width, output.height) << "the output window is not at the input's aspect";
    const Rect whole{0, 0, output.width, output.height};
    EXPECT_LT(meanDifference(output, resizeImage(picture, output.width, output.height), whole), 6.0);

    // --set shows in the panel: between the default look and "Neon Pink"
    // the panel differs in one control's row and nowhere else.
    const auto [first, last] = panelRowsDiffering(effect, neon);
    ASSERT_GE(first, 0) << "the panel does not show the look set";
    EXPECT_LE(last - first, 24) << "rows " << first << " to " << last << " differ";

    // A look sent over OSC: sent again and again until the run ends, as the
    // port opens a moment after the start.
    if (!findOnPath("oscsend").empty()) {
        const int port = freeUdpPort();
        ASSERT_GT(port, 0);
        ChildProcess osc;
        std::string error;
        std::vector<std::string> args = {LUMIVEX_LIVE_PATH, kSample, "--size", "640x400", "--frames", "60",
                                         "--screenshot", path("osc.png"), "--osc-port", std::to_string(port),
                                         "--presets", path("presets.json")};
        ASSERT_TRUE(osc.start(args, false, false, error, ErrorStream::Captured)) << error;
        int sent = 0;
        // The screenshot is written after the last frame.
        while (!std::ifstream(path("osc.png")).good() && sent < 300) {
            run({"oscsend", "localhost", std::to_string(port), "/lumivex/look", "s", "Neon Pink"});
            ++sent;
        }
        EXPECT_EQ(osc.wait(), 0) << osc.errorText();
        const Image sentLook = readPng(path("osc.png")), neonPicture = readPng(path("neon-picture.png"));
        const Rect all{0, 0, kSampleSide, kSampleSide};
        EXPECT_LT(meanDifference(sentLook, neonPicture, all), 3.0) << "OSC did not set the look";
        EXPECT_GT(meanDifference(sentLook, picture, all), 15.0);
    }

    // --record wrote a clip.
    std::ifstream clip(path("effect.mp4"), std::ios::binary | std::ios::ate);
    EXPECT_GT(clip.tellg(), 1000);
}

TEST_F(LiveWindow, KeysListsAndAResizeWhileTheOutputPictureKeepsItsSize) {
    if (findOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/setup.sh installs it)";
    ChildProcess window;
    std::string error;
    ASSERT_TRUE(window.start({LUMIVEX_LIVE_PATH, kSample, "--size", "640x400", "--output-dir", dir, "--presets",
                              path("presets.json")},
                             false, false, error, ErrorStream::Captured))
        << error;
    auto xdotool = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"timeout", "30", "xdotool"});
        return run(args);
    };
    const RunResult found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^lumivex-live"});
    ASSERT_EQ(found.exitCode, 0) << found.output;
    const std::string id = found.output.substr(0, found.output.find('\n'));
    ASSERT_EQ(xdotool({"windowfocus", "--sync", id}).exitCode, 0);
    // A frame or more between steps, so each key lands after the last one's effect.
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };

    // Each key's screenshot, in the order taken (two in one second get
    // names that do not sort in that order).
    std::vector<std::string> shots;
    auto screenshotAfter = [&](std::vector<std::string> keys) {
        keys.insert(keys.begin(), "key");
        EXPECT_EQ(xdotool(keys).exitCode, 0);
        const size_t count = shots.size() + 1;
        if (!waitFor([&] { return pngsIn(dir).size() == count; }, 30)) return false;
        for (const std::string& name : pngsIn(dir))
            if (std::find(shots.begin(), shots.end(), name) == shots.end()) shots.push_back(name);
        pause();
        return true;
    };
    // Shift+S: the whole window.
    ASSERT_TRUE(screenshotAfter({"shift+s"})) << window.errorText();
    // The Look list (the first control: x 100, y 220 in this window) opened
    // with the mouse and closed with Esc: the window stays, the list is
    // gone, and keys are commands again (Right: the next look).
    ASSERT_EQ(xdotool({"mousemove", "--window", id, "100", "220", "click", "1"}).exitCode, 0);
    pause();
    ASSERT_EQ(xdotool({"key", "Escape"}).exitCode, 0);
    pause();
    ASSERT_TRUE(screenshotAfter({"Right", "shift+s"})) << window.errorText();
    // The mouse wheel on the list steps it too (towards the user: down the list).
    ASSERT_EQ(xdotool({"click", "5"}).exitCode, 0);
    pause();
    ASSERT_TRUE(screenshotAfter({"shift+s"})) << window.errorText();
    ASSERT_TRUE(screenshotAfter({"b", "shift+s"})) << window.errorText();
    // A larger window: the effect (B again) is drawn at its new place and size.
    ASSERT_EQ(xdotool({"windowsize", "--sync", id, "800", "500"}).exitCode, 0);
    ASSERT_TRUE(screenshotAfter({"b", "shift+s"})) << window.errorText();
    // S: the output picture, at the input's size whatever the window's.
    ASSERT_TRUE(screenshotAfter({"s"})) << window.errorText();
    ASSERT_EQ(xdotool({"key", "Escape"}).exitCode, 0);
    ASSERT_EQ(xdotool({"key", "q"}).exitCode, 0);
    EXPECT_EQ(window.wait(), 0) << window.errorText();

    const Image first = readPng(shots[0]), next = readPng(shots[1]), wheeled = readPng(shots[2]),
                inputSide = readPng(shots[3]);
    // Below the status area (its notes say where the screenshots went).
    constexpr int kControlsTop = 190;
    for (const auto& [a, b] : {std::pair<const Image&, const Image&>{first, next}, {next, wheeled}}) {
        const auto [top, bottom] = panelRowsDiffering(a, b, kControlsTop);
        ASSERT_GE(top, 0) << "the look did not change";
        EXPECT_LE(bottom - top, 24) << "rows " << top << " to " << bottom << " differ: a list stayed open";
        EXPECT_GT(meanDifference(a, b, effectTop()), 15.0) << "the effect did not follow the look";
    }
    EXPECT_GT(meanDifference(wheeled, inputSide, effectTop()), 15.0) << "B did not switch to the input";
    const Image picture = readPng(shots[5]);
    EXPECT_EQ(picture.width, kSampleSide);
    EXPECT_EQ(picture.height, kSampleSide);
    const Image resized = readPng(shots[4]);
    ASSERT_EQ(resized.width, 800);
    ASSERT_EQ(resized.height, 500);
    Rect area = effectArea(800, 500, kPanelWidth, kSampleSide, kSampleSide);
    area.height /= 2;
    const Rect top{0, 0, area.width, area.height};
    const Image input = crop(resizeImage(readPng(kSample), area.width, area.height * 2), top);
    EXPECT_GT(meanDifference(crop(resized, area), input, top), 15.0) << "no effect at the new size";
    // It fills its new place, with the window's background around it.
    auto background = [&](int x, int y) {
        const uint8_t* p = resized.pixel(x, y);
        return std::abs(p[0] - 28) <= 2 && std::abs(p[1] - 28) <= 2 && std::abs(p[2] - 31) <= 2;
    };
    int empty = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) empty += background(x, y);
    EXPECT_LT(empty, area.width * area.height / 20);
    EXPECT_TRUE(background(area.x + area.width / 2, area.y - 4));
}

TEST_F(LiveWindow, AModuleThatCannotBeLoadedIsShownAndFailsTheRun) {
    {
        std::ofstream notAModule(path("text.so"));
        notAModule << "just text";
    }
    for (const std::string& module : {path("missing.so"), path("text.so")}) {
        std::vector<std::string> args = scripted("failed.png");
        args.insert(args.end(), {"--plugin", module});
        const RunResult r = live(args);
        EXPECT_EQ(r.exitCode, 1) << module << "\n" << r.output;
        EXPECT_NE(r.output.find("cannot load the plugin " + module), std::string::npos) << r.output;
        // The message is in the window too, in the panel's error colour.
        const Image shot = readPng(path("failed.png"));
        int red = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < kPanelWidth; ++x) {
                const uint8_t* p = shot.pixel(x, y);
                if (p[0] > 200 && p[1] < 130 && p[2] < 130) ++red;
            }
        EXPECT_GT(red, 100) << module << ": no error text in the panel";
    }
}

TEST_F(LiveWindow, CtrlCDuringARecordingFinishesItsClip) {
    if (findOnPath("ffprobe").empty()) GTEST_SKIP() << "ffprobe is missing (scripts/setup.sh installs ffmpeg)";
    ChildProcess window;
    std::string error;
    const std::string clip = path("set.mp4");
    ASSERT_TRUE(window.start({LUMIVEX_LIVE_PATH, kSample, "--size", "640x400", "--record", clip, "--presets",
                              path("presets.json")},
                             false, false, error, ErrorStream::Captured))
        << error;
    // The clip is written under its own name from its first frame on.
    ASSERT_TRUE(waitFor([&] { return !filesIn(dir).empty(); }, 60)) << window.errorText();
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"set.mp4"}) << "a hidden temporary";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A resized window and a hidden panel leave the recording alone.
    if (!findOnPath("xdotool").empty()) {
        const RunResult found = run({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                                     "^lumivex-live"});
        ASSERT_EQ(found.exitCode, 0) << found.output;
        const std::string id = found.output.substr(0, found.output.find('\n'));
        EXPECT_EQ(run({"timeout", "30", "xdotool", "windowsize", "--sync", id, "720", "480"}).exitCode, 0);
        EXPECT_EQ(run({"timeout", "30", "xdotool", "windowfocus", "--sync", id}).exitCode, 0);
        EXPECT_EQ(run({"timeout", "30", "xdotool", "key", "Tab"}).exitCode, 0);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(kill(window.processId(), SIGINT), 0);
    EXPECT_EQ(window.wait(), 130) << window.errorText();
    EXPECT_NE(window.errorText().find("recorded " + clip), std::string::npos) << window.errorText();
    EXPECT_EQ(window.errorText().find("recording stopped"), std::string::npos) << window.errorText();
    const RunResult probe = run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                 "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", clip});
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_GE(std::atoi(probe.output.c_str()), 25) << probe.output;  // about two seconds at 25 fps
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"set.mp4"}) << "a temporary file was left";
}

// SIGKILL (a crash, a power cut) mid-recording: the file under the name
// asked for plays, holding all but its last second or so; a second
// recording to the same name never replaces it.
TEST_F(LiveWindow, KilledRecordingLeavesAPlayableFile) {
    ChildProcess window;
    std::string error;
    const std::string clip = path("show.mp4");
    const std::vector<std::string> args = {LUMIVEX_LIVE_PATH, kSample, "--size", "640x400", "--record", clip,
                                           "--presets", path("presets.json")};
    ASSERT_TRUE(window.start(args, false, false, error, ErrorStream::Captured)) << error;
    // Two keyframes in: at least one whole fragment is on disk.
    ASSERT_TRUE(waitFor(
        [&] {
            const ClipFacts facts = readClipFacts(clip);
            return facts.read && facts.first(AVMEDIA_TYPE_VIDEO) &&
                   facts.first(AVMEDIA_TYPE_VIDEO)->frameTimes.size() >= 25;
        },
        90))
        << window.errorText();
    ASSERT_EQ(kill(window.processId(), SIGKILL), 0);
    window.wait();
    const ClipFacts facts = readClipFacts(clip);
    ASSERT_TRUE(facts.read) << facts.error;
    EXPECT_GE(facts.first(AVMEDIA_TYPE_VIDEO)->frameTimes.size(), 25u);
    media::Image first;
    EXPECT_TRUE(firstPicture(clip, first, error)) << error;
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"show.mp4"}) << "a hidden temporary was left";

    auto bytes = [&] {
        std::ifstream in(clip, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes();
    std::vector<std::string> shortRun(args.begin() + 1, args.end());
    shortRun.insert(shortRun.end(), {"--frames", "3"});
    const RunResult again = live(shortRun);
    EXPECT_NE(again.output.find("exists already"), std::string::npos) << again.output;
    EXPECT_TRUE(bytes() == before) << "the recording was replaced";
}

}  // namespace
