// A picture sequence other than PNG (frames/%04d.jpg, .webp, .tif, .bmp
// ...): one whole file per frame, each encoded on its own by the image
// encoder its extension names and written under a temporary name, renamed
// when complete.
#pragma once

#include <string>

#include "common/no_copies.h"
#include "media/av_handles.h"
#include "media/colour_description.h"
#include "media/filter_chain.h"
#include "media/sequence_pattern.h"

namespace media {

class SequenceSink : NoCopies {
public:
    // `pattern` as the user gave it, for messages.
    bool open(const std::string& pattern, int width, int height, const ColourDescription& colour, bool alpha,
              int quality, std::string& error);
    // Frame `number`'s file from an RGBA picture.
    bool writePicture(const AVFrame* rgba, long number, std::string& error);

private:
    std::string userPattern;
    SequencePattern names;
    CodecContext encoder;
    FilterChain toEncoder;
    FramePtr converted = newFrame();
    PacketPtr packet = newPacket();
};

}  // namespace media
