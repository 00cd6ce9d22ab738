// The window's input: a picture read once (on a thread, reduced while
// decoded when large: media/image_io.h), or frames decoded through FFmpeg's
// libraries (media/clip_source.h): a clip or an image sequence played in a
// loop at its own pace, a camera or any other source libavdevice reads
// live. A thread of its own reads the frames, so a slow effect never holds
// the decoder up: the window takes the newest frame each time it draws.
// The window plays no sound; a source with sound says so once.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/no_copies.h"
#include "lumivex_live/input_kind.h"
#include "media/clip_source.h"
#include "media/image.h"

namespace live {

class InputFeed : NoCopies {
public:
    InputFeed() = default;
    ~InputFeed();

    // Reads a picture now, or probes a clip and starts its decoder. False
    // with a message when it cannot be read.
    bool open(const std::string& path, const media::InputFormat& source, std::string& error);
    void close();

    bool isOpen() const { return width > 0; }
    int frameWidth() const { return width; }
    int frameHeight() const { return height; }
    const std::string& label() const { return name; }
    InputKind kind() const { return inputKind; }
    // A picture's own size ("12000x12000"), "" for other inputs.
    const std::string& sourceSize() const { return pictureSize; }
    // A clip's or camera's own frame rate ("29.97 fps (30000/1001)"); "" when
    // it does not say or for a picture.
    const std::string& sourceRate() const { return rate; }
    // Something to say once about the input (its sound is not played);
    // false when there is nothing new.
    bool takeNote(std::string& note);

    // Moves a frame that came since the last call into `frame` (a picture
    // comes once). False when there is none.
    bool takeFrame(media::Image& frame);
    // After the decoder stopped (a clip never should; a camera may): why.
    bool takeFailure(std::string& error);

private:
    bool startDecoder(const std::string& path, const media::InputFormat& source, std::string& error);
    void readFrames();
    bool playOnce(media::ClipSource& source, media::Image& incoming);
    // On the reader thread; large pictures are reduced while decoded.
    void readPicture(std::string path, int sourceWidth, int sourceHeight);

    InputKind inputKind = InputKind::Picture;
    std::string name;
    int width = 0, height = 0;
    std::unique_ptr<media::ClipSource> decoder;  // opened here, then read on the reader thread
    media::SourceRequest request;                // to open it again for the next loop
    std::atomic<bool> stopping{false};
    std::string rate, pendingNote, decoderError;  // decoderError: guarded by mutex until `ended`
    std::thread reader;
    std::mutex mutex;
    media::Image latest;  // guarded by mutex
    bool fresh = false;  // guarded by mutex
    std::atomic<bool> ended{false};
    std::string pictureError;  // guarded by mutex until `ended`
    std::string pictureSize;
    bool failureTaken = false;
};

}  // namespace live
