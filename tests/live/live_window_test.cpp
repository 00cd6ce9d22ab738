// lumivex-live run as a user runs it, in a real X server: the scripted mode
// writes the whole window at its size and the output picture at the
// input's, the effect differs from its input and follows the look (set on
// the command line or over OSC), a value set shows in the panel, the output
// window shows the effect alone, keys typed into the window work (Esc
// closes a list and nothing else), the effect follows a resized window
// while the output picture keeps its size, a module that cannot be loaded
// is reported in the window and by the exit code, and Ctrl-C finishes a
// recording. Nothing harms a file or the show: outputs onto the input are
// refused, a dropped file that is not a module keeps the module, each S
// press is its own file, Esc gives typed text up, an OSC burst ends on its
// last values, and a bad --osc-allow is a usage error.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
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
#include "file_drop.h"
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

// A port of `type` (SOCK_DGRAM, SOCK_STREAM) on 127.0.0.1 nobody uses right now.
int freeLoopbackPort(int type) {
    const int fd = socket(AF_INET, type, 0);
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

int freeUdpPort() { return freeLoopbackPort(SOCK_DGRAM); }

// A minimal OSC client over UDP on this machine: messages of floats, or
// none (a query), and the first float or int of an answer.
class OscClient {
public:
    // From 127.0.0.1, or with `ipv6` from ::1.
    explicit OscClient(int port, bool ipv6 = false) : fd(socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0)) {
        if (ipv6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&to);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            a->sin6_port = htons(uint16_t(port));
            toSize = sizeof(sockaddr_in6);
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&to);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a->sin_port = htons(uint16_t(port));
            toSize = sizeof(sockaddr_in);
        }
        timeval wait{0, 200000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }
    ~OscClient() { close(fd); }
    static std::string message(const std::string& address, const std::vector<float>& values) {
        std::string packet = padded(address) + padded("," + std::string(values.size(), 'f'));
        for (float v : values) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            bits = htonl(bits);
            packet.append(reinterpret_cast<const char*>(&bits), 4);
        }
        return packet;
    }
    void send(const std::string& address, const std::vector<float>& values = {}) {
        sendPacket(message(address, values));
    }
    // Several messages in one bundle, to be applied at once, in order.
    void sendBundle(const std::vector<std::pair<std::string, std::vector<float>>>& messages) {
        std::string packet("#bundle\0\0\0\0\0\0\0\0\1", 16);
        for (const auto& [address, values] : messages) {
            const std::string m = message(address, values);
            const uint32_t size = htonl(uint32_t(m.size()));
            packet.append(reinterpret_cast<const char*>(&size), 4);
            packet += m;
        }
        sendPacket(packet);
    }
    void sendPacket(const std::string& packet) {
        sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), toSize);
    }
    // Asks until an answer comes (the window may still be starting);
    // answers left from earlier questions are passed over.
    bool ask(const std::string& address, double& value, double seconds = 60) {
        char answer[512];
        while (recv(fd, answer, sizeof(answer), MSG_DONTWAIT) > 0) {
        }
        return waitFor(
            [&] {
                send(address);
                const ssize_t n = recv(fd, answer, sizeof(answer), 0);
                if (n <= 0) return false;
                const std::string text(answer, size_t(n));
                if (text.compare(0, address.size() + 1, address.c_str(), address.size() + 1) != 0) return false;
                const size_t types = padded(text.c_str()).size();
                const size_t data = types + padded(text.c_str() + types).size();
                if (types + 1 >= text.size() || data + 4 > text.size()) return false;
                uint32_t bits;
                std::memcpy(&bits, answer + data, 4);
                bits = ntohl(bits);
                if (text[types + 1] == 'i') {
                    value = double(int32_t(bits));
                } else {
                    float f;
                    std::memcpy(&f, &bits, 4);
                    value = f;
                }
                return true;
            },
            seconds);
    }

private:
    static bool waitFor(const std::function<bool()>& done, double seconds);
    static std::string padded(const std::string& text) {
        std::string out = text;
        out.append(4 - text.size() % 4, '\0');
        return out;
    }
    int fd;
    sockaddr_storage to{};
    socklen_t toSize = 0;
};

bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool OscClient::waitFor(const std::function<bool()>& done, double seconds) { return ::waitFor(done, seconds); }

// xdotool with a time limit, and the live window's id.
RunResult xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), {"timeout", "30", "xdotool"});
    return run(args);
}

std::string liveWindowId() {
    const RunResult found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^lumivex-live"});
    return found.exitCode == 0 ? found.output.substr(0, found.output.find('\n')) : std::string();
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

TEST_F(LiveWindow, OutputsOntoTheInputAndBadSendersAreUsageErrors) {
    // The input, and other names for it: a symbolic and a hard link.
    const std::string input = path("input.png");
    ASSERT_EQ(run({"cp", kSample, input}).exitCode, 0);
    ASSERT_EQ(symlink(input.c_str(), path("link.png").c_str()), 0);
    ASSERT_EQ(link(input.c_str(), path("hard.png").c_str()), 0);
    const std::string before = fileBytes(input);
    const std::vector<std::string> base = {input, "--size", "640x400", "--frames", "2", "--presets",
                                           path("presets.json")};
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--record", input}, "is the same file as the input"},
        {{"--record", path("link.png")}, "is the same file as the input"},
        {{"--screenshot", path("hard.png")}, "is the same file as the input"},
        {{"--window-shot", path("link.png")}, "is the same file as the input"},
        {{"--presets", path("link.png")}, "is the same file as the input"},
        {{"--osc-allow", "256.1.1.1"}, "--osc-allow 256.1.1.1"},
        {{"--osc-allow", "127.0.0.1:9100"}, "without a port"},
        {{"--osc-allow", "10.0.0.0/33"}, "not a range"},
    };
    for (const auto& [extra, message] : refused) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = live(args);
        EXPECT_EQ(r.exitCode, 2) << extra[1] << "\n" << r.output;
        EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
        EXPECT_EQ(fileBytes(input), before) << extra[1] << " changed the input";
    }
    // The module itself is no place for a screenshot either.
    const std::string plugin = path("copy.so");
    ASSERT_EQ(run({"cp", LUMIVEX_PLUGIN_PATH, plugin}).exitCode, 0);
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--plugin", plugin, "--screenshot", plugin + ".png"});
    ASSERT_EQ(symlink(plugin.c_str(), (plugin + ".png").c_str()), 0);
    const RunResult r = live(args);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("is the same file as the running module"), std::string::npos) << r.output;
}

TEST_F(LiveWindow, KeysAndTypingNeverHarmTheShow) {
    if (findOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/setup.sh installs it)";
    const int port = freeUdpPort();
    ASSERT_GT(port, 0);
    ChildProcess window;
    std::string error;
    ASSERT_TRUE(window.start({LUMIVEX_LIVE_PATH, kSample, "--size", "640x400", "--output-dir", dir, "--presets",
                              path("presets.json"), "--osc-port", std::to_string(port)},
                             false, false, error, ErrorStream::Captured))
        << error;
    const std::string id = liveWindowId();
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(xdotool({"windowfocus", "--sync", id}).exitCode, 0);
    OscClient osc(port);
    double bpm = 0;
    ASSERT_TRUE(osc.ask("/lumivex/bpm", bpm)) << window.errorText();
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };

    // Two S presses in one go: two pictures, neither written over.
    ASSERT_EQ(xdotool({"key", "s", "s"}).exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return pngsIn(dir).size() == 2; }, 30)) << window.errorText();
    pause();
    EXPECT_EQ(pngsIn(dir).size(), 2u);

    // The BPM field (x 70, y 74 in this window): what is typed waits for
    // Enter, Esc gives it up, and OSC for the tempo waits meanwhile.
    auto typeBpm = [&](const std::string& text) {
        EXPECT_EQ(xdotool({"mousemove", "--window", id, "70", "74", "click", "--repeat", "2", "1"}).exitCode, 0);
        pause();
        EXPECT_EQ(xdotool({"key", "ctrl+a"}).exitCode, 0);
        EXPECT_EQ(xdotool({"type", "--delay", "80", text}).exitCode, 0);
        pause();
    };
    typeBpm("140");
    ASSERT_TRUE(osc.ask("/lumivex/bpm", bpm));
    EXPECT_EQ(bpm, 120.0) << "typed keystrokes reached the tempo";
    ASSERT_EQ(xdotool({"key", "Escape"}).exitCode, 0);
    pause();
    ASSERT_TRUE(osc.ask("/lumivex/bpm", bpm));
    EXPECT_EQ(bpm, 120.0) << "Esc kept the typed value";
    typeBpm("14");
    osc.send("/lumivex/bpm", {90.0f});
    pause();
    ASSERT_TRUE(osc.ask("/lumivex/bpm", bpm));
    EXPECT_EQ(bpm, 120.0) << "OSC for the field being typed did not wait";
    ASSERT_EQ(xdotool({"key", "Escape"}).exitCode, 0);
    pause();
    ASSERT_TRUE(osc.ask("/lumivex/bpm", bpm));
    EXPECT_EQ(bpm, 90.0) << "OSC that waited was not applied";
    typeBpm("140");
    ASSERT_EQ(xdotool({"key", "Return"}).exitCode, 0);
    pause();
    ASSERT_TRUE(osc.ask("/lumivex/bpm", bpm));
    EXPECT_EQ(bpm, 140.0) << "Enter did not apply the typed value";

    // A slider's typed value (Ctrl+click on Amount, x 100, y 243) likewise.
    auto typeAmount = [&](const std::string& text) {
        EXPECT_EQ(xdotool({"mousemove", "--window", id, "100", "243"}).exitCode, 0);
        EXPECT_EQ(xdotool({"keydown", "ctrl"}).exitCode, 0);
        pause();
        EXPECT_EQ(xdotool({"click", "1"}).exitCode, 0);
        pause();
        EXPECT_EQ(xdotool({"keyup", "ctrl"}).exitCode, 0);
        EXPECT_EQ(xdotool({"key", "ctrl+a"}).exitCode, 0);
        EXPECT_EQ(xdotool({"type", "--delay", "80", text}).exitCode, 0);
        pause();
    };
    double amount = 0;
    typeAmount("0.25");
    ASSERT_TRUE(osc.ask("/lumivex/param/Amount", amount));
    EXPECT_EQ(amount, 1.0) << "typed keystrokes reached the slider";
    ASSERT_EQ(xdotool({"key", "Escape"}).exitCode, 0);
    pause();
    ASSERT_TRUE(osc.ask("/lumivex/param/Amount", amount));
    EXPECT_EQ(amount, 1.0) << "Esc kept the typed value";
    typeAmount("0.25");
    ASSERT_EQ(xdotool({"key", "Return"}).exitCode, 0);
    pause();
    ASSERT_TRUE(osc.ask("/lumivex/param/Amount", amount));
    EXPECT_EQ(amount, 0.25) << "Enter did not apply the typed value";

    // A preset saved (the name field at x 70, y 97, Save at x 163): the
    // field is empty again, so the next name is not typed into this one.
    for (const char* name : {"Warm", "Cool"}) {
        EXPECT_EQ(xdotool({"mousemove", "--window", id, "70", "97", "click", "1"}).exitCode, 0);
        pause();
        EXPECT_EQ(xdotool({"type", "--delay", "80", name}).exitCode, 0);
        EXPECT_EQ(xdotool({"mousemove", "--window", id, "163", "97", "click", "1"}).exitCode, 0);
        pause();
    }
    const std::string presets = fileBytes(path("presets.json"));
    EXPECT_NE(presets.find("\"Warm\""), std::string::npos) << presets;
    EXPECT_NE(presets.find("\"Cool\""), std::string::npos) << "the second name went into the first\n" << presets;

    ASSERT_EQ(kill(window.processId(), SIGTERM), 0);
    EXPECT_EQ(window.wait(), 128 + SIGTERM) << window.errorText();
    EXPECT_EQ(pngsIn(dir).size(), 2u);
}

// 2000 messages in about a second end on their last values, from this
// machine over IPv4 and over IPv6 (a dual-stack socket when --osc-allow
// lets an IPv6 sender in, said in the start line); a sender not let in is
// refused with a message on either family.
TEST_F(LiveWindow, AnOscBurstEndsOnItsLastValuesOnEitherFamily) {
    struct Case {
        const char* name;
        std::vector<std::string> allow;
        bool ipv6;          // the burst comes from ::1
        const char* where;  // the start line's
    };
    const Case cases[] = {
        {"this machine over IPv4", {}, false, "(IPv6 and IPv4) from 127.0.0.1"},
        {"::1", {"--osc-allow", "::1"}, true, "(IPv6 and IPv4) from ::1"},
        {"any over IPv6", {"--osc-allow", "any"}, true, "(IPv6 and IPv4) from any"},
    };
    for (const Case& c : cases) {
        const int port = freeUdpPort();
        ASSERT_GT(port, 0);
        ChildProcess window;
        std::string error;
        std::vector<std::string> args = {LUMIVEX_LIVE_PATH, kSample, "--size", "640x400", "--presets",
                                         path("presets.json"), "--osc-port", std::to_string(port)};
        args.insert(args.end(), c.allow.begin(), c.allow.end());
        ASSERT_TRUE(window.start(args, false, false, error, ErrorStream::Captured)) << error;
        OscClient osc(port, c.ipv6);
        double value = 0;
        ASSERT_TRUE(osc.ask("/lumivex/bpm", value)) << c.name << "\n" << window.errorText();
        EXPECT_NE(window.errorText().find("taking OSC on UDP [::]:" + std::to_string(port) + " " + c.where),
                  std::string::npos)
            << window.errorText();
        // A look, an amount and a tempo in turn, whatever the window is drawing meanwhile.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 2000; ++i) {
            if (i % 3 == 0) osc.send("/lumivex/look", {float(i % 24)});
            if (i % 3 == 1) osc.send("/lumivex/param/Amount", {float(i % 100) / 100.0f});
            if (i % 3 == 2) osc.send("/lumivex/bpm", {float(60 + i % 120)});
            if (i % 2 == 1) std::this_thread::sleep_until(start + std::chrono::microseconds(500 * (i + 1)));
        }
        osc.send("/lumivex/look", {7.0f});
        osc.sendBundle({{"/lumivex/param/Amount", {0.5f}}, {"/lumivex/param/Amount", {0.37f}}});
        osc.send("/lumivex/bpm", {133.0f});
        ASSERT_TRUE(osc.ask("/lumivex/look", value)) << c.name;
        EXPECT_EQ(value, 7.0) << c.name;
        ASSERT_TRUE(osc.ask("/lumivex/param/Amount", value)) << c.name;
        EXPECT_FLOAT_EQ(float(value), 0.37f) << c.name;
        ASSERT_TRUE(osc.ask("/lumivex/bpm", value)) << c.name;
        EXPECT_EQ(value, 133.0) << c.name;
        ASSERT_EQ(kill(window.processId(), SIGTERM), 0);
        EXPECT_EQ(window.wait(), 128 + SIGTERM) << window.errorText();
        EXPECT_EQ(window.errorText().find("lost"), std::string::npos) << window.errorText();
        EXPECT_EQ(window.errorText().find("OSC /"), std::string::npos) << window.errorText();
        EXPECT_EQ(window.errorText().find("ignored"), std::string::npos) << window.errorText();
    }

    // Senders not let in, on either family: refused, and said. IPv6 is
    // listened on only where a sender let in may come over it.
    const std::pair<const char*, const char*> refusals[] = {{"fd00::/8", "[::]:PORT (IPv6 and IPv4)"},
                                                            {"10.0.0.0/8", "0.0.0.0:PORT (IPv4)"}};
    for (const auto& [allow, where] : refusals) {
        const int port = freeUdpPort();
        ChildProcess window;
        std::string error;
        ASSERT_TRUE(window.start({LUMIVEX_LIVE_PATH, kSample, "--size", "640x400", "--presets", path("presets.json"),
                                  "--osc-port", std::to_string(port), "--osc-allow", allow},
                                 false, false, error, ErrorStream::Captured))
            << error;
        const bool ipv6 = std::string(allow) == "fd00::/8";
        OscClient v4(port), v6(port, true);
        auto said = [&](const std::string& text) {
            return waitFor(
                [&] {
                    v4.send("/lumivex/bpm", {90.0f});
                    v6.send("/lumivex/bpm", {90.0f});
                    return window.errorText().find(text) != std::string::npos;
                },
                60);
        };
        std::string line = std::string("taking OSC on UDP ") + where + " from " + allow;
        line.replace(line.find("PORT"), 4, std::to_string(port));
        EXPECT_TRUE(said(line)) << window.errorText();
        EXPECT_TRUE(said("OSC: a message from 127.0.0.1 ignored")) << window.errorText();
        if (ipv6) {
            EXPECT_TRUE(said("OSC: a message from ::1 ignored")) << window.errorText();
        }
        double value = 0;
        EXPECT_FALSE(v4.ask("/lumivex/bpm", value, 1)) << allow << ": a sender not let in got an answer";
        ASSERT_EQ(kill(window.processId(), SIGTERM), 0);
        EXPECT_EQ(window.wait(), 128 + SIGTERM) << window.errorText();
    }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A network stream that is not there when the window starts, comes, goes
// and comes back at another size: the window opens at once and waits for
// it, shows it, says it is lost (the recording going on through the gap),
// shows it again at its own size while the clip keeps its own, reopens it
// when asked, and ends on a signal at any moment. The sender is ffmpeg on
// this machine.
TEST_F(LiveWindow, StreamsThatComeAndGoNeverHoldTheWindow) {
    if (findOnPath("ffmpeg").empty() || findOnPath("ffprobe").empty() || findOnPath("xdotool").empty())
        GTEST_SKIP() << "ffmpeg or xdotool is missing (scripts/setup.sh installs them)";
    struct Case {
        const char* name;
        const char* scheme;  // udp, tcp
        bool sent;           // false: nobody sends, and Ctrl-C ends the wait
    };
    const Case cases[] = {
        {"udp", "udp", true},
        {"tcp", "tcp", true},
        {"nobody sends", "udp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool tcp = std::string(c.scheme) == "tcp";
        const int port = tcp ? freeLoopbackPort(SOCK_STREAM) : freeUdpPort(), oscPort = freeUdpPort();
        ASSERT_GT(port, 0);
        const std::string url = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(port);
        const std::string label = "mpegts: " + url;
        ChildProcess window;
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(window.start({LUMIVEX_LIVE_PATH, "--input-format", "mpegts", url, "--size", "640x400",
                                  "--presets", path("presets.json"), "--osc-port", std::to_string(oscPort),
                                  "--output-dir", dir},
                                 false, false, error, ErrorStream::Captured))
            << error;
        // The window is there at once, drawing, and says what it waits for.
        ASSERT_FALSE(liveWindowId().empty()) << window.errorText();
        const double shown = secondsSince(started);
        auto said = [&](const std::string& text, size_t from = 0) {
            return waitFor([&] { return window.errorText().find(text, from) != std::string::npos; }, 30);
        };
        EXPECT_TRUE(said("waiting for " + label)) << window.errorText();
        OscClient osc(oscPort);
        double value = 0;
        ASSERT_TRUE(osc.ask("/lumivex/bpm", value)) << window.errorText();
        std::printf("[ %s ] the window drawing %.2f s after the start\n", c.name, shown);
        if (!c.sent) {
            ASSERT_EQ(kill(window.processId(), SIGINT), 0);
            EXPECT_EQ(window.wait(), 128 + SIGINT) << window.errorText();
            continue;
        }
        // ffmpeg sending a test picture at its own pace (a listening server for TCP).
        auto send = [&](ChildProcess& sender, const char* size, const char* seconds) {
            std::string why;
            const std::string to = tcp ? url + "?listen=1" : url + "?pkt_size=1316";
            EXPECT_TRUE(sender.start({"ffmpeg", "-v", "error", "-nostdin", "-re", "-f", "lavfi", "-i",
                                      std::string("testsrc2=size=") + size + ":rate=25", "-t", seconds, "-c:v",
                                      "libx264", "-g", "10", "-tune", "zerolatency", "-pix_fmt", "yuv420p", "-f",
                                      "mpegts", to},
                                     false, false, why, ErrorStream::Captured))
                << why;
        };
        {
            ChildProcess first;
            send(first, "320x240", "3");
            EXPECT_TRUE(said(label + ": the first frame after")) << window.errorText();
            osc.send("/lumivex/record", {1.0f});
            ASSERT_TRUE(osc.ask("/lumivex/record", value));
            EXPECT_EQ(value, 1.0) << window.errorText();
            first.wait();
        }
        // Gone: said, and the recording notes the gap.
        EXPECT_TRUE(said("no signal from " + label)) << window.errorText();
        EXPECT_TRUE(said("recording: the input gives no new picture")) << window.errorText();
        // Back at another size, by itself.
        const size_t before = window.errorText().size();
        ChildProcess second;
        const auto returned = std::chrono::steady_clock::now();
        send(second, "640x360", "4");
        EXPECT_TRUE(said(label + " is back after", before)) << window.errorText();
        const double back = secondsSince(returned);
        std::printf("[ %s ] the first frame %.2f s after the stream's return\n", c.name, back);
        EXPECT_TRUE(said("at 640x360 (it was 320x240)", before)) << window.errorText();
        EXPECT_TRUE(said("recording: the input is back", before)) << window.errorText();
        // Reopened when asked.
        osc.send("/lumivex/input/reopen");
        EXPECT_TRUE(said("reopening " + label)) << window.errorText();
        second.wait();
        ASSERT_EQ(kill(window.processId(), SIGTERM), 0);
        EXPECT_EQ(window.wait(), 128 + SIGTERM) << window.errorText();
        EXPECT_EQ(window.errorText().find("recording stopped"), std::string::npos) << window.errorText();
        // The clip kept its size through the new one.
        const size_t recorded = window.errorText().find("recorded ");
        ASSERT_NE(recorded, std::string::npos) << window.errorText();
        const std::string file = window.errorText().substr(recorded + 9, window.errorText().find(" (", recorded) -
                                                                              recorded - 9);
        const RunResult probe = run({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of",
                                     "csv=p=0", file});
        EXPECT_EQ(probe.output, "320,240\n") << file;
    }
}

TEST_F(LiveWindow, DroppedFilesReplaceNothingUntilTheyWork) {
    if (findOnPath("xdotool").empty() || findOnPath("ffprobe").empty())
        GTEST_SKIP() << "xdotool or ffprobe is missing (scripts/setup.sh installs them)";
    const int port = freeUdpPort();
    ASSERT_GT(port, 0);
    std::ofstream(path("text.so")) << "not a module";
    std::ofstream(path("broken.png")) << "not a picture";
    std::string error;
    ASSERT_TRUE(writePng(path("same.png"), resizeImage(readPng(kSample), kSampleSide, kSampleSide), error));
    ASSERT_TRUE(writePng(path("wide.png"), resizeImage(readPng(kSample), 320, 240), error));
    const std::string shots = path("shots");
    ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
    ChildProcess window;
    ASSERT_TRUE(window.start({LUMIVEX_LIVE_PATH, kSample, "--size", "640x400", "--output-dir", shots, "--presets",
                              path("presets.json"), "--osc-port", std::to_string(port)},
                             false, false, error, ErrorStream::Captured))
        << error;
    const std::string id = liveWindowId();
    ASSERT_FALSE(id.empty());
    OscClient osc(port);
    double value = 0;
    ASSERT_TRUE(osc.ask("/lumivex/bpm", value)) << window.errorText();
    osc.send("/lumivex/look", {5.0f});
    osc.send("/lumivex/record", {1.0f});
    ASSERT_TRUE(osc.ask("/lumivex/record", value));
    ASSERT_EQ(value, 1.0) << window.errorText();
    auto said = [&](const std::string& text) {
        return waitFor([&] { return window.errorText().find(text) != std::string::npos; }, 60);
    };
    auto drop = [&](const std::vector<std::string>& files) {
        std::string why;
        EXPECT_TRUE(livetest::dropFiles(id, 480, 200, files, 60, why)) << why;
    };
    // The shown picture's size, from a screenshot (S).
    auto pictureWidth = [&] {
        const size_t before = pngsIn(shots).size();
        EXPECT_EQ(xdotool({"windowfocus", "--sync", id}).exitCode, 0);
        EXPECT_EQ(xdotool({"key", "s"}).exitCode, 0);
        EXPECT_TRUE(waitFor([&] { return pngsIn(shots).size() == before + 1; }, 30)) << window.errorText();
        // Names of one second do not sort in the order taken: the newest file is the one.
        std::string newest;
        struct stat newestStat {};
        for (const std::string& n : pngsIn(shots)) {
            struct stat st;
            if (stat(n.c_str(), &st) == 0 && (newest.empty() || st.st_mtim.tv_sec > newestStat.st_mtim.tv_sec ||
                                              (st.st_mtim.tv_sec == newestStat.st_mtim.tv_sec &&
                                               st.st_mtim.tv_nsec > newestStat.st_mtim.tv_nsec))) {
                newest = n;
                newestStat = st;
            }
        }
        return readPng(newest).width;
    };

    // A library that is no FFGL effect: the running module, its values and the recording stay.
    drop({path("text.so")});
    EXPECT_TRUE(said("(still running Vando Lumivex)")) << window.errorText();
    ASSERT_TRUE(osc.ask("/lumivex/look", value));
    EXPECT_EQ(value, 5.0) << "the settings were lost";
    // A damaged picture: the input stays, and so does the recording.
    drop({path("broken.png")});
    EXPECT_TRUE(said("(still showing astronaut.png)")) << window.errorText();
    EXPECT_EQ(pictureWidth(), kSampleSide);
    ASSERT_TRUE(osc.ask("/lumivex/record", value));
    EXPECT_EQ(value, 1.0) << "the recording ended";
    // Two files: the window says it takes the first. At the same size the recording goes on.
    drop({path("same.png"), path("wide.png")});
    EXPECT_TRUE(said("2 files dropped: taking the first, same.png")) << window.errorText();
    EXPECT_TRUE(said("showing same.png")) << window.errorText();
    ASSERT_TRUE(osc.ask("/lumivex/record", value));
    EXPECT_EQ(value, 1.0) << "the recording ended";
    // Another size: the clip is finished whole, with the reason.
    drop({path("wide.png")});
    EXPECT_TRUE(said("showing wide.png")) << window.errorText();
    EXPECT_TRUE(said("recording stopped (the new input makes 320x240 pictures, the clip is 512x512)"))
        << window.errorText();
    EXPECT_EQ(pictureWidth(), 320);
    ASSERT_EQ(kill(window.processId(), SIGTERM), 0);
    EXPECT_EQ(window.wait(), 128 + SIGTERM) << window.errorText();
    std::vector<std::string> clips;
    for (const std::string& n : filesIn(shots))
        if (n.size() > 4 && n.substr(n.size() - 4) == ".mp4") clips.push_back(shots + "/" + n);
    ASSERT_EQ(clips.size(), 1u) << window.errorText();
    const RunResult probe =
        run({"ffprobe", "-v", "error", "-show_entries", "stream=width", "-of", "csv=p=0", clips[0]});
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_EQ(std::atoi(probe.output.c_str()), kSampleSide) << probe.output;
}

TEST_F(LiveWindow, TheOutputWindowOpensOnScreenAfterAFailedMonitor) {
    if (findOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/setup.sh installs it)";
    ChildProcess window;
    std::string error;
    ASSERT_TRUE(window.start({LUMIVEX_LIVE_PATH, kSample, "--size", "900x600", "--output-monitor", "5", "--presets",
                              path("presets.json")},
                             false, false, error, ErrorStream::Captured))
        << error;
    const std::string id = liveWindowId();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(waitFor([&] { return window.errorText().find("no monitor 5") != std::string::npos; }, 60))
        << window.errorText();
    ASSERT_EQ(xdotool({"windowfocus", "--sync", id}).exitCode, 0);
    ASSERT_EQ(xdotool({"key", "o"}).exitCode, 0);
    const RunResult found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^lumivex-live output$"});
    ASSERT_EQ(found.exitCode, 0) << window.errorText();
    const std::string output = found.output.substr(0, found.output.find('\n'));
    // Wholly on the 1280x1024 screen, though the control window leaves less
    // room on its right than the window is wide.
    auto geometry = [&](int& x, int& y, int& w, int& h) {
        const RunResult g = xdotool({"getwindowgeometry", "--shell", output});
        EXPECT_EQ(g.exitCode, 0) << g.output;
        auto value = [&](const char* key) {
            const size_t at = g.output.find(key);
            return at == std::string::npos ? -1 : std::atoi(g.output.c_str() + at + std::strlen(key));
        };
        x = value("X=");
        y = value("Y=");
        w = value("WIDTH=");
        h = value("HEIGHT=");
    };
    int x = 0, y = 0, w = 0, h = 0;
    geometry(x, y, w, h);
    EXPECT_GT(w, 0);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, 1280) << "off the screen on the right";
    EXPECT_LE(y + h, 1024);
    // Alt+Left moves it.
    ASSERT_EQ(xdotool({"windowfocus", "--sync", output}).exitCode, 0);
    ASSERT_EQ(xdotool({"key", "alt+Left"}).exitCode, 0);
    int movedX = x;
    EXPECT_TRUE(waitFor(
        [&] {
            int y2, w2, h2;
            geometry(movedX, y2, w2, h2);
            return movedX == x - 10;
        },
        30))
        << movedX;
    // A drag anywhere in it moves it with the pointer.
    ASSERT_EQ(xdotool({"mousemove", "--window", output, "100", "100", "mousedown", "1"}).exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(xdotool({"mousemove_relative", "--", "-60", "40"}).exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(xdotool({"mouseup", "1"}).exitCode, 0);
    int draggedX = movedX, draggedY = y;
    EXPECT_TRUE(waitFor(
        [&] {
            int w2, h2;
            geometry(draggedX, draggedY, w2, h2);
            return draggedX == movedX - 60 && draggedY == y + 40;
        },
        30))
        << draggedX << "," << draggedY;
    ASSERT_EQ(kill(window.processId(), SIGTERM), 0);
    EXPECT_EQ(window.wait(), 128 + SIGTERM) << window.errorText();
}

// SIGKILL (a crash, a power cut) mid-recording: the file under the name
// asked for plays, holding all but its last second or so; a second
// recording to the same name never replaces it.
// A clip with sound is shown, and the window says once that it does not
// play the sound (it would otherwise be dropped without a word).
TEST_F(LiveWindow, AClipsSoundIsNamedOnce) {
    if (findOnPath("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg (to make the clip) is not installed";
    const std::string clip = path("talk.mp4");
    const RunResult made = run({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=160x90:rate=24:duration=2", "-f", "lavfi", "-i", "sine=duration=2",
                                "-pix_fmt", "yuv420p", "-c:a", "aac", clip});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::vector<std::string> args = scripted("talk.png");
    args[0] = clip;
    args[4] = "10";  // --frames: enough for the clip's first pictures to arrive
    const RunResult r = live(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string note = "has sound, which the window does not play";
    const size_t at = r.output.find(note);
    EXPECT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(note, at + 1), std::string::npos) << "said more than once\n" << r.output;
}

// A disk that fills during a recording: one error, which says what became
// of the clip, and the clip is cut back to its last whole fragment, which
// decodes without an error to its end and holds the seconds said. A tmpfs
// in a namespace of the test's own (skipped where the system allows none):
// one too small for a fragment, one that takes a few.
TEST_F(LiveWindow, AFullDiskStopsTheRecordingWithOneErrorAndKeepsAWholeClip) {
    if (findOnPath("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg (to decode the clip) is not installed";
    const std::string full = path("full");
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    if (run({"unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=16k none \"$1\"", "sh", full}).exitCode != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    for (const char* size : {"16k", "256k"}) {
        // Scripted, as long as the disk takes to fill (a few seconds): the
        // run ends with an error once the recording stopped.
        const std::string script =
            "mount -t tmpfs -o size=$5 none \"$1\" && { \"$2\" \"$3\" --size 640x400 --frames 100000 --record "
            "\"$1/show.mp4\" --presets \"$4\" 2>\"$6\" & p=$!; i=0; "
            "while ! grep -q 'no space' \"$6\" && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
            "kill -TERM $p; wait $p; echo \"exit=$?\"; cat \"$6\"; }; ffprobe -v quiet \"$1/show.mp4\" && echo playable; "
            "echo \"decoded=$(ffprobe -v quiet -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
            "-of csv=p=0 \"$1/show.mp4\")\"; ffmpeg -v error -nostdin -i \"$1/show.mp4\" -f null - 2>&1 | sed 's/^/decoder: /'";
        const RunResult r = run({"unshare", "-rm", "sh", "-c", script, "sh", full, LUMIVEX_LIVE_PATH, kSample,
                                 path("presets.json"), size, path("live.log")});
        EXPECT_NE(r.output.find("exit=143"), std::string::npos) << size << "\n" << r.output;
        // Whether the disk fills while a frame is written or as the clip is
        // finished: the same words, once.
        const std::string said = full + "/show.mp4: no space left on device; " + full + "/show.mp4 ";
        const size_t at = r.output.find(said);
        ASSERT_NE(at, std::string::npos) << size << "\n" << r.output;
        EXPECT_EQ(r.output.find("no space", at + said.size()), std::string::npos) << "said more than once\n" << r.output;
        EXPECT_NE(r.output.find("playable"), std::string::npos) << size << "\n" << r.output;
        const size_t decodedAt = r.output.find("decoded=");
        ASSERT_NE(decodedAt, std::string::npos) << r.output;
        const int decoded = std::atoi(r.output.c_str() + decodedAt + 8);
        if (std::string(size) == "16k") {
            EXPECT_NE(r.output.find("holds no picture", at), std::string::npos) << r.output;
            EXPECT_EQ(decoded, 0) << r.output;
            continue;
        }
        // "keeps its first 3.0 s": as many frames decode, at 25 fps, and
        // without an error.
        EXPECT_EQ(r.output.find("decoder: "), std::string::npos) << size << ": a damaged end\n" << r.output;
        const size_t keeps = r.output.find("keeps its first ", at);
        ASSERT_NE(keeps, std::string::npos) << r.output;
        const double seconds = std::atof(r.output.c_str() + keeps + 16);
        EXPECT_GE(seconds, 1.0) << r.output;
        EXPECT_NEAR(decoded, seconds * 25.0, 2.0) << r.output;
    }
}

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
