// A libavfilter graph with one input and one output, described as the
// ffmpeg program's -vf / -af text ("bwdif=mode=send_frame,scale=..."), so a
// conversion is what ffmpeg itself would do and reads as one line.
#pragma once

#include <string>

#include "common/no_copies.h"
#include "media/av_handles.h"

namespace media {

// What goes into a video graph.
struct VideoShape {
    int width = 0, height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVRational timeBase{1, 25};
    AVRational aspect{0, 1};      // sample aspect ratio; 0/1 unknown
    AVRational frameRate{0, 1};   // 0/1 unknown (variable)
};

// What goes into a sound graph.
struct SoundShape {
    int sampleRate = 0;
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout{};
    AVRational timeBase{1, 48000};
};

class FilterChain : NoCopies {
public:
    bool openVideo(const VideoShape& in, const std::string& filters, std::string& error);
    bool openSound(const SoundShape& in, const std::string& filters, std::string& error);
    // Hands the output's frames over in pieces of `samples` (an encoder's frame size).
    void setSoundFrameSize(int samples);

    // Takes a frame (null: the end of input). Negative AVERROR on failure.
    int push(AVFrame* frame);
    // The end of input at `endPts` (input time base): the end of the last
    // frame, which a constant-rate filter fills up to.
    int close(int64_t endPts);
    // A frame that came out: 0, AVERROR(EAGAIN) when it needs more input,
    // AVERROR_EOF after the last.
    int pull(AVFrame* frame);

    AVRational outputTimeBase() const;
    AVRational outputFrameRate() const;

private:
    bool build(const std::string& sourceName, const std::string& sourceArgs, const std::string& sinkName,
               const std::string& filters, std::string& error);

    FilterGraph graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
};

}  // namespace media
