// What becomes of each of a clip's streams besides the picture that is
// relit, decided from the stream and the output format alone: copied as it
// is, sound encoded, text subtitles converted to the container's own text
// format, a timecode carried as the picture's tag, or left out with a note
// that names the stream by its number, kind and codec. Nothing is dropped
// without a word.
#pragma once

#include <string>

#include "media/output_formats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace media {

enum class StreamWay {
    Copy,          // packets as they are
    EncodeSound,   // decoded, resampled, encoded with the format's sound encoder
    ConvertText,   // text subtitles re-encoded as the format's text subtitles
    AsTag,         // a timecode track: the picture's "timecode" tag makes it again
    Leave,         // left out, with a note
    LeaveQuietly,  // left out because the user asked (--no-audio)
};

struct StreamChoice {
    StreamWay way = StreamWay::Leave;
    std::string why;  // for Leave: what the note says after the stream's name
};

struct StreamAsked {
    bool sound = true;  // false: --no-audio
};

// "audio stream 1 (pcm_s16le)", "video stream 2 (mjpeg, cover art)".
std::string streamName(int index, const AVStream* stream);

// Whether `muxer` holds packets of `codec` as they are, including the
// codecs libavformat lists but refuses when the header is written.
bool takesAsItIs(const AVOutputFormat* muxer, AVCodecID codec);

bool isTimecodeTrack(const AVStream* stream);
bool isTextSubtitle(AVCodecID codec);

StreamChoice chooseStreamWay(const AVStream* stream, const OutputFormat& format, const AVOutputFormat* muxer,
                             const StreamAsked& asked);

}  // namespace media
