/*
 * Reads one input on a reader thread and passes its newest frame to the window. open() sorts the
 * input by kind and starts the thread on readPicture(), readFrames() or followLiveSource(); the
 * last two share playOnce() for a pass over a source. The frame travels through `latest` and
 * `fresh` under the mutex, so a frame nobody took is replaced by the next. `stopping` ends the
 * thread, while `interrupt` breaks off the read or opening under way. close() must join the thread
 * before it resets what the thread uses, and open() begins with it.
 */
#include "lumivex_live/input_feed.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "media/ffmpeg_picture.h"
#include "media/frame_image.h"
#include "media/image_io.h"
#include "media/rgba_frames.h"
#include "media/sequence_pattern.h"
#include "media/size_limits.h"
#include "media/timing.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace live {
namespace {

// libavformat counts analyzeduration in microseconds, so this is one second.
constexpr long kLiveProbeMicroseconds = 1000000;

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

// A std::thread destroyed while joinable ends the program, so the reader is joined here at the
// latest.
InputFeed::~InputFeed() { close(); }

// Also runs on a feed that was not opened: the joinable() check skips the join and the rest only
// puts defaults back.
void InputFeed::close() {
    {
        // Set under the mutex because followLiveSource() checks `stopping` and clears `interrupt`
        // under it too: the order to stop cannot be wiped out between the two, nor slip past the
        // wait in the pause.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        interrupt = true;
    }
    woken.notify_all();
    if (reader.joinable()) reader.join();
    // The thread is gone from here on. The flags go back to false for the next open(), and the
    // decoder, which the reader uses without a lock, can be dropped.
    stopping = false;
    interrupt = false;
    decoder.reset();
    std::lock_guard<std::mutex> lock(mutex);
    rate.clear();
    fps = 0.0;
    pendingNote.clear();
    decoderError.clear();
    pictureError.clear();
    ownSize.clear();
    soundSaid = false;
    state = LiveSourceState();
    reconnectAsked = false;
    width = height = 0;
    name.clear();
    path.clear();
    opened = false;
    latest = media::Image();
    fresh = false;
    latestAt = 0.0;
    ended = false;
    failureTaken = false;
}

// The previous input is closed first, so it is gone even when the new one is refused. Callers see
// the outcome in `opened`, which is set only once nothing in here can refuse the input any more.
bool InputFeed::open(const std::string& p, const media::InputFormat& source, std::string& error) {
    close();
    inputKind = classifyInput(p, source);
    if (inputKind == InputKind::Module) {
        error = p + " is an FFGL module, not an input";
        return false;
    }
    path = p;
    // The probe runs on the calling thread, so the frame size and label are known as soon as
    // open() returns, before the pixels are.
    if (inputKind == InputKind::Picture) {
        media::PictureInfo info;
        if (!media::probePicture(p, info, error)) return false;
        workingSize(info.width, info.height, width, height);
        name = inputLabel(p);
        ownSize = sizeText(info.width, info.height);
        opened = true;
        // Decoded on the reader thread: the window goes on meanwhile and
        // says it is loading.
        reader = std::thread(&InputFeed::readPicture, this, p, info.width, info.height, width, height);
        return true;
    }
    if (inputKind == InputKind::Stream) {
        // A format this FFmpeg lacks never comes: said now. Everything else
        // (a stream not sent yet, a camera unplugged) may come later.
        static std::once_flag devices;
        std::call_once(devices, [] { avdevice_register_all(); });
        if (!av_find_input_format(source.format.c_str())) {
            error = p + ": this FFmpeg has no \"" + source.format + "\" input";
            return false;
        }
        // The request keeps a pointer to this object's `interrupt`, so the feed has to stay where
        // it is while a source is open. It is complete before the thread starts, since the reader
        // uses it without a lock.
        request = media::SourceRequest{p, p, source.format, source.options, &interrupt};
        // A stream is looked into for a second at most before its first
        // frame (libavformat's own default is five), unless the options
        // say otherwise: each reopening waits that long too.
        const bool probingSet = std::any_of(source.options.begin(), source.options.end(), [](const auto& o) {
            return o.first == "analyzeduration" || o.first == "probesize";
        });
        // One of the two options is enough to leave this out: a source given with just probesize
        // keeps libavformat's own analyzeduration.
        if (!probingSet) request.options.push_back({"analyzeduration", std::to_string(kLiveProbeMicroseconds)});
        name = source.format + ": " + p;
        opened = true;
        reader = std::thread(&InputFeed::followLiveSource, this);
        return true;
    }
    // Clips and sequences are opened on the calling thread, so an unreadable file is refused at
    // once. close() then clears the path, decoder and size already set.
    if (!startDecoder(p, source, error)) {
        close();
        return false;
    }
    name = inputLabel(p);
    opened = true;
    reader = std::thread(&InputFeed::readFrames, this);
    return true;
}

// Builds the request, opens the decoder with it and settles the frame size. The request stays in
// the member because readFrames() opens the file again from it for each further loop.
bool InputFeed::startDecoder(const std::string& p, const media::InputFormat&, std::string& error) {
    if (inputKind == InputKind::Sequence) {
        media::SequencePattern pattern;
        std::vector<media::SequenceFile> files;
        if (!media::parseSequencePattern(p, pattern, error) || !media::listSequenceFiles(pattern, files, error))
            return false;
        if (files.empty()) {
            error = p + ": no frames of this sequence exist";
            return false;
        }
        // The sequence starts at the first number found on disk: with files from 101 on,
        // start_number is 101. The "file:" prefix keeps a colon in the name from being taken for a
        // protocol.
        request = media::SourceRequest{p, "file:" + p, "image2",
                                       {{"framerate", media::rateText(media::kDefaultFps)},
                                        {"start_number", std::to_string(files.front().number)}},
                                       &interrupt};
    } else {
        request = media::fileSource(p);
        request.stop = &interrupt;
    }
    decoder = std::make_unique<media::ClipSource>();
    if (!decoder->open(request, error)) return false;
    const media::VideoFacts& v = decoder->video();
    // Only the verdict of this call counts: workingSize() writes width and height anew right after
    // it.
    if (!media::fitOutputSize(v.shownWidth(), v.shownHeight(), 0, 0, width, height, error)) return false;
    workingSize(v.shownWidth(), v.shownHeight(), width, height);
    std::lock_guard<std::mutex> lock(mutex);
    describe(*decoder);
    return true;
}

// The caller holds the mutex. The rate is cleared first, so a live source that returns without one
// does not keep the old figure. `soundSaid` outlives reopenings and is cleared by close(), which
// makes the note about sound come once per open().
void InputFeed::describe(const media::ClipSource& source) {
    const media::VideoFacts& v = source.video();
    ownSize = sizeText(v.shownWidth(), v.shownHeight());
    rate.clear();
    fps = 0.0;
    // A numerator of 0 means the rate is unknown, and rate and fps stay empty. With 30000/1001,
    // fps becomes about 29.97.
    if (v.frameRate.num > 0) {
        rate = media::rateLabel(std::to_string(v.frameRate.num) + "/" + std::to_string(v.frameRate.den));
        fps = av_q2d(v.frameRate);
    }
    if (soundSaid) return;
    for (unsigned i = 0; i < source.container()->nb_streams; ++i)
        if (source.container()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            pendingNote = inputLabel(path) + " has sound, which the window does not play";
            soundSaid = true;
            break;
        }
}

// Path and sizes come by value, as this runs on the reader thread while open() returns. The
// picture is decoded smaller by a whole factor and resized only if that did not land on w x h
// exactly.
void InputFeed::readPicture(std::string p, int sourceWidth, int sourceHeight, int w, int h) {
    // Sides as stored: a turned picture swaps them.
    media::Image picture;
    std::string error;
    const int factor = media::reductionFactor(sourceWidth, sourceHeight, w, h);
    if (media::readReducedPicture(p, factor, picture, error)) {
        media::Image frame =
            (picture.width == w && picture.height == h) ? std::move(picture) : media::resizeImage(picture, w, h);
        std::lock_guard<std::mutex> lock(mutex);
        latest = std::move(frame);
        fresh = true;
    } else {
        // `ended` follows the message, so takeFailure() finds the reason in place once it sees the
        // flag.
        std::lock_guard<std::mutex> lock(mutex);
        pictureError = error;
        ended = true;
    }
}

// One pass over the source: each frame handed over when its time comes (a
// file plays at its own pace; a live source is read as it comes), at
// w x h. False when reading failed.
bool InputFeed::playOnce(media::ClipSource& source, media::Image& incoming, int w, int h) {
    media::RgbaFrames frames(source, {request.userPath, std::string(), w, h});
    media::FramePtr rgba = media::newFrame();
    std::vector<media::PacketPtr> others;
    std::string error;
    const bool paced = inputKind != InputKind::Stream;
    const double started = media::hostSeconds();
    // The first timestamp counts as zero, since a file's need not start there. With a time base of
    // 1/90000, a first pts of 900 and a later one of 3900, the later frame is due 3000/90000 s,
    // about 33 ms, after the start.
    int64_t origin = AV_NOPTS_VALUE;
    while (!interrupt && frames.next(rgba.get(), others, error)) {
        others.clear();
        // What the decoder gives up as a read is given up is no new frame
        // of the source.
        if (interrupt) break;
        if (paced && rgba->pts != AV_NOPTS_VALUE) {
            if (origin == AV_NOPTS_VALUE) origin = rgba->pts;
            media::sleepUntil(started + double(rgba->pts - origin) * av_q2d(frames.timeBase()));
        }
        media::copyFrameToImage(rgba.get(), incoming);
        av_frame_unref(rgba.get());
        std::lock_guard<std::mutex> lock(mutex);
        // The pixels were copied outside the lock, so the window waits for a swap at most.
        // `incoming` gets the old buffer back for the next frame.
        std::swap(latest, incoming);
        fresh = true;
        latestAt = media::hostSeconds();
    }
    // No error means the source came to its end. An error that follows an interrupt comes from the
    // read being given up, so it is not kept as a failure.
    if (error.empty() || interrupt) return true;
    std::lock_guard<std::mutex> lock(mutex);
    decoderError = error;
    return false;
}

// The first pass uses the decoder open() left ready; each later one opens the file afresh. An
// interrupted pass returns true as well, and then `stopping` ends the loop.
void InputFeed::readFrames() {
    media::Image incoming(width, height);
    bool first = true;
    while (!stopping) {
        // Files start again at their end.
        if (!first) {
            decoder = std::make_unique<media::ClipSource>();
            std::string error;
            if (!decoder->open(request, error)) {
                std::lock_guard<std::mutex> lock(mutex);
                decoderError = error;
                break;
            }
        }
        first = false;
        if (!playOnce(*decoder, incoming, width, height)) break;
    }
    ended = true;
}

// Goes round Opening, Playing and Pausing until close(). The mutex is held while the state changes
// but not while opening or playing, which may take long.
void InputFeed::followLiveSource() {
    media::Image incoming;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) break;
            // A reconnect() asked for before this point is met by the attempt that starts now.
            // `stopping` is checked first under the same lock, so clearing `interrupt` cannot undo
            // a close().
            reconnectAsked = false;
            interrupt = false;
            state.phase = LiveSourceState::Phase::Opening;
        }
        auto source = std::make_unique<media::ClipSource>();
        std::string error;
        int w = 0, h = 0;
        bool ok = source->open(request, error);
        if (ok) {
            const media::VideoFacts& v = source->video();
            ok = media::fitOutputSize(v.shownWidth(), v.shownHeight(), 0, 0, w, h, error);
            workingSize(v.shownWidth(), v.shownHeight(), w, h);
        }
        bool played = false;
        if (ok && !interrupt) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                describe(*source);
                state.phase = LiveSourceState::Phase::Playing;
                state.attempts = 0;
                state.problem.clear();
                ++state.openings;
                decoderError.clear();
            }
            playOnce(*source, incoming, w, h);
            played = true;
        }
        // Closed before the pause and outside the lock: the next opening does not run beside this
        // one, and the window's calls are not held up meanwhile.
        source.reset();
        std::unique_lock<std::mutex> lock(mutex);
        if (stopping) break;
        if (played) {
            state.problem = decoderError.empty() ? "the source stopped" : decoderError;
        } else if (!reconnectAsked) {
            ++state.attempts;
            state.problem = error;
        }
        // After a source that played, at once: a sender that restarts.
        const double pause = played ? 0.0 : reconnectDelay(state.attempts);
        state.phase = LiveSourceState::Phase::Pausing;
        state.retryAt = media::hostSeconds() + pause;
        // Waiting releases the mutex, so close() and reconnect() can set their flags and end the
        // pause early. The top of the loop then tells which of them it was.
        woken.wait_for(lock, std::chrono::duration<double>(pause), [this] { return stopping || reconnectAsked; });
    }
}

// For live sources alone: readFrames() does not clear `interrupt`, so a clip would be left unable
// to read on.
void InputFeed::reconnect() {
    if (!live()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        reconnectAsked = true;
        interrupt = true;
    }
    woken.notify_all();
}

LiveSourceState InputFeed::liveState() const {
    std::lock_guard<std::mutex> lock(mutex);
    if (!live()) {
        LiveSourceState playing;
        playing.phase = LiveSourceState::Phase::Playing;
        return playing;
    }
    return state;
}

// Locked, like the getters after it, because describe() rewrites these strings on the reader
// thread whenever a live source is opened again.
std::string InputFeed::sourceRate() const {
    std::lock_guard<std::mutex> lock(mutex);
    return rate;
}

double InputFeed::framesPerSecond() const {
    std::lock_guard<std::mutex> lock(mutex);
    return fps;
}

std::string InputFeed::sourceSize() const {
    std::lock_guard<std::mutex> lock(mutex);
    return ownSize;
}

// The caller's old image goes into `latest` as a spare buffer. Its content is stale, which is why
// `fresh`, not the image, says whether there is a frame.
bool InputFeed::takeFrame(media::Image& frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!fresh) return false;
    std::swap(frame, latest);
    fresh = false;
    return true;
}

// Stays 0 for a picture, as readPicture() sets no time.
double InputFeed::newestFrameAt() const {
    std::lock_guard<std::mutex> lock(mutex);
    return latestAt;
}

// Gives one failure per open(). followLiveSource() does not set `ended`, so a live source gives
// none here.
bool InputFeed::takeFailure(std::string& error) {
    if (!ended || failureTaken) return false;
    failureTaken = true;
    if (reader.joinable()) reader.join();
    std::lock_guard<std::mutex> lock(mutex);
    if (inputKind == InputKind::Picture) {
        error = pictureError;
        return true;
    }
    error = decoderError.empty() ? name + ": reading stopped" : decoderError;
    return true;
}

bool InputFeed::takeNote(std::string& note) {
    std::lock_guard<std::mutex> lock(mutex);
    if (pendingNote.empty()) return false;
    note = std::move(pendingNote);
    // A moved-from string may hold anything, and an empty one is the sign for "nothing new".
    pendingNote.clear();
    return true;
}

}  // namespace live
