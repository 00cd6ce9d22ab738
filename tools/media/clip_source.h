// A clip, image sequence or camera read through libavformat/libavcodec:
// the demuxer and the picture's decoder. Each decoded picture keeps its
// time in the stream's time base, its colour description, aspect, field
// flags and side data. Packets of the other streams (sound, subtitles,
// data) are handed out as they are met, for a sink to copy or re-encode.
//
// Decoders that carry alpha are chosen by name: FFmpeg's own VP8/VP9
// decoders drop a WebM's alpha plane, the libvpx ones keep it.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "common/no_copies.h"
#include "media/av_handles.h"
#include "media/colour_description.h"

namespace media {

// An input read through a named libavformat format with its own options
// (a camera: "v4l2" with video_size=640x480); empty for files, which the
// library recognises itself. The input is then the format's own name for
// its source (a device, a display), handed over as written.
struct InputFormat {
    std::string format;
    std::vector<std::pair<std::string, std::string>> options;
};

struct SourceRequest {
    std::string userPath;  // for messages
    std::string url;       // what libavformat opens: a file, a pattern, a device
    std::string format;    // a named demuxer ("image2", "v4l2"); "" finds it
    std::vector<std::pair<std::string, std::string>> options;  // the demuxer's options
    const std::atomic<bool>* stop = nullptr;  // set: a blocking read gives up (a camera's, when closing)
};

struct VideoFacts {
    int width = 0, height = 0;  // stored size
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVRational timeBase{1, 25};
    AVRational frameRate{0, 1};    // the stream's average or base rate; 0/1 unknown
    AVRational baseRate{0, 1};     // the lowest rate all its frame times fit (libavformat's guess); 0/1 unknown
    AVRational aspect{0, 1};       // sample aspect ratio; 0/1 unknown (square)
    ColourDescription colour;      // as tagged
    bool interlaced = false;
    bool alpha = false;            // its decoder gives alpha
    int rotation = 0;              // degrees a player turns it clockwise: 0, 90, 180 or 270
    int shownWidth() const { return rotation % 180 ? height : width; }
    int shownHeight() const { return rotation % 180 ? width : height; }
    int64_t startTime = AV_NOPTS_VALUE;  // in timeBase
    double duration = 0.0;               // seconds; 0 unknown
    long frames = 0;                     // the container's count; 0 unknown
};

class ClipSource : NoCopies {
public:
    bool open(const SourceRequest& request, std::string& error);

    const VideoFacts& video() const { return facts; }
    AVFormatContext* container() const { return input.get(); }
    int videoStream() const { return videoIndex; }
    const std::string& decoderName() const { return decoderUsed; }
    const std::string& path() const { return userPath; }

    enum class Read { Picture, End, Failed };
    // The next picture into `frame`; packets of other streams met meanwhile
    // are appended to `others`. A packet the decoder refuses in the middle
    // of a clip is counted (lostFrames) and reading goes on.
    Read next(AVFrame* frame, std::vector<PacketPtr>& others, std::string& error);

    // Pictures that could not be decoded, once the clip is read to its end:
    // packets the decoder refused or that gave no picture, and, where the
    // clip shows damage (a refused packet, a read that failed), the frames
    // its own count or length promised that never came.
    long lostFrames() const;

private:
    InputContext input;
    CodecContext decoder;
    PacketPtr packet = newPacket();
    VideoFacts facts;
    std::string userPath, decoderUsed;
    int videoIndex = -1;
    long packetsSent = 0, picturesOut = 0, refused = 0;
    bool draining = false, ended = false, readFailed = false;
};

}  // namespace media
