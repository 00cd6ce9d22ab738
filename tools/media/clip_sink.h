// A clip written through libavcodec/libavformat: the picture's encoder and
// the muxer, plus the source's other streams. Pictures come in as RGBA with
// their times (upright: a rotation is applied as they are read) and leave
// in the encoder's format with the colour description and aspect the
// source had. The other streams go as stream_choices.h decides: copied,
// sound re-encoded with its channel layout (folded, with a note, where the
// encoder cannot hold it), text subtitles converted; the rest is left out
// with a note. Chapters go along where the container holds them.
//
// Every stream keeps its start relative to the others: where the container
// holds each stream's own start, the earliest stream starts the file and a
// picture that starts after its sound starts later in the file too. In AVI
// every stream starts with the file: sound before the first picture is cut
// there (a note says how much) and sound that starts later is padded with
// silence. Nothing of the source outlasts the picture: packets that start
// after the last picture's end are left out.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/no_copies.h"
#include "media/av_handles.h"
#include "media/clip_source.h"
#include "media/colour_description.h"
#include "media/descriptor_output.h"
#include "media/filter_chain.h"
#include "media/output_formats.h"

namespace media {

struct SinkVideo {
    int width = 0, height = 0;
    AVRational timeBase{1, 25};   // of the pictures handed in
    AVRational frameRate{0, 1};   // 0/1: variable
    AVRational aspect{0, 1};
    ColourDescription colour;     // resolved (resolveColour)
    bool alpha = false;           // the pictures carry alpha worth keeping
};

struct SinkRequest {
    std::string userPath;                  // for messages
    const OutputFormat* format = nullptr;
    int fd = -1;                           // where the file goes (not closed here)
    bool seekable = true;
    SinkVideo video;
    int quality = kDefaultQuality;
    const ClipSource* streamsFrom = nullptr;  // its other streams and its metadata go along
    bool sound = true;                        // false: the source's sound stays out
    int64_t pictureStart = 0;                 // the first picture's source time (AV_TIME_BASE units)
    EncoderOptions muxerOptions;              // e.g. fragmented MP4's movflags
    int keyframeEvery = 0;                    // frames between keyframes; 0 the encoder's choice
    bool flushEachPacket = false;             // on disk as it comes (a recording that must survive a crash)
};

class ClipSink : NoCopies {
public:
    ClipSink();
    ~ClipSink();

    bool open(const SinkRequest& request, std::string& error);
    // What the user should know: streams dropped, sound folded.
    const std::vector<std::string>& notes() const { return noteLines; }

    // An RGBA picture whose pts is in the video time base.
    bool writePicture(const AVFrame* rgba, std::string& error);
    // A packet of the source's other streams, in the source's time.
    bool writeOther(PacketPtr packet, std::string& error);
    // Flushes everything, the last picture lasting until `endPts` (video
    // time base), and writes the trailer.
    bool finish(int64_t endPts, std::string& error);
    long pictures() const { return written; }

private:
    struct Passage;
    bool openVideo(std::string& error);
    bool addOtherStreams(std::string& error);
    bool addSoundEncoder(Passage& passage, const AVStream* stream, AVStream* out, const std::string& name,
                         std::string& error);
    bool openDecoder(Passage& passage, const AVCodec* codec, const AVStream* stream, const char* what,
                     std::string& error);
    bool addTextConverter(Passage& passage, const AVStream* stream, AVStream* out, std::string& error);
    void chooseOrigin();
    void copyChapters();
    bool sendSubtitle(Passage& passage, AVPacket* packet, std::string& error);
    void startWithTheFile(AVPacket& packet, const AVStream* out) const;
    bool encodeVideo(AVFrame* frame, std::string& error);
    bool sendOther(AVPacket* packet, std::string& error);
    bool releaseOthers(double until, bool dropLater, std::string& error);
    bool mux(AVPacket* packet, std::string& error);

    SinkRequest request;
    OutputContext output;
    DescriptorOutput io;
    CodecContext encoder;
    AVStream* videoOut = nullptr;
    FilterChain toEncoder;
    FramePtr held, converted;
    PacketPtr packet;
    std::map<int64_t, int64_t> durations;  // encoder pts -> duration, for the packets
    std::vector<std::unique_ptr<Passage>> passages;  // by source stream index (null: dropped)
    std::deque<PacketPtr> waiting;                   // other packets ahead of the pictures
    int64_t origin = 0;                              // the source time (AV_TIME_BASE) that becomes 0
    int64_t pictureShift = 0;                        // where the first picture starts, in the video time base
    double pictureTime = -1e300;                     // seconds, output time
    std::vector<std::string> noteLines;
    long written = 0;
    bool headerWritten = false;
};

}  // namespace media
