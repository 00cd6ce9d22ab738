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
#include <string>
#include <vector>

#include "media/ffmpeg_picture.h"
#include "media/image.h"
#include "media/image_io.h"
#include "support/clip_facts.h"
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
// with its six channels, a subtitle stream MP4 cannot take is left out with
// a note; Matroska takes both as they are.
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
    EXPECT_EQ(facts.count(AVMEDIA_TYPE_SUBTITLE), 0);
    EXPECT_NE(said.find("subtitle stream 2 (ass) left out"), std::string::npos) << said;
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

}  // namespace
