// The media library: pictures read whole and reduced, pixels, what paths
// are, colour and filter texts, encoder options, pending files, frame
// rates, image sequences, orientation, size limits and progress text. No
// GL, no plugin.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "media/exif_fixture.h"
#include "media/colour_description.h"
#include "media/file_kinds.h"
#include "media/image.h"
#include "media/image_io.h"
#include "media/media_roles.h"
#include "media/orientation.h"
#include "media/output_formats.h"
#include "media/pending_file.h"
#include "media/picture_filters.h"
#include "media/progress.h"
#include "media/sequence_pattern.h"
#include "media/size_limits.h"
#include "media/timing.h"

using namespace media;

namespace {

// --- pictures -----------------------------------------------------------------------

// A 4x2 CMYK JPEG: left half pure cyan ink, right half no ink at all. With
// Adobe's marker (libjpeg writes it for CMYK) the inks are stored inverted,
// as Photoshop does.
std::string writeCmykJpeg(bool adobeInverted) {
    // mkstemp overwrites the six X's in place, so this has to be a writable array. The file
    // outlives the function, and the caller removes it by the returned name.
    char name[] = "/tmp/lumivex-cmyk-XXXXXX";
    const int fd = mkstemp(name);
    // The stream takes over the descriptor, so the fclose at the end closes both.
    std::FILE* file = fdopen(fd, "wb");
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 4;
    info.image_height = 2;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    // This has to follow jpeg_set_colorspace, which itself switches the Adobe marker on for CMYK;
    // set any earlier, a false here would be overwritten.
    info.write_Adobe_marker = adobeInverted ? TRUE : FALSE;
    // Top quality keeps the quantising loss small, so the pixel checks can use simple near-black
    // and near-white thresholds.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    unsigned char row[16];
    for (int x = 0; x < 4; ++x) {
        const unsigned char ink[4] = {x < 2 ? (unsigned char)255 : (unsigned char)0, 0, 0, 0};
        // A cyan pixel is 255,0,0,0 as plain ink and 0,255,255,255 when inverted; bare paper is
        // 0,0,0,0 and 255,255,255,255. The marker written above has to agree with this choice, as
        // it is the reader's sign of which form it has.
        for (int c = 0; c < 4; ++c) row[x * 4 + c] = adobeInverted ? 255 - ink[c] : ink[c];
    }
    for (int y = 0; y < 2; ++y) {
        // libjpeg takes an array of row pointers, here an array of one. Both scanlines are the
        // same row, so the picture varies from left to right and not from top to bottom.
        JSAMPROW r = row;
        jpeg_write_scanlines(&info, &r, 1);
    }
    // Finishing writes out the buffered data and the end marker through the stream, so it has to
    // come before fclose.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return name;
}

// Runs both ink conventions through readPicture and expects the same colours. A reader that
// treated the two alike would return one of them as a negative, with the cyan half and the paper
// changed.
TEST(Pictures, CmykJpegsComeOutInColour) {
    for (bool inverted : {true, false}) {
        const std::string file = writeCmykJpeg(inverted);
        Image picture;
        std::string error;
        ASSERT_TRUE(readPicture(file, picture, error)) << error;
        std::remove(file.c_str());
        ASSERT_EQ(picture.width, 4);
        // Cyan ink takes the red away; no ink is white paper.
        const uint8_t* cyan = picture.pixel(0, 0);
        const uint8_t* paper = picture.pixel(3, 1);
        // JPEG is lossy, so the colours get a margin of 40 steps from either end. Alpha is checked
        // exactly further down, since CMYK has none and the reader has to fill in 255.
        EXPECT_LT(cyan[0], 40) << inverted;
        EXPECT_GT(cyan[1], 215) << inverted;
        EXPECT_GT(cyan[2], 215) << inverted;
        EXPECT_GT(paper[0], 215) << inverted;
        EXPECT_EQ(cyan[3], 255);
    }
}

// --- pixels ----------------------------------------------------------------------

TEST(Pixels, AlphaFlipAndResize) {
    std::vector<uint8_t> px = {200, 100, 50, 255, 200, 100, 50, 128, 9, 9, 9, 0};
    // The half-transparent pixel's red goes from 200 to 200 * 128 / 255 = 100, while its alpha
    // stays 128. The opaque pixel keeps its 200.
    premultiply(px);
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[4], 100);
    EXPECT_EQ(px[7], 128);
    // The way back is not exact: 100 * 255 / 128 gives 199, not 200, as the 8-bit step lost the
    // fraction. Hence the tolerance of 1 below.
    unpremultiply(px);
    EXPECT_NEAR(px[4], 200, 1);
    EXPECT_NEAR(px[5], 100, 1);
    EXPECT_EQ(px[8], 0);  // fully transparent is black

    std::vector<uint8_t> rows = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    // One pixel wide and three rows high: the outer rows change places and the middle one stays.
    // An odd height checks that the row without a partner does no harm.
    flipRows(rows, 1, 3);
    EXPECT_EQ(rows[0], 3);
    EXPECT_EQ(rows[8], 1);

    // A single flat colour has to survive any resampling whose weights add up to one. A darkened
    // edge or a badly normalised filter shows up as a wrong value without the test knowing which
    // filter is used.
    Image flat(37, 23);
    for (size_t i = 0; i < flat.rgba.size(); i += 4) {
        flat.rgba[i] = 90;
        flat.rgba[i + 1] = 160;
        flat.rgba[i + 2] = 30;
        flat.rgba[i + 3] = 255;
    }
    // The three sizes shrink both sides, enlarge both sides, and change the height alone.
    for (auto size : {std::pair<int, int>{5, 3}, {80, 61}, {37, 7}}) {
        const Image r = resizeImage(flat, size.first, size.second);
        ASSERT_EQ(r.width, size.first);
        ASSERT_EQ(r.height, size.second);
        for (size_t i = 0; i < r.rgba.size(); i += 4) {
            EXPECT_NEAR(r.rgba[i], 90, 1);
            EXPECT_NEAR(r.rgba[i + 1], 160, 1);
            EXPECT_EQ(r.rgba[i + 3], 255);
        }
    }
    int w = 0, h = 0;
    // A side given as 0 is derived from the other by the source's shape: 300 * 400 / 600 = 200
    // here, and 100 * 600 / 400 = 150 in the next call.
    fitSize(600, 400, 300, 0, w, h);
    EXPECT_EQ(h, 200);
    fitSize(600, 400, 0, 100, w, h);
    EXPECT_EQ(w, 150);
}

// --- what paths are, colour, filters, encoders ---------------------------------------------------

TEST(MediaRoles, PathsAreDescribedOnce) {
    char folder[] = "/tmp/lumivex-roles-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The name holds a frame pattern, yet a file with exactly this name is on disk, and the table
    // expects a clip. It must therefore exist until the describeSource loop has run.
    const std::string existing = std::string(folder) + "/take%03d.mp4";
    std::FILE* f = std::fopen(existing.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct SourceCase {
        std::string path;
        SourceKind kind;
    };
    const SourceCase sources[] = {
        {"a.png", SourceKind::Picture},   {"a.WEBP", SourceKind::Picture},        {"a.gif", SourceKind::Clip},
        {"a.mp4", SourceKind::Clip},      {"f/%04d.png", SourceKind::Sequence},   {existing, SourceKind::Clip},
        {"no-ext", SourceKind::Clip},
    };
    for (const SourceCase& c : sources) EXPECT_EQ(describeSource(c.path).kind, c.kind) << c.path;
    // The file goes first, because rmdir removes only an empty folder.
    unlink(existing.c_str());
    rmdir(folder);

    struct SinkCase {
        const char* path;
        SinkKind kind;
        bool sound, even, alpha;
    };
    // Two rows are easily confused: a PNG sequence keeps alpha while a single a.png does not.
    // Among the clips, GIF is the one that takes neither sound nor an even size, and MP4 differs
    // from WebM and MOV in dropping alpha.
    const SinkCase sinks[] = {
        {"a.mp4", SinkKind::Clip, true, true, false},           {"a.webm", SinkKind::Clip, true, true, true},
        {"a.mov", SinkKind::Clip, true, true, true},            {"a.gif", SinkKind::Clip, false, false, false},
        {"f/%04d.png", SinkKind::PngSequence, false, false, true},
        {"f/%04d.webp", SinkKind::PictureSequence, false, false, true},
        {"a.png", SinkKind::Picture, false, false, false},      {"a.txt", SinkKind::Unknown, false, false, false},
    };
    for (const SinkCase& c : sinks) {
        const SinkDescription d = describeSink(c.path);
        EXPECT_EQ(d.kind, c.kind) << c.path;
        EXPECT_EQ(d.takesSound, c.sound) << c.path;
        EXPECT_EQ(d.needsEvenSize, c.even) << c.path;
        EXPECT_EQ(d.keepsAlpha, c.alpha) << c.path;
    }
    int w = 97, h = 55;
    // Odd sides are rounded down to even ones, 97x55 to 96x54, because the MP4 sink reports
    // needsEvenSize. The GIF call below has no such need and leaves 97 alone.
    fitEncoder(describeSink("lit.mp4"), w, h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 54);
    w = 97;
    fitEncoder(describeSink("lit.gif"), w, h);
    EXPECT_EQ(w, 97);
}

// Untagged pictures are read as players read them: BT.709 for HD sizes,
// BT.601 for SD; what a clip says is kept.
TEST(Colour, UntaggedIsReadAsPlayersDo) {
    const ColourDescription none;
    EXPECT_EQ(resolveColour(none, 1280, 720, AV_PIX_FMT_YUV420P).matrix, AVCOL_SPC_BT709);
    EXPECT_EQ(resolveColour(none, 1280, 720, AV_PIX_FMT_YUV420P).range, AVCOL_RANGE_MPEG);
    // The two SD sizes get different matrices: 576 lines take the 625-line system's BT470BG, 480
    // lines the 525-line system's SMPTE170M.
    EXPECT_EQ(resolveColour(none, 720, 576, AV_PIX_FMT_YUV420P).matrix, AVCOL_SPC_BT470BG);
    EXPECT_EQ(resolveColour(none, 640, 480, AV_PIX_FMT_YUV420P).matrix, AVCOL_SPC_SMPTE170M);
    // The YUVJ pixel formats mean full range by themselves, so the format decides here even though
    // the description is empty.
    EXPECT_EQ(resolveColour(none, 640, 480, AV_PIX_FMT_YUVJ420P).range, AVCOL_RANGE_JPEG);
    const ColourDescription tagged{AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, AVCOL_PRI_BT709, AVCOL_TRC_BT709};
    // At 320x240 an untagged clip would count as SD; the BT.709 tag must win over the size, and
    // the full range over what YUV420P would suggest.
    const ColourDescription kept = resolveColour(tagged, 320, 240, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(kept.matrix, AVCOL_SPC_BT709);
    EXPECT_EQ(kept.range, AVCOL_RANGE_JPEG);

    ToRgbaRequest in;
    // The colour is resolved from the source's 1920x1080, not from the reduced 960x540 set below,
    // so that scaling down does not alter how the source is read.
    in.colour = resolveColour(none, 1920, 1080, AV_PIX_FMT_YUV420P);
    in.width = 960;
    in.height = 540;
    EXPECT_EQ(toRgbaFilters(in),
              "scale=960:540:flags=area:in_color_matrix=bt709:in_range=tv:out_range=pc,format=rgba");
    in.interlaced = true;
    in.rate = "30000/1001";
    // The order of the filters matters: deinterlacing needs the original lines, so it comes before
    // scaling, which would blend the two fields. send_frame gives one picture per frame, so the
    // rate is not doubled before fps sets it. Finding the text at position 0 makes this a prefix
    // check.
    EXPECT_EQ(toRgbaFilters(in).rfind("bwdif=mode=send_frame:parity=auto:deint=all,fps=30000/1001,scale=", 0), 0u);
    EXPECT_EQ(fromRgbaFilters(in.colour, AV_PIX_FMT_YUV420P),
              "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p");
    // RGBA output has no YUV matrix or limited range to convert to, so only the pixel format is
    // left.
    EXPECT_EQ(fromRgbaFilters(in.colour, AV_PIX_FMT_RGBA), "format=rgba");
}

// --quality lands on each encoder's scale, the default where H.264's is.
TEST(OutputFormats, QualityOnEachEncodersScale) {
    // A missing option comes back as an empty string, so the comparison below fails with a
    // readable message.
    auto option = [](const EncoderOptions& options, const std::string& name) {
        for (const auto& o : options)
            if (o.first == name) return o.second;
        return std::string();
    };
    struct Quality {
        int quality;
        const char *x264, *vp9, *mpeg4;
    };
    // crf falls as quality rises, so 100 lands at the low end and 1 at the top, 51 for x264 and 63
    // for VP9. The mpeg4 numbers are quantisers times FFmpeg's lambda factor of 118: 1, 3 and 31
    // become 118, 354 and 3658.
    for (const Quality& q : {Quality{100, "0", "4", "118"}, Quality{kDefaultQuality, "23", "31", "354"},
                             Quality{1, "51", "63", "3658"}}) {
        EXPECT_EQ(option(videoQualityOptions("libx264", q.quality), "crf"), q.x264) << q.quality;
        EXPECT_EQ(option(videoQualityOptions("libvpx-vp9", q.quality), "crf"), q.vp9) << q.quality;
        EXPECT_EQ(option(videoQualityOptions("mpeg4", q.quality), "global_quality"), q.mpeg4) << q.quality;
    }
    EXPECT_EQ(option(videoQualityOptions("libwebp", kDefaultQuality), "quality"), "85");
    // PNG is lossless, so a quality has nothing to act on and no option is passed.
    EXPECT_TRUE(videoQualityOptions("png", 10).empty());
}

TEST(PendingFiles, TemporaryNamesAndWriteFailures) {
    struct Case {
        const char* output;
        const char* name;
        long pid;  // 0: not one of its temporary files
    };
    const Case cases[] = {
        {"lit.mp4", ".lit-4242-a1B2c3.mp4", 4242}, {"lit.mp4", ".lit-4242-a1B2c3.mov", 0},
        {"lit.mp4", ".lit-x42-a1B2c3.mp4", 0},     {"lit.mp4", ".lit-4242-a1B2.mp4", 0},
        {"lit.mp4", ".lit2-4242-a1B2c3.mp4", 0},   {"lit.mp4", "lit-4242-a1B2c3.mp4", 0},
        {"a-b.png", ".a-b-7-zzzzzz.png", 7},       {"noext", ".noext-12-QQQQQQ", 12},
    };
    // A temporary name is a dot, the output's stem, the process id, six characters and the
    // output's own extension, joined by hyphens. The refused names each break one of these parts.
    // As the stem "a-b" has a hyphen itself, the name cannot simply be split at the first one.
    for (const Case& c : cases) {
        long pid = 0;
        EXPECT_EQ(isTemporaryOf(c.output, c.name, pid), c.pid != 0) << c.output << " " << c.name;
        // The id is checked for matching names alone; for the others the table holds 0 as a mark
        // of refusal.
        if (c.pid) {
            EXPECT_EQ(pid, c.pid) << c.name;
        }
    }
    // A legal 255-byte output name still gets a temporary name within the
    // limit, one that is known as its temporary.
    const std::string longName = std::string(251, 'n') + ".mp4";
    // The stem's 251 characters and ".mp4" already fill the 255 bytes, so the dot, process id and
    // random part fit only if the stem is shortened. isTemporaryOf has to allow for the same
    // shortening, or such a file would not be recognised.
    PendingFile pending;
    std::string error;
    const std::string output = "/tmp/" + longName;
    ASSERT_TRUE(pending.create(output, error)) << error;
    const std::string made = pending.path().substr(pending.path().find_last_of('/') + 1);
    EXPECT_LE(made.size(), 255u);
    long pid = 0;
    EXPECT_TRUE(isTemporaryOf(longName, made, pid)) << made;
    EXPECT_EQ(pid, long(getpid()));
    ASSERT_EQ(write(pending.descriptor(), "x", 1), 1);
    // After commit the data must be found under the output name, which the access call confirms.
    ASSERT_TRUE(pending.commit(error)) << error;
    EXPECT_EQ(access(output.c_str(), F_OK), 0);
    unlink(output.c_str());
    EXPECT_EQ(writeFailure("out/0003.png", ENOSPC), "out/0003.png: no space left on device");
    EXPECT_EQ(writeFailure("a.mp4", EFBIG), "a.mp4: file size limit reached");
}

// --- frame rates -------------------------------------------------------------------

TEST(FrameRates, TypedRatesAreExactForFfmpeg) {
    struct Case {
        const char* typed;
        const char* rate;  // nullptr: refused
        const char* label;
    };
    const Case cases[] = {
        {"25", "25", "25 fps"},
        {"29.97", "30000/1001", "29.97 fps (30000/1001)"},
        {"23.976", "24000/1001", "23.98 fps (24000/1001)"},
        {"59.94", "60000/1001", "59.94 fps (60000/1001)"},
        {"30000/1001", "30000/1001", "29.97 fps (30000/1001)"},
        {"12.5", "12.5", "12.5 fps"},
        {"29.9", "29.9", "29.9 fps"},  // not the NTSC rate: kept as typed
        {"50/2", "50/2", "25 fps (50/2)"},
        {"0", nullptr, ""},
        {"-25", nullptr, ""},
        {" 25", nullptr, ""},
        {"30/0", nullptr, ""},
        {"30000/1001.5", nullptr, ""},
        {"nan", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        double fps = 0;
        std::string rate;
        const bool ok = parseFrameRate(c.typed, fps, rate);
        EXPECT_EQ(ok, c.rate != nullptr) << c.typed;
        // For a refused text neither fps nor rate is looked at. The second condition keeps a
        // wrongly accepted one from comparing against a null pointer.
        if (!ok || !c.rate) continue;
        EXPECT_EQ(rate, c.rate) << c.typed;
        // The number and the text must describe the same rate. For "29.97" fps therefore has to be
        // 30000/1001 = 29.97003; the typed 29.97 differs by about 0.00003, far more than the
        // tolerance.
        EXPECT_NEAR(parseRate(rate), fps, 1e-9) << c.typed;
        EXPECT_EQ(rateLabel(rate), c.label) << c.typed;
    }
    // A denominator of 1 is left out of the label, while 50/2 above keeps its fraction.
    EXPECT_EQ(rateLabel("10/1"), "10 fps");  // as ffprobe answers
}

// --- image sequences -----------------------------------------------------------------

TEST(SequencePatterns, NameExactlyTheirFrames) {
    struct Case {
        const char* pattern;
        const char* name;
        long number;  // -1: not one of its frames
    };
    const Case cases[] = {
        {"f/%04d.png", "0007.png", 7},
        {"f/%04d.png", "12345.png", 12345},
        {"f/%04d.png", "7.png", -1},
        {"f/%04d.png", "00007.png", -1},  // five digits: another pattern's frame 7
        {"f/%04d.png", "0007.jpg", -1},
        {"%d.png", "7.png", 7},
        {"%d.png", "07.png", -1},
        {"%d.png", ".png", -1},
        {"shot_%3d.jpg", "shot_012.jpg", 12},  // ffmpeg pads %3d with zeros too
        {"100%%_%02d.png", "100%_03.png", 3},
        {"a%da.png", "a12a.png", 12},
        {"a%da.png", "a1xa.png", -1},
    };
    // A name belongs to a pattern exactly when formatting its number gives the name back. %04d
    // pads to at least four digits, so 12345 matches but 00007 does not, and plain %d would write
    // 7 rather than 07. The sequenceName check below is that round trip.
    for (const Case& c : cases) {
        SequencePattern p;
        std::string error;
        ASSERT_TRUE(parseSequencePattern(c.pattern, p, error)) << c.pattern << ": " << error;
        long n = -1;
        const bool match = matchesSequence(p, c.name, n);
        EXPECT_EQ(match, c.number >= 0) << c.pattern << " " << c.name;
        if (match) {
            EXPECT_EQ(n, c.number) << c.pattern << " " << c.name;
            EXPECT_EQ(sequenceName(p, n), c.name) << c.pattern;
        }
    }
    SequencePattern p;
    std::string error;
    ASSERT_TRUE(parseSequencePattern("/frames/%04d.png", p, error));
    EXPECT_EQ(p.folder, "/frames");
    // For a file in the root the folder must stay "/"; cutting the path before its last slash
    // would leave an empty string.
    ASSERT_TRUE(parseSequencePattern("/%d.png", p, error));
    EXPECT_EQ(p.folder, "/");
    const std::pair<const char*, const char*> bad[] = {
        {"run%02d/%04d.png", "must be in the file name"},
        {"%d_%d.png", "one %d"},
        {"%x%d.png", "one %d"},
        {"plain.png", "no %d"},
    };
    // The error has to name the actual problem: a number in the folder part, more than one
    // placeholder or an unknown one, or none at all.
    for (const auto& b : bad) {
        EXPECT_FALSE(parseSequencePattern(b.first, p, error)) << b.first;
        EXPECT_NE(error.find(b.second), std::string::npos) << b.first << " -> " << error;
    }
}

// --- orientation -----------------------------------------------------------------------

TEST(Orientation, ExifTagReadInBothByteOrders) {
    using testing_exif::exifPayload;
    for (bool big : {false, true})
        for (int o = 1; o <= 8; ++o) {
            // o % 3 puts none, one or two other entries before the orientation, so the parser has
            // to walk the directory instead of trusting the first entry.
            const auto payload = exifPayload(o, big, o % 3);
            EXPECT_EQ(exifOrientation(payload.data(), payload.size()), o) << o << (big ? " MM" : " II");
        }
    // Anything unreadable counts as "as stored".
    std::vector<uint8_t> payload = exifPayload(6, false);
    // The payload is 32 bytes: 6 of Exif prefix, 8 of header, 2 of entry count, 12 of entry and 4
    // of next offset. Ten fewer leaves 22, which ends inside the entry that runs from byte 16 to
    // 27, before its value at 24.
    EXPECT_EQ(exifOrientation(payload.data(), payload.size() - 10), 1);  // cut inside the entry
    // Five bytes are fewer than the six of the Exif prefix, so even that comparison must check the
    // length first.
    EXPECT_EQ(exifOrientation(payload.data(), 5), 1);
    payload[6] = 'X';  // no byte order
    EXPECT_EQ(exifOrientation(payload.data(), payload.size()), 1);
    payload = exifPayload(9, true);  // out of range
    EXPECT_EQ(exifOrientation(payload.data(), payload.size()), 1);
    payload = exifPayload(6, true);
    payload[0] = 'J';  // another APP1 (XMP)
    EXPECT_EQ(exifOrientation(payload.data(), payload.size()), 1);
    // A fresh payload keeps the damage done above from hiding this case. It is little-endian so
    // that byte 10 is the offset's low byte: 8 becomes 255, past the 26 bytes of TIFF data.
    payload = exifPayload(6, false);
    payload[10] = 0xFF;  // IFD offset far outside
    EXPECT_EQ(exifOrientation(payload.data(), payload.size()), 1);
    EXPECT_EQ(exifOrientation(nullptr, 0), 1);
}

TEST(Orientation, PicturesTurnAsShown) {
    // Stored:  a b c     Each case: the picture as shown, row by row.
    //          d e f
    Image stored(3, 2);
    const char letters[] = "abcdef";
    // The letter sits in the red channel, so a pixel can be followed by its value: index 4 is 'e',
    // stored at column 1, row 1.
    for (int i = 0; i < 6; ++i) stored.pixel(i % 3, i / 3)[0] = uint8_t(letters[i]);
    const std::pair<int, const char*> cases[] = {
        {1, "abc/def"}, {2, "cba/fed"}, {3, "fed/cba"}, {4, "def/abc"},
        {5, "ad/be/cf"}, {6, "da/eb/fc"}, {7, "fc/eb/da"}, {8, "cf/be/ad"},
    };
    for (const auto& c : cases) {
        // For orientation 6 the picture turns clockwise: the left column read upwards, d then a,
        // becomes the first row, giving "da/eb/fc".
        const Image shown = orientImage(stored, c.first);
        std::string rows;
        for (int y = 0; y < shown.height; ++y) {
            if (y) rows += '/';
            for (int x = 0; x < shown.width; ++x) rows += char(shown.pixel(x, y)[0]);
        }
        EXPECT_EQ(rows, c.second) << "orientation " << c.first;
        // Orientations 5 to 8 turn the 3x2 picture into 2x3, so a shown width of 2 is exactly the
        // case where the sides are swapped.
        EXPECT_EQ(swapsSides(c.first), shown.width == 2) << c.first;
    }
}

// --- sizes -----------------------------------------------------------------------------

TEST(SizeLimits, RefusedFromTheProbedSizesAlone) {
    struct Case {
        int sourceW, sourceH, requestW, requestH;
        int w, h;  // 0: refused
    };
    const Case cases[] = {
        {600, 400, 0, 0, 600, 400},
        {600, 400, 96, 0, 96, 64},
        {600, 400, 0, 100, 150, 100},
        {600, 400, 50, 50, 50, 50},
        {1, 1000, 2000, 0, 0, 0},    // would be 2000x2000000
        {600, 400, 0, 16384, 0, 0},  // would be 24576x16384
        {16384, 2, 0, 0, 16384, 2},
        {16384, 16384, 0, 0, 16384, 16384},
        {1000, 1, 0, 1, 1000, 1},
        {1000, 1, 1, 0, 1, 1},  // never below one pixel
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        std::string error;
        // A request of 0 by 0 keeps the source size, one side derives the other, and both are
        // taken as given even if the shape changes. The limit applies to the result and includes
        // 16384 itself.
        const bool ok = fitOutputSize(c.sourceW, c.sourceH, c.requestW, c.requestH, w, h, error);
        const std::string what = std::to_string(c.sourceW) + "x" + std::to_string(c.sourceH) + " to " +
                                 std::to_string(c.requestW) + "x" + std::to_string(c.requestH);
        EXPECT_EQ(ok, c.w > 0) << what;
        if (ok) {
            EXPECT_EQ(w, c.w) << what;
            EXPECT_EQ(h, c.h) << what;
        } else {
            EXPECT_NE(error.find("over the limit of 16384 pixels a side"), std::string::npos) << what << ": " << error;
        }
    }
    std::string error;
    // Both outputs here keep within the side limit, so it is the source that decides. 60000x30000
    // is 1.8 billion pixels, or 7.2 GB at four bytes each, and is refused for memory.
    EXPECT_TRUE(checkPictureWork(6000, 4000, 16384, 10923, error)) << error;
    EXPECT_FALSE(checkPictureWork(60000, 30000, 16384, 8192, error));
    EXPECT_NE(error.find("GB of memory"), std::string::npos) << error;
    // A composed picture may be wider than the limit for a single one: 32768 passes. The next
    // size, 98304x65536, is 6,442,450,944 pixels, a count that does not fit in 32 bits.
    EXPECT_TRUE(checkComposedSize(16384 * 2, 8192, error));
    EXPECT_FALSE(checkComposedSize(6 * 16384, 4 * 16384, error));
}

// --- progress ------------------------------------------------------------------------------

TEST(Progress, LinesSayPercentCountRateAndTimeLeft) {
    const ProgressUnit frames{"frame", "fps"};
    struct Case {
        long done, total;
        double rate;
        const char* text;
    };
    const Case cases[] = {
        {21, 50, 12.54, "42.0 %  21/50 frames  12.5 fps  2.3 s left"},
        {1, 90, 0.0, "1.1 %  1/90 frames"},
        {1, 1, 25.0, "100.0 %  1/1 frame  25.0 fps  0.0 s left"},
        {91, 90, 30.0, "100.0 %  91/91 frames  30.0 fps  0.0 s left"},  // the container said one less
        {5, 0, 2.0, "5 frames  2.0 fps"},
        {1, 0, 0.0, "1 frame"},
        {600, 9000, 24.0, "6.7 %  600/9000 frames  24.0 fps  350.0 s left"},
    };
    // In the first case 29 frames are left at 12.54 a second, which makes 2.3 s. A rate of 0 drops
    // both rate and time, and a total of 0 drops the percentage and time. The unit follows the
    // total when there is one: "1/90 frames" but "1/1 frame".
    for (const Case& c : cases) EXPECT_EQ(progressText(c.done, c.total, c.rate, frames), c.text);
    EXPECT_EQ(countText(1, "frame"), "1 frame");
    EXPECT_EQ(countText(0, "frame"), "0 frames");

    // A log gets one line for each tenth passed, none at the end (the
    // closing line says it), and with no total one every 100.
    for (long total : {3L, 10L, 50L, 90L, 1000L, 0L}) {
        std::vector<long> at;
        // Steps one frame at a time, as a render would. Without a total it stops at 450, enough to
        // see four lines and no fifth.
        for (long done = 1; done <= (total > 0 ? total : 450); ++done)
            if (reachesMilestone(done - 1, done, total)) at.push_back(done);
        if (total == 0) {
            EXPECT_EQ(at, (std::vector<long>{100, 200, 300, 400}));
            continue;
        }
        // From 10 frames up, the tenths from 10 % to 90 % each give a line. With fewer, one step
        // can pass several tenths but still gives one line, so 3 frames make 2 lines: after the
        // first and the second.
        const size_t tenths = total >= 10 ? 9 : size_t(total - 1);
        EXPECT_EQ(at.size(), tenths) << total;
        for (long done : at) EXPECT_LT(done, total) << total;
    }
    EXPECT_TRUE(reachesMilestone(0, 50, 100));  // a jump over several tenths: one line
}

TEST(ReducedPictures, BlocksAreAveragedByAlphaAsTheRowsCome) {
    // Blocks of 2 x 2, alpha-weighted: a transparent pixel lends no colour.
    RowReducer reducer;
    reducer.reset(5, 4, 2);  // the fifth column is left out
    const uint8_t rows[4][20] = {
        {200, 0, 0, 255, 100, 0, 0, 255, 0, 0, 200, 255, 0, 0, 100, 255, 9, 9, 9, 255},
        {0, 0, 0, 0, 150, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 255},
        {0, 50, 0, 255, 0, 50, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 255},
        {0, 50, 0, 255, 0, 50, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 255},
    };
    // Rows go in from top to bottom, and two of them complete one output row, so the whole source
    // is never needed at once.
    for (const auto& row : rows) reducer.addRow(row);
    const Image& out = reducer.result();
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 2);
    EXPECT_EQ(out.pixel(0, 0)[0], 150);  // (200 + 100 + 150) / 3 opaque pixels
    EXPECT_EQ(out.pixel(0, 0)[3], 191);  // three of four opaque
    // All four pixels are opaque here, so the black ones count: (200 + 100 + 0 + 0) / 4 = 75. In
    // the first block the transparent pixel was left out of the divisor.
    EXPECT_EQ(out.pixel(1, 0)[2], 75);
    EXPECT_EQ(out.pixel(0, 1)[1], 50);
    // A block with no opaque pixel has a total alpha of 0, so there is no weight to divide the
    // colour by.
    EXPECT_EQ(out.pixel(1, 1)[3], 0);

    // 12000 / 1920 is 6.25, rounded down to 6. That leaves 2000 pixels, still no fewer than the
    // 1920 wanted; 7 would fall short.
    EXPECT_EQ(reductionFactor(12000, 12000, 1920, 1920), 6);
    EXPECT_EQ(reductionFactor(800, 600, 800, 600), 1);

    // A PNG read reduced matches the whole picture shrunk.
    char pattern[] = "/tmp/lumivex-reduce-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/wide.png";
    Image source(96, 64);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            uint8_t* p = source.pixel(x, y);
            // The largest values are 95 * 2 = 190 here and 63 * 3 = 189 in green, so neither ramp
            // wraps in a byte and block means stay simple to predict.
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y * 3);
            p[2] = 90;
            p[3] = 255;
        }
    std::string error;
    ASSERT_TRUE(writePng(file, source, error)) << error;
    Image reduced;
    ASSERT_TRUE(readReducedPicture(file, 4, reduced, error)) << error;
    ASSERT_EQ(reduced.width, 24);
    ASSERT_EQ(reduced.height, 16);
    // Each output pixel is its 4 x 4 block's mean: x * 2 over x = 4i .. 4i+3.
    EXPECT_EQ(reduced.pixel(5, 0)[0], 43);
    // Rows 28 to 31 average 29.5, times 3 is 88.5, so this also pins down that halves round up.
    EXPECT_EQ(reduced.pixel(0, 7)[1], 89);
    EXPECT_EQ(reduced.pixel(3, 3)[2], 90);
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}

// A 16-bit PNG written with libpng's low-level API: a gradient with an
// alpha ramp, optionally interlaced and tagged as linear light (gAMA 1.0).
std::string write16BitPng(const std::string& folder, const char* name, int width, int height, bool interlaced,
                          bool linear) {
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 16, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The gamma has to be set before png_write_info, which writes the chunks that go ahead of the
    // pixels.
    if (linear) png_set_gAMA(png, info, 1.0);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width) * 8);
    // Gives 7 for an Adam7 picture and 1 otherwise. libpng wants the full set of rows on each pass
    // and picks out the pixels that belong to it, so the loop below sends the whole picture that
    // many times.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // At x = 32 of 64 red is 32767 and alpha 50535. Alpha falls no lower than 36004 at
                // x = 63, so every pixel keeps some weight in the average while neighbours still
                // weigh differently.
                const unsigned v[4] = {unsigned(x * 65535 / width), unsigned(y * 65535 / height), 40000u,
                                       unsigned(65535 - x * 30000 / width)};
                for (int c = 0; c < 4; ++c) {
                    // PNG stores 16-bit samples high byte first: 40000 is 0x9C40, written as 0x9C
                    // and then 0x40.
                    row[size_t(x) * 8 + size_t(c) * 2] = png_byte(v[c] >> 8);
                    row[size_t(x) * 8 + size_t(c) * 2 + 1] = png_byte(v[c] & 0xff);
                }
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
}

// The reference for the comparison below: a picture already read whole goes through the same
// RowReducer row by row. It is returned by value, as the reducer that holds the result ends with
// the function.
Image reducedWhole(const Image& whole, int factor) {
    RowReducer reducer;
    reducer.reset(whole.width, whole.height, factor);
    for (int y = 0; y < whole.height; ++y) reducer.addRow(whole.pixel(0, y));
    return reducer.result();
}

// The live window reads large pictures reduced, the renderer reads them
// whole: both must see the same picture, whatever its depth, gamma or
// layout, and a JPEG turned as its Exif tag says.
TEST(ReducedPictures, ShowWhatTheWholePictureShows) {
    char folder[] = "/tmp/lumivex-media-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    struct Case {
        std::string path;
        const char* what;
    };
    // The files are written while this table is built, so the folder must exist by now.
    const Case cases[] = {
        {write16BitPng(folder, "deep.png", 64, 48, false, false), "16-bit"},
        {write16BitPng(folder, "gamma.png", 64, 48, false, true), "16-bit, linear light"},
        {write16BitPng(folder, "interlaced.png", 64, 48, true, true), "interlaced, linear light"},
    };
    for (const Case& c : cases) {
        Image whole, reduced;
        std::string error;
        ASSERT_TRUE(readPicture(c.path, whole, error)) << c.what << ": " << error;
        ASSERT_TRUE(readReducedPicture(c.path, 4, reduced, error)) << c.what << ": " << error;
        const Image expected = reducedWhole(whole, 4);
        ASSERT_EQ(reduced.width, 16) << c.what;
        ASSERT_EQ(reduced.height, 12) << c.what;
        // The bytes must be equal, with no tolerance. Averaging before the gamma or 16-bit
        // conversion instead of after it would shift some values, and so would feeding interlaced
        // rows before their last pass is in.
        EXPECT_EQ(reduced.rgba, expected.rgba) << c.what;
    }

    // CMYK through the decoder's own scaling: still in colour (cyan on the
    // left, white on the right), not raw inks.
    const std::string cmyk = writeCmykJpeg(true);
    Image small;
    std::string error;
    // A factor of 2 makes the 4x2 picture two pixels wide. The colour boundary falls between the
    // blocks, so one is all cyan and the other all paper, and the thresholds for the unreduced
    // picture still hold.
    ASSERT_TRUE(readReducedPicture(cmyk, 2, small, error)) << error;
    ASSERT_EQ(small.width, 2);
    EXPECT_LT(small.pixel(0, 0)[0], 40);
    EXPECT_GT(small.pixel(0, 0)[2], 215);
    EXPECT_GT(small.pixel(1, 0)[0], 215);
    std::remove(cmyk.c_str());
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

}  // namespace
