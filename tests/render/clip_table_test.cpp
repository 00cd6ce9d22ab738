// Clips as phones, cameras and editors make them, rendered by the built
// lumivex-render and read back through libavformat: frame times, sound
// lengths, tracks, tags, colour, aspect, fields, alpha and names. The
// clips are tiny and made at test time by the ffmpeg program; nothing here
// is timed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "media/ffmpeg_picture.h"
#include "media/image.h"
#include "media/image_io.h"
#include "support/clip_facts.h"
#include "support/flash_and_beep.h"
#include "support/program_run.h"

using namespace programtest;
namespace fs = std::filesystem;

namespace {

bool haveFfmpeg() { return !findOnPath("ffmpeg").empty(); }

class ClipTable : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg (to make the clips) is not installed";
        char pattern[] = "/tmp/lumivex-clips-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Makes a clip with the ffmpeg program: `args` between its input options and the output.
    void make(const std::vector<std::string>& args, const std::string& name) {
        std::vector<std::string> all = {"ffmpeg", "-v", "error", "-nostdin", "-y"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(path(name));
        const RunResult r = run(all);
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.output;
    }
    RunResult render(std::vector<std::string> args) const {
        args.insert(args.begin(), LUMIVEX_RENDER_PATH);
        args.push_back("--quiet");
        return run(args);
    }
    ClipFacts rendered(const std::string& in, const std::string& out, std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {path(in), path(out)});
        const RunResult r = render(extra);
        EXPECT_EQ(r.exitCode, 0) << in << " -> " << out << "\n" << r.output;
        said = r.output;
        return readClipFacts(path(out));
    }

    std::string dir, said;
};

// A phone's variable rate: 30 fps with every tenth frame dropped. Every
// frame keeps its time, the picture ends where the input's does, and the
// sound ends with it.
TEST_F(ClipTable, VariableRateKeepsEveryFrameTime) {
    make({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=30:duration=2", "-f", "lavfi", "-i", "sine=duration=2",
          "-vf", "select='not(eq(mod(n\\,10)\\,9))'", "-fps_mode", "vfr", "-c:v", "libx264", "-pix_fmt", "yuv420p",
          "-c:a", "aac", "-shortest"},
         "vfr.mp4");
    const ClipFacts in = readClipFacts(path("vfr.mp4"));
    const ClipFacts out = rendered("vfr.mp4", "lit.mp4");
    ASSERT_TRUE(in.read && out.read) << out.error;
    const StreamFacts &a = *in.first(AVMEDIA_TYPE_VIDEO), &b = *out.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(a.frameTimes.size(), 54u);
    ASSERT_EQ(b.frameTimes.size(), a.frameTimes.size());
    for (size_t i = 0; i < a.frameTimes.size(); ++i)
        EXPECT_NEAR(b.frameTimes[i] - b.frameTimes[0], a.frameTimes[i] - a.frameTimes[0], 0.001) << "frame " << i;
    EXPECT_NEAR(b.end - b.start, a.end - a.start, 1.0 / 30);
    ASSERT_NE(out.first(AVMEDIA_TYPE_AUDIO), nullptr);
    EXPECT_NEAR(out.first(AVMEDIA_TYPE_AUDIO)->end, b.end, 1.0 / 30);
}

// Sound shorter than the picture stays shorter; longer is cut at the
// picture's end. Neither is an error, in any container.
TEST_F(ClipTable, SoundShorterOrLongerThanThePicture) {
    struct Case {
        const char* extension;
        const char* soundCodec;
    };
    const Case containers[] = {{"mp4", "aac"}, {"mkv", "aac"}, {"webm", "libopus"}, {"ts", "aac"}};
    for (const Case& c : containers) {
        for (const double sound : {0.4, 1.6}) {
            const std::string name = std::string("s") + (sound < 1 ? "short." : "long.") + c.extension;
            make({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=1", "-f", "lavfi", "-i",
                  "sine=duration=" + std::to_string(sound), "-c:a", c.soundCodec, "-pix_fmt", "yuv420p"},
                 name);
            const std::string out = name + (std::string(c.extension) == "ts" ? ".mp4" : std::string(".") + c.extension);
            const ClipFacts facts = rendered(name, out);
            ASSERT_TRUE(facts.read) << facts.error;
            const StreamFacts* video = facts.first(AVMEDIA_TYPE_VIDEO);
            const StreamFacts* audio = facts.first(AVMEDIA_TYPE_AUDIO);
            ASSERT_NE(video, nullptr) << out;
            ASSERT_NE(audio, nullptr) << out;
            EXPECT_EQ(video->frameTimes.size(), 25u) << out;
            if (sound < 1)
                EXPECT_NEAR(audio->end, 0.4, 0.06) << out;
            else
                EXPECT_LE(audio->end, video->end + 0.04) << out;  // within the packet that crosses the end
        }
    }
}

// Two sound tracks, their languages and titles, and the clip's own title
// and creation time: all kept.
TEST_F(ClipTable, EveryTrackAndTagIsKept) {
    make({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=1", "-f", "lavfi", "-i", "sine=duration=1",
          "-f", "lavfi", "-i", "sine=frequency=880:duration=1", "-map", "0", "-map", "1", "-map", "2", "-c:a", "aac",
          "-pix_fmt", "yuv420p", "-metadata", "title=Opening night", "-metadata",
          "creation_time=2026-11-02T21:30:00.000000Z", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1",
          "language=fra", "-metadata:s:a:1", "title=Commentary"},
         "tracks.mkv");
    for (const char* out : {"tracks-out.mkv", "tracks-out.mp4"}) {
        const ClipFacts facts = rendered("tracks.mkv", out);
        ASSERT_TRUE(facts.read) << facts.error;
        EXPECT_EQ(facts.count(AVMEDIA_TYPE_AUDIO), 2) << out;
        ASSERT_EQ(facts.tags.count("title"), 1u) << out;
        EXPECT_EQ(facts.tags.at("title"), "Opening night") << out;
        EXPECT_EQ(facts.tags.count("creation_time"), 1u) << out;
        std::vector<const StreamFacts*> sound;
        for (const StreamFacts& s : facts.streams)
            if (s.type == AVMEDIA_TYPE_AUDIO) sound.push_back(&s);
        ASSERT_EQ(sound.size(), 2u);
        ASSERT_EQ(sound[0]->tags.count("language") + sound[1]->tags.count("language"), 2u) << out;
        EXPECT_EQ(sound[0]->tags.at("language"), "eng") << out;
        EXPECT_EQ(sound[1]->tags.at("language"), "fra") << out;
        // MP4 has no stream titles: the handler's name, which players show, holds it.
        const auto title = sound[1]->tags.count("title") ? sound[1]->tags.find("title") : sound[1]->tags.find("handler_name");
        ASSERT_NE(title, sound[1]->tags.end()) << out;
        EXPECT_EQ(title->second, "Commentary") << out;
    }
}

// What a container cannot hold as it is: 5.1 FLAC into MP4 is re-encoded
// with its six channels, text subtitles become MP4's own (mov_text);
// Matroska takes both as they are.
TEST_F(ClipTable, StreamsTheContainerCannotHold) {
    std::FILE* srt = std::fopen(path("words.srt").c_str(), "w");
    ASSERT_NE(srt, nullptr);
    std::fputs("1\n00:00:00,000 --> 00:00:00,500\nhello\n", srt);
    std::fclose(srt);
    make({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=1", "-f", "lavfi", "-i", "sine=duration=1",
          "-i", path("words.srt"), "-map", "0", "-map", "1", "-map", "2", "-ac", "6", "-c:a", "flac", "-pix_fmt",
          "yuv420p"},
         "surround.mkv");
    ClipFacts facts = rendered("surround.mkv", "surround.mp4");
    ASSERT_TRUE(facts.read) << facts.error;
    ASSERT_NE(facts.first(AVMEDIA_TYPE_AUDIO), nullptr);
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_AUDIO)->codec, "aac");
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_AUDIO)->channels, 6);
    ASSERT_EQ(facts.count(AVMEDIA_TYPE_SUBTITLE), 1);
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_SUBTITLE)->codec, "mov_text");
    EXPECT_NEAR(facts.first(AVMEDIA_TYPE_SUBTITLE)->end, 0.5, 0.05);  // the cue keeps its time
    EXPECT_EQ(said.find("left out"), std::string::npos) << said;
    facts = rendered("surround.mkv", "surround-out.mkv");
    ASSERT_TRUE(facts.read) << facts.error;
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_AUDIO)->codec, "flac");
    EXPECT_EQ(facts.count(AVMEDIA_TYPE_SUBTITLE), 1);
}

// A BT.709 clip comes out BT.709 and tagged so; an untagged HD clip is read
// as BT.709 (as players read it) and tagged. At Amount 0 a pure green bar
// stays pure green, as a player shows it.
TEST_F(ClipTable, ColourIsReadAndTaggedAsPlayersShowIt) {
    make({"-f", "lavfi", "-i", "color=c=0x00FF00:size=160x90:rate=25:duration=0.12", "-vf",
          "scale=out_color_matrix=bt709:out_range=tv", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-colorspace",
          "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"},
         "tagged.mp4");
    make({"-f", "lavfi", "-i", "color=c=0x00FF00:size=1280x720:rate=25:duration=0.08", "-vf",
          "scale=out_color_matrix=bt709:out_range=tv", "-c:v", "libx264", "-pix_fmt", "yuv420p"},
         "untagged-hd.mp4");
    for (const char* in : {"tagged.mp4", "untagged-hd.mp4"}) {
        const std::string out = std::string("lit-") + in;
        const ClipFacts facts = rendered(in, out, {"--set", "Amount=0"});
        ASSERT_TRUE(facts.read) << facts.error;
        const StreamFacts& v = *facts.first(AVMEDIA_TYPE_VIDEO);
        EXPECT_EQ(v.matrix, AVCOL_SPC_BT709) << in;
        EXPECT_EQ(v.primaries, AVCOL_PRI_BT709) << in;
        EXPECT_EQ(v.transfer, AVCOL_TRC_BT709) << in;
        EXPECT_EQ(v.range, AVCOL_RANGE_MPEG) << in;
        media::Image picture;
        std::string error;
        ASSERT_TRUE(firstPicture(path(out), picture, error)) << error;
        const uint8_t* p = picture.pixel(picture.width / 2, picture.height / 2);
        EXPECT_LE(p[0], 6) << in;
        EXPECT_GE(p[1], 248) << in;
        EXPECT_LE(p[2], 6) << in;
    }
}

// An anamorphic clip keeps its shape; an interlaced one is deinterlaced
// (a note says so) and comes out progressive with every frame.
TEST_F(ClipTable, AspectAndFields) {
    make({"-f", "lavfi", "-i", "testsrc2=size=72x58:rate=25:duration=0.4", "-vf", "setsar=64/45", "-c:v",
          "libx264", "-pix_fmt", "yuv420p"},
         "anamorphic.mp4");
    ClipFacts facts = rendered("anamorphic.mp4", "anamorphic-out.mp4");
    ASSERT_TRUE(facts.read) << facts.error;
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_VIDEO)->aspect.num, 64);
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_VIDEO)->aspect.den, 45);

    make({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=0.4", "-vf", "setfield=tff", "-c:v",
          "libx264", "-flags", "+ildct+ilme", "-x264opts", "interlaced=1", "-pix_fmt", "yuv420p"},
         "interlaced.mp4");
    ASSERT_NE(readClipFacts(path("interlaced.mp4")).first(AVMEDIA_TYPE_VIDEO)->fieldOrder, AV_FIELD_PROGRESSIVE);
    facts = rendered("interlaced.mp4", "progressive.mp4");
    ASSERT_TRUE(facts.read) << facts.error;
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_VIDEO)->fieldOrder, AV_FIELD_PROGRESSIVE);
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_VIDEO)->frameTimes.size(), 10u);
    EXPECT_NE(said.find("is interlaced"), std::string::npos) << said;
}

// A VP9 WebM with alpha: the alpha reaches a PNG sequence and every clip
// format that holds it.
TEST_F(ClipTable, AlphaReachesOutputsThatHoldIt) {
    make({"-f", "lavfi", "-i", "color=c=red@0.5:size=64x36:rate=25:duration=0.12,format=yuva420p", "-c:v",
          "libvpx-vp9", "-pix_fmt", "yuva420p", "-auto-alt-ref", "0"},
         "alpha.webm");
    const RunResult r = render({path("alpha.webm"), path("frame%02d.png"), "--set", "Amount=0"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    media::Image frame;
    std::string error;
    ASSERT_TRUE(media::readPicture(path("frame01.png"), frame, error)) << error;
    EXPECT_NEAR(frame.pixel(32, 18)[3], 128, 8);

    const ClipFacts facts = rendered("alpha.webm", "alpha-out.webm", {"--set", "Amount=0"});
    ASSERT_TRUE(facts.read) << facts.error;
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_VIDEO)->tags.count("alpha_mode"), 1u);  // the WebM's own alpha flag
    ASSERT_TRUE(firstPicture(path("alpha-out.webm"), frame, error)) << error;
    EXPECT_NEAR(frame.pixel(32, 18)[3], 128, 12);

    // The other clips that hold alpha: ProRes 4444 in .mov, FFV1 in .mkv.
    const std::pair<const char*, const char*> clips[] = {{"alpha-out.mov", "prores"}, {"alpha-out.mkv", "ffv1"}};
    for (const auto& [name, codec] : clips) {
        const ClipFacts out = rendered("alpha.webm", name, {"--set", "Amount=0"});
        ASSERT_TRUE(out.read) << name << ": " << out.error;
        EXPECT_EQ(out.first(AVMEDIA_TYPE_VIDEO)->codec, codec) << name;
        ASSERT_TRUE(firstPicture(path(name), frame, error)) << name << ": " << error;
        EXPECT_NEAR(frame.pixel(32, 18)[3], 128, 8) << name;
    }
}

// A picture sequence other than PNG: one whole file per frame, each a
// picture that reads back.
TEST_F(ClipTable, WebpSequenceIsOneFilePerFrame) {
    make({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=0.2", "-pix_fmt", "yuv420p"}, "five.mp4");
    ASSERT_TRUE(fs::create_directory(path("frames")));
    const RunResult r = render({path("five.mp4"), path("frames/%04d.webp")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("5 frames"), std::string::npos) << r.output;
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(path("frames"))) {
        ++files;
        media::Image picture;
        std::string error;
        EXPECT_TRUE(media::readFfmpegPicture(e.path().string(), picture, error)) << error;
        EXPECT_EQ(picture.width, 64);
    }
    EXPECT_EQ(files, 5u);
}

// A sequence with a frame missing is read up to the gap, and says so.
TEST_F(ClipTable, GapInASequenceIsNoted) {
    ASSERT_TRUE(fs::create_directory(path("shots")));
    make({"-f", "lavfi", "-i", "testsrc2=size=32x18:rate=25:duration=0.24"}, "shots/%04d.png");
    ASSERT_TRUE(fs::remove(path("shots/0004.png")));
    const ClipFacts facts = rendered("shots/%04d.png", "shots.mp4");
    ASSERT_TRUE(facts.read) << facts.error;
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_VIDEO)->frameTimes.size(), 3u);
    EXPECT_NE(said.find("frame 4 is missing"), std::string::npos) << said;
}

// Names: the longest legal name, a read-only output (refused, named as
// typed), an existing file whose name holds a %, and the same job giving
// the same bytes.
TEST_F(ClipTable, NamesAndRepeatableBytes) {
    make({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=0.2", "-f", "lavfi", "-i", "sine=duration=0.2",
          "-pix_fmt", "yuv420p", "-c:a", "aac"},
         "take%03d.mp4");
    const std::string longName = std::string(251, 'n') + ".mp4";
    ClipFacts facts = rendered("take%03d.mp4", longName);
    ASSERT_TRUE(facts.read) << facts.error;
    EXPECT_EQ(facts.first(AVMEDIA_TYPE_VIDEO)->frameTimes.size(), 5u);

    rendered("take%03d.mp4", "again.mp4");
    EXPECT_EQ(run({"cmp", path(longName), path("again.mp4")}).exitCode, 0) << "two renders of one job differ";
    // Every other container too: Matroska's segment id and the encoders'
    // threads are where a second run could differ.
    for (const char* extension : {"webm", "mkv", "mov"}) {
        const std::string once = std::string("once.") + extension, twice = std::string("twice.") + extension;
        rendered("take%03d.mp4", once);
        rendered("take%03d.mp4", twice);
        EXPECT_EQ(run({"cmp", path(once), path(twice)}).exitCode, 0) << "two renders of one job differ: " << extension;
    }

    ASSERT_EQ(chmod(path("again.mp4").c_str(), 0444), 0);
    if (access(path("again.mp4").c_str(), W_OK) != 0) {  // not as root
        const RunResult r = render({path("take%03d.mp4"), path("again.mp4")});
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(path("again.mp4") + ": cannot be replaced"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("/proc/"), std::string::npos) << r.output;
    }
}


// The table: one row per case. A row names its input (a clip made below by
// the ffmpeg program, from the ones it is made of), the output, the
// renderer's extra arguments and what must hold of the result.
struct Outcome {
    RunResult run;
    ClipFacts facts;
    FlashAndBeep sync;
    std::string output;  // its path
};

struct Row {
    using Check = std::function<void(const Outcome&)>;
    using Before = std::function<void(const std::string& output)>;
    Row(std::string what, std::string input, std::string output, std::vector<std::string> extra, Check check,
        bool quiet = true, Before before = nullptr)
        : what(std::move(what)), input(std::move(input)), output(std::move(output)), extra(std::move(extra)),
          check(std::move(check)), quiet(quiet), before(std::move(before)) {}
    std::string what, input, output;
    std::vector<std::string> extra;
    Check check;
    bool quiet;
    Before before;  // sets up the output's place (a read-only file)
};

// BT.709 pictures to linear light, BT.2020 primaries, then the HDR transfer that follows.
const char* const kToHdr = "zscale=tin=709:min=709:pin=709:rin=limited:t=linear:npl=203,format=gbrpf32le,zscale=p=2020,zscale=";

// The inputs, by name; "@name" in the arguments is another input's path.
const std::map<std::string, std::vector<std::string>>& tableInputs() {
    static const std::map<std::string, std::vector<std::string>> inputs = {
        // Flash and beep: a white frame at 1.0 s of the picture, a 1 kHz beep of 40 ms.
        {"flash.mp4", {"-f", "lavfi", "-i", "color=c=black:s=32x18:r=25:d=2,drawbox=c=white:t=fill:enable='between(t,1,1.039)'",
                       "-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"beep15.wav", {"-f", "lavfi", "-i", "aevalsrc='if(between(t,1.5,1.54),sin(2*PI*1000*t),0)':s=48000:d=2.5"}},
        {"beep05.wav", {"-f", "lavfi", "-i", "aevalsrc='if(between(t,0.5,0.54),sin(2*PI*1000*t),0)':s=48000:d=1.5"}},
        // The picture starts 0.5 s after the sound (flash and beep at 1.5 s) ...
        {"late-picture.mov", {"-itsoffset", "0.5", "-i", "@flash.mp4", "-i", "@beep15.wav", "-map", "0", "-map", "1", "-c", "copy"}},
        // ... and the sound 0.5 s after the picture (both at 1.0 s).
        {"late-sound.mov", {"-i", "@flash.mp4", "-itsoffset", "0.5", "-i", "@beep05.wav", "-map", "0", "-map", "1", "-c", "copy"}},
        {"late-picture-aac.mov", {"-i", "@late-picture.mov", "-map", "0", "-c:v", "copy", "-c:a", "aac"}},
        {"late-sound-aac.mov", {"-i", "@late-sound.mov", "-map", "0", "-c:v", "copy", "-c:a", "aac"}},
        {"late-picture-flac.mkv", {"-i", "@late-picture.mov", "-map", "0", "-c:v", "copy", "-c:a", "flac"}},
        {"late-sound-flac.mkv", {"-i", "@late-sound.mov", "-map", "0", "-c:v", "copy", "-c:a", "flac"}},
        {"late-picture-opus.mkv", {"-i", "@late-picture.mov", "-map", "0", "-c:v", "copy", "-c:a", "libopus"}},
        {"late-sound-opus.mkv", {"-i", "@late-sound.mov", "-map", "0", "-c:v", "copy", "-c:a", "libopus"}},
        // What a clip holds besides its picture and sound.
        {"plain.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=2", "-f", "lavfi", "-i", "sine=duration=2",
                       "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"cover.png", {"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"}},
        {"chapters.mkv", {"-i", "@plain.mp4", "-i", "@chapters.txt", "-map", "0", "-map_chapters", "1", "-c", "copy"}},
        {"cover.mp4", {"-i", "@plain.mp4", "-i", "@cover.png", "-map", "0", "-map", "1", "-c", "copy", "-disposition:v:1",
                       "attached_pic"}},
        {"two-pictures.mkv", {"-i", "@plain.mp4", "-f", "lavfi", "-i", "testsrc=size=32x18:rate=25:duration=2", "-map", "0",
                              "-map", "1", "-c:v:0", "copy", "-c:a", "copy", "-c:v:1", "libx264", "-pix_fmt", "yuv420p"}},
        {"timecode.mov", {"-i", "@plain.mp4", "-c", "copy", "-timecode", "01:00:00:00"}},
        {"vfr.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=30:duration=2", "-vf", "select='not(eq(mod(n\\,10)\\,9))'",
                     "-fps_mode", "vfr", "-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"hundred.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=4", "-c:v", "libx264", "-pix_fmt",
                         "yuv420p", "-movflags", "+faststart"}},
        // One picture as SDR BT.709 and as its HDR versions: PQ (10-bit HEVC with mastering and
        // light-level data) and HLG, SDR white at HDR's reference white (203 cd/m2).
        {"bars-sdr.mp4", {"-f", "lavfi", "-i", "smptehdbars=s=64x36:r=25:d=0.12", "-vf",
                          "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "libx264", "-colorspace",
                          "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"}},
        {"bars-pq.mp4", {"-i", "@bars-sdr.mp4", "-vf", kToHdr + std::string("t=smpte2084:m=2020_ncl:r=limited:npl=203,format=yuv420p10le"),
                         "-c:v", "libx265", "-x265-params",
                         "log-level=error:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):max-cll=1000,400",
                         "-colorspace", "bt2020nc", "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-color_range", "tv"}},
        {"bars-hlg.mov", {"-i", "@bars-sdr.mp4", "-vf", kToHdr + std::string("t=arib-std-b67:m=2020_ncl:r=limited:npl=203,format=yuv420p10le"),
                          "-c:v", "libx265", "-x265-params", "log-level=error", "-colorspace", "bt2020nc", "-color_primaries",
                          "bt2020", "-color_trc", "arib-std-b67", "-color_range", "tv"}},
        // Sound a little longer than the picture: Matroska's length of the file is the sound's.
        {"hundred.mkv", {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=4", "-f", "lavfi", "-i",
                         "sine=duration=4.3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "libopus"}},
    };
    return inputs;
}

class ClipTableRows : public ClipTable {
protected:
    // Makes input `name` (and what it is made of) once.
    void input(const std::string& name) {
        if (fs::exists(path(name))) return;
        if (name == "chapters.txt") {
            std::ofstream(path(name)) << ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Intro\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Chorus\n";
            return;
        }
        if (name == "cut.mp4") {  // a faststart MP4 cut at 70 %: its index still promises 100 frames
            input("hundred.mp4");
            const auto size = fs::file_size(path("hundred.mp4"));
            fs::copy_file(path("hundred.mp4"), path(name));
            fs::resize_file(path(name), size * 7 / 10);
            return;
        }
        std::vector<std::string> args = tableInputs().at(name);
        for (std::string& a : args)
            if (a.size() > 1 && a[0] == '@') {
                input(a.substr(1));
                a = path(a.substr(1));
            }
        make(args, name);
    }
    Outcome outcome(const Row& row) {
        input(row.input);
        Outcome o;
        o.output = path(row.output);
        if (row.before) row.before(o.output);
        std::vector<std::string> args = {LUMIVEX_RENDER_PATH, path(row.input), o.output};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        if (row.quiet) args.push_back("--quiet");
        o.run = run(args);
        if (o.run.exitCode == 0) {
            o.facts = readClipFacts(o.output);
            if (o.facts.first(AVMEDIA_TYPE_AUDIO)) o.sync = findFlashAndBeep(o.output);
        }
        return o;
    }
};

constexpr double kFrame = 1.0 / 25;

bool says(const Outcome& o, const std::string& text) { return o.run.output.find(text) != std::string::npos; }

// How far apart two pictures of one size are: the mean of every channel's difference.
double meanDifference(const std::string& a, const std::string& b) {
    media::Image x, y;
    std::string error;
    if (!firstPicture(a, x, error) || !firstPicture(b, y, error) || x.width != y.width || x.height != y.height) return 255;
    double sum = 0;
    for (int j = 0; j < x.height; ++j)
        for (int i = 0; i < x.width; ++i)
            for (int c = 0; c < 3; ++c) sum += std::abs(int(x.pixel(i, j)[c]) - int(y.pixel(i, j)[c]));
    return sum / (3.0 * x.width * x.height);
}

// An HDR clip comes out SDR BT.709 at 8 bits, tagged so, with a note; the
// same look gives the picture it gives the SDR grade of the same bars.
std::function<void(const Outcome&)> toneMapped(const std::string& sdrTwin) {
    return [=](const Outcome& o) {
        ASSERT_EQ(o.run.exitCode, 0) << o.run.output;
        const StreamFacts& v = *o.facts.first(AVMEDIA_TYPE_VIDEO);
        EXPECT_EQ(v.transfer, AVCOL_TRC_BT709);
        EXPECT_EQ(v.primaries, AVCOL_PRI_BT709);
        EXPECT_EQ(v.matrix, AVCOL_SPC_BT709);
        EXPECT_EQ(v.bitsPerSample, 8);
        EXPECT_TRUE(says(o, "is HDR")) << o.run.output;
        EXPECT_TRUE(says(o, "tone-mapped to SDR BT.709")) << o.run.output;
        const std::string twin = fs::path(o.output).parent_path().string() + "/" + sdrTwin;
        EXPECT_LT(meanDifference(o.output, twin), 12.0) << "against " << sdrTwin;
    };
}


// Flash and beep within one frame; the sound starting `lead` seconds before
// the picture (negative: after it), with `sound` its codec.
std::function<void(const Outcome&)> inSync(double lead, const std::string& sound, const std::string& note = "") {
    return [=](const Outcome& o) {
        ASSERT_EQ(o.run.exitCode, 0) << o.run.output;
        ASSERT_TRUE(o.sync.read) << o.sync.error;
        ASSERT_NE(o.facts.first(AVMEDIA_TYPE_AUDIO), nullptr);
        EXPECT_EQ(o.facts.first(AVMEDIA_TYPE_AUDIO)->codec, sound);
        ASSERT_GE(o.sync.flash, 0.0);
        ASSERT_GE(o.sync.beep, 0.0);
        EXPECT_NEAR(o.sync.beep, o.sync.flash, kFrame) << "flash " << o.sync.flash << " s, beep " << o.sync.beep << " s";
        EXPECT_NEAR(o.sync.pictureStart - o.sync.soundStart, lead, kFrame)
            << "picture from " << o.sync.pictureStart << " s, sound from " << o.sync.soundStart << " s";
        // Nothing of the sound outlasts the picture by more than a packet.
        EXPECT_LE(o.facts.first(AVMEDIA_TYPE_AUDIO)->end, o.facts.first(AVMEDIA_TYPE_VIDEO)->end + 0.05);
        if (!note.empty()) {
            EXPECT_TRUE(says(o, note)) << o.run.output;
        }
    };
}

TEST_F(ClipTableRows, EveryCase) {
    const std::string cutNote = "before the first picture, cut";
    const std::string padNote = "with as much silence before it";
    const std::vector<std::string> a0 = {"--set", "Amount=0"};  // the flash stays white
    std::vector<Row> rows = {
        // Sound in sync whoever starts first, copied and encoded, in every format.
        {"picture late, MP4, sound copied", "late-picture-aac.mov", "lp-copy.mp4", a0, inSync(0.5, "aac")},
        {"picture late, MP4, sound encoded", "late-picture.mov", "lp-enc.mp4", a0, inSync(0.5, "aac")},
        {"picture late, MOV, sound copied", "late-picture.mov", "lp-copy.mov", a0, inSync(0.5, "pcm_s16le")},
        {"picture late, MOV, sound encoded", "late-picture-flac.mkv", "lp-enc.mov", a0, inSync(0.5, "aac")},
        {"picture late, MKV, sound copied", "late-picture.mov", "lp-copy.mkv", a0, inSync(0.5, "pcm_s16le")},
        {"picture late, WebM, sound copied", "late-picture-opus.mkv", "lp-copy.webm", a0, inSync(0.5, "opus")},
        {"picture late, WebM, sound encoded", "late-picture.mov", "lp-enc.webm", a0, inSync(0.5, "opus")},
        {"picture late, AVI, sound copied", "late-picture.mov", "lp-copy.avi", a0, inSync(0.0, "pcm_s16le", cutNote)},
        {"picture late, AVI, sound encoded", "late-picture-opus.mkv", "lp-enc.avi", a0, inSync(0.0, "mp3", cutNote)},
        {"sound late, MP4, sound copied", "late-sound-aac.mov", "ls-copy.mp4", a0, inSync(-0.5, "aac")},
        {"sound late, MP4, sound encoded", "late-sound.mov", "ls-enc.mp4", a0, inSync(-0.5, "aac")},
        {"sound late, MOV, sound copied", "late-sound.mov", "ls-copy.mov", a0, inSync(-0.5, "pcm_s16le")},
        {"sound late, MOV, sound encoded", "late-sound-flac.mkv", "ls-enc.mov", a0, inSync(-0.5, "aac")},
        {"sound late, MKV, sound copied", "late-sound.mov", "ls-copy.mkv", a0, inSync(-0.5, "pcm_s16le")},
        {"sound late, WebM, sound copied", "late-sound-opus.mkv", "ls-copy.webm", a0, inSync(-0.5, "opus")},
        {"sound late, WebM, sound encoded", "late-sound.mov", "ls-enc.webm", a0, inSync(-0.5, "opus")},
        // AVI starts every stream with the file: the late sound is padded with silence.
        {"sound late, AVI, would be copied", "late-sound.mov", "ls-copy.avi", a0, inSync(0.0, "mp3", padNote)},
        {"sound late, AVI, sound encoded", "late-sound-opus.mkv", "ls-enc.avi", a0, inSync(0.0, "mp3")},

        // Everything a clip holds is kept or named.
        {"chapters into MKV", "chapters.mkv", "chapters-out.mkv", {},
         [](const Outcome& o) { EXPECT_EQ(o.facts.chapters, (std::vector<std::string>{"Intro", "Chorus"})); }},
        {"chapters into MP4", "chapters.mkv", "chapters-out.mp4", {},
         [](const Outcome& o) { EXPECT_EQ(o.facts.chapters, (std::vector<std::string>{"Intro", "Chorus"})); }},
        {"chapters AVI cannot hold", "chapters.mkv", "chapters-out.avi", {},
         [](const Outcome& o) { EXPECT_TRUE(says(o, "2 chapters left out")) << o.run.output; }},
        {"cover art copied", "cover.mp4", "cover-out.mp4", {},
         [](const Outcome& o) {
             ASSERT_EQ(o.facts.count(AVMEDIA_TYPE_VIDEO), 2) << o.run.output;
             const StreamFacts& cover = o.facts.streams.back();
             EXPECT_TRUE(cover.disposition & AV_DISPOSITION_ATTACHED_PIC);
             EXPECT_EQ(cover.codec, "png");
             EXPECT_FALSE(o.facts.first(AVMEDIA_TYPE_VIDEO)->disposition & AV_DISPOSITION_ATTACHED_PIC);
         }},
        {"second picture copied", "two-pictures.mkv", "two-out.mkv", {},
         [](const Outcome& o) {
             ASSERT_EQ(o.facts.count(AVMEDIA_TYPE_VIDEO), 2) << o.run.output;
             EXPECT_EQ(o.facts.streams[2].width, 32);  // not relit, not resized: as it came
         }},
        {"second picture WebM cannot hold", "two-pictures.mkv", "two-out.webm", {},
         [](const Outcome& o) {
             EXPECT_EQ(o.facts.count(AVMEDIA_TYPE_VIDEO), 1);
             EXPECT_TRUE(says(o, "video stream 2 (h264) left out")) << o.run.output;
         }},
        {"timecode kept, not called dropped", "timecode.mov", "timecode-out.mov", {},
         [](const Outcome& o) {
             EXPECT_FALSE(says(o, "left out")) << o.run.output;
             ASSERT_EQ(o.facts.first(AVMEDIA_TYPE_VIDEO)->tags.count("timecode"), 1u);
             EXPECT_EQ(o.facts.first(AVMEDIA_TYPE_VIDEO)->tags.at("timecode"), "01:00:00:00");
         }},
        {"MKV keeps the picture default", "plain.mp4", "default.mkv", {},
         [](const Outcome& o) { EXPECT_TRUE(o.facts.first(AVMEDIA_TYPE_VIDEO)->disposition & AV_DISPOSITION_DEFAULT); }},
        {"WebM keeps the picture default", "plain.mp4", "default.webm", {},
         [](const Outcome& o) { EXPECT_TRUE(o.facts.first(AVMEDIA_TYPE_VIDEO)->disposition & AV_DISPOSITION_DEFAULT); }},

        // Outputs.
        {"AVI header: rate and count", "plain.mp4", "plain.avi", {},
         [](const Outcome& o) {
             const StreamFacts& v = *o.facts.first(AVMEDIA_TYPE_VIDEO);
             EXPECT_EQ(v.frameRate.num, 25);
             EXPECT_EQ(v.frameRate.den, 1);
             EXPECT_EQ(v.headerFrames, 50);
         }},
        {"AVI of a variable-rate clip", "vfr.mp4", "vfr.avi", {},
         [](const Outcome& o) {
             const StreamFacts& v = *o.facts.first(AVMEDIA_TYPE_VIDEO);
             EXPECT_EQ(v.frameRate.num, 30);
             EXPECT_EQ(v.frameRate.den, 1);
             EXPECT_NEAR(double(v.headerFrames), 59, 1);  // 1.97 s at 30 fps
             EXPECT_TRUE(says(o, "has a variable frame rate")) << o.run.output;
         }},
        {"read-only output refused, for root too", "plain.mp4", "kept.mp4", {},
         [](const Outcome& o) {
             EXPECT_EQ(o.run.exitCode, 2) << o.run.output;
             EXPECT_TRUE(says(o, "kept.mp4: cannot be replaced (it is read-only)")) << o.run.output;
             EXPECT_EQ(fs::file_size(o.output), 5u);
         },
         true,
         [](const std::string& output) {
             std::ofstream(output) << "kept\n";
             fs::permissions(output, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }},
        {"damage counted against the clip's length", "cut.mp4", "cut-out.mp4", {},
         [](const Outcome& o) {
             ASSERT_EQ(o.run.exitCode, 0) << o.run.output;
             std::smatch m;
             ASSERT_TRUE(std::regex_search(o.run.output, m, std::regex("damaged: (\\d+) frames? could not be decoded")))
                 << o.run.output;
             EXPECT_EQ(long(o.facts.first(AVMEDIA_TYPE_VIDEO)->frameTimes.size()) + std::stol(m[1]), 100) << o.run.output;
         }},
        {"progress counts the frames written", "hundred.mkv", "hundred-out.mkv", {},
         [](const Outcome& o) {
             ASSERT_EQ(o.run.exitCode, 0) << o.run.output;
             const std::string& text = o.run.output;
             const std::regex total("/(\\d+) frames");
             int lines = 0;
             for (auto it = std::sregex_iterator(text.begin(), text.end(), total); it != std::sregex_iterator(); ++it, ++lines)
                 EXPECT_EQ((*it)[1], "100") << text;
             EXPECT_GT(lines, 0) << text;
         },
         false},
    };
    // HDR on purpose: tone-mapped, the same look as on the SDR grade (rendered first).
    const std::vector<std::string> golden = {"--look", "Golden Hour"};
    rows.push_back({"SDR bars, Golden Hour", "bars-sdr.mp4", "golden-sdr.mp4", golden,
                    [](const Outcome& o) { EXPECT_FALSE(says(o, "HDR")) << o.run.output; }});
    rows.push_back({"PQ bars, Golden Hour", "bars-pq.mp4", "golden-pq.mp4", golden, toneMapped("golden-sdr.mp4")});
    rows.push_back({"HLG bars, Golden Hour", "bars-hlg.mov", "golden-hlg.mov", golden, toneMapped("golden-sdr.mp4")});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what + ": " + row.input + " -> " + row.output);
        const Outcome o = outcome(row);
        if (row.check) row.check(o);
        if (!row.before && o.run.exitCode != 0) ADD_FAILURE() << o.run.output;
    }
}

}  // namespace
