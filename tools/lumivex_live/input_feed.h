// The window's input: a picture read once (on a thread, reduced while
// decoded when large: media/image_io.h), or frames decoded through FFmpeg's
// libraries (media/clip_source.h): a clip or an image sequence played in a
// loop at its own pace, a camera, a network stream or any other source
// libavdevice/libavformat reads live. A thread of its own reads the
// frames, so a slow effect never holds the decoder up: the window takes the
// newest frame each time it draws. The window plays no sound; a source with
// sound says so once.
//
// A live source is opened on that thread too (a stream that is not there
// yet would hold the window up for as long), and opened again whenever it
// ends or fails, after a pause that grows (live_source_state.h), until it is
// closed; reconnect() tries again at once. Each opening reads the source's
// size anew, so a stream that returns at another size comes at its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/no_copies.h"
#include "lumivex_live/input_kind.h"
#include "lumivex_live/live_source_state.h"
#include "media/clip_source.h"
#include "media/image.h"

namespace live {

class InputFeed : NoCopies {
public:
    InputFeed() = default;
    ~InputFeed();

    // Reads a picture now, or probes a clip and starts its decoder; a live
    // source is opened on the reader thread (here only its format is
    // checked). False with a message when it cannot be read.
    bool open(const std::string& path, const media::InputFormat& source, std::string& error);
    void close();

    bool isOpen() const { return opened; }
    bool live() const { return inputKind == InputKind::Stream; }
    // The size a file's frames come at (its own, reduced when large); 0
    // for a live source, whose size each opening finds anew.
    int frameWidth() const { return width; }
    int frameHeight() const { return height; }
    const std::string& label() const { return name; }
    InputKind kind() const { return inputKind; }
    // The source's own size ("3840x2160", as shown: a turned clip's sides
    // swapped), which frames may be reduced from; "" until known.
    std::string sourceSize() const;
    // The source's own frame rate ("29.97 fps (30000/1001)") and in frames
    // per second; "" and 0 when it does not say (a picture, a live source
    // not opened yet).
    std::string sourceRate() const;
    double framesPerSecond() const;
    // A live source's state (for other inputs: Playing).
    LiveSourceState liveState() const;
    // A live source: gives up the attempt or the read under way and opens
    // it again at once.
    void reconnect();
    // Something to say once about the input (its sound is not played);
    // false when there is nothing new.
    bool takeNote(std::string& note);

    // Moves a frame that came since the last call into `frame` (a picture
    // comes once), at the size it came. False when there is none.
    bool takeFrame(media::Image& frame);
    // When the newest frame came from the source (media::hostSeconds()),
    // whether or not it was taken yet; 0 before the first.
    double newestFrameAt() const;
    // After the decoder stopped for good (a clip never should): why. A live
    // source never stops for good: see liveState().
    bool takeFailure(std::string& error);

private:
    bool startDecoder(const std::string& path, const media::InputFormat& source, std::string& error);
    // Facts of a source just opened (its rate, its sound); under `mutex`.
    void describe(const media::ClipSource& source);
    void readFrames();
    void followLiveSource();
    bool playOnce(media::ClipSource& source, media::Image& incoming, int width, int height);
    // On the reader thread; large pictures are reduced while decoded.
    void readPicture(std::string path, int sourceWidth, int sourceHeight, int width, int height);

    InputKind inputKind = InputKind::Picture;
    std::string name, path;
    bool opened = false;
    int width = 0, height = 0;                   // files: the size frames are read at
    std::unique_ptr<media::ClipSource> decoder;  // opened here, then read on the reader thread
    media::SourceRequest request;                // to open it again for the next loop
    std::atomic<bool> stopping{false};
    // Set: the read or the attempt under way gives up (closing, or reconnect()).
    std::atomic<bool> interrupt{false};
    std::thread reader;
    mutable std::mutex mutex;
    std::condition_variable woken;  // a pause between attempts ends early
    // Guarded by mutex:
    std::string rate, pendingNote, decoderError, pictureError, ownSize;
    double fps = 0.0;
    bool soundSaid = false;
    LiveSourceState state;
    bool reconnectAsked = false;
    media::Image latest;
    bool fresh = false;
    double latestAt = 0.0;
    std::atomic<bool> ended{false};
    bool failureTaken = false;
};

}  // namespace live
