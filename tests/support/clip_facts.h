// What a written clip holds, read back through libavformat for the tests:
// its streams with their codecs, tags, times (every video frame's, each
// stream's start and end), size, aspect, colour tags, field order and
// alpha, and the container's tags.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "media/image.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace programtest {

struct StreamFacts {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    std::string codec;
    std::map<std::string, std::string> tags;
    double start = 0.0, end = 0.0;    // seconds: the first packet's time, the last one's end
    std::vector<double> frameTimes;   // video: every frame's time, in order
    int width = 0, height = 0;
    AVRational aspect{0, 1};
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
    std::string pixelFormat;
    int channels = 0;
    int rotation = 0;
    int disposition = 0;              // AV_DISPOSITION_DEFAULT, _ATTACHED_PIC ...
    AVRational frameRate{0, 1};       // the stream's average rate as its header says
    long headerFrames = 0;            // the frame count its header gives; 0 none
    int bitsPerSample = 0;            // video: of its pixel format's first component
};

struct ClipFacts {
    bool read = false;
    std::string error;
    std::map<std::string, std::string> tags;
    std::vector<StreamFacts> streams;
    std::vector<std::string> chapters;  // their titles, in order

    // The first stream of `type`, or null.
    const StreamFacts* first(AVMediaType type) const;
    int count(AVMediaType type) const;
};

ClipFacts readClipFacts(const std::string& path);

// The first picture as RGBA, read as players read it (its own colour
// tags, BT.709 for untagged HD), with alpha when its decoder gives it.
bool firstPicture(const std::string& path, media::Image& picture, std::string& error);

}  // namespace programtest
