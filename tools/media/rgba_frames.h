// A source's pictures as straight RGBA at a given size, each with its
// time: the decoded frames through deinterlacing (bwdif, one frame per
// frame, where the clip is interlaced), a constant rate where one is asked
// for (the fps filter), and scaling with the frame's own colour matrix and
// range. The filters are set up from the first picture: the decoder's own
// format (with alpha or not), fields and colour description.
#pragma once

#include <string>
#include <vector>

#include "media/clip_source.h"
#include "media/filter_chain.h"

namespace media {

struct ToRgbaSettings {
    std::string userPath;
    std::string rate;  // a constant rate ("30000/1001"); "" keeps each frame's time
    int width = 0, height = 0;
};

class RgbaFrames : NoCopies {
public:
    RgbaFrames(ClipSource& source, ToRgbaSettings settings) : source(source), settings(std::move(settings)) {}

    // The next picture, its pts in timeBase(); `others` gets the packets of
    // other streams met on the way. False at the end (error set when it
    // failed).
    bool next(AVFrame* rgba, std::vector<PacketPtr>& others, std::string& error);

    bool deinterlaced() const { return interlaced; }
    // Whether the decoded pictures have alpha at all: an opaque clip's RGBA
    // is premultiplied already.
    bool carriesAlpha() const { return alpha; }
    // What the RGBA pictures are (resolved): the source's description, or
    // SDR BT.709 for an HDR source, which is tone-mapped.
    const ColourDescription& colour() const { return shownAs; }
    // The source's own description, when it is HDR and was tone-mapped.
    bool toneMapped() const { return mapped; }
    const ColourDescription& sourceColour() const { return readAs; }
    AVRational timeBase() const { return chain.outputTimeBase(); }
    // A picture's duration in timeBase(): what the source says, else one
    // frame of the constant rate.
    int64_t durationOf(const AVFrame* rgba) const;

private:
    bool openChain(std::string& error);

    ClipSource& source;
    ToRgbaSettings settings;
    FilterChain chain;
    FramePtr decoded = newFrame();
    ColourDescription readAs, shownAs;
    bool mapped = false;
    bool chainOpen = false, ended = false, interlaced = false, alpha = false;
    int64_t lastPts = 0, inputEnd = AV_NOPTS_VALUE;  // in the source's time base
};

}  // namespace media
