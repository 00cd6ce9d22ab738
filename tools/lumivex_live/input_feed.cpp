/*
 * Decodes a picture, file, sequence or stream on a reader thread and passes frames to the window
 * through latest, under the mutex. open() drops the previous input, finds the size and starts the
 * thread. The reader sets fresh with each frame and takeFrame() swaps it out, so a frame not taken
 * in time is replaced, not queued. When reading is over ended is set, and takeFailure() reports
 * that once.
 */
#include "lumivex_live/input_feed.h"

#include <cstring>

#include "media/ffmpeg_picture.h"
#include "media/frame_image.h"
#include "media/image_io.h"
#include "media/rgba_frames.h"
#include "media/sequence_pattern.h"
#include "media/size_limits.h"
#include "media/timing.h"

namespace live {

InputFeed::~InputFeed() { close(); }

void InputFeed::close() {
    // Set before the join, because the reader's loops end on it, and cleared afterwards for the
    // next open(). The other members are reset only after the join, when no thread uses them any
    // more.
    stopping = true;
    if (reader.joinable()) reader.join();
    stopping = false;
    decoder.reset();
    rate.clear();
    pendingNote.clear();
    decoderError.clear();
    width = height = 0;
    name.clear();
    latest = media::Image();
    fresh = false;
    ended = false;
    pictureError.clear();
    pictureSize.clear();
    failureTaken = false;
}

bool InputFeed::open(const std::string& path, const media::InputFormat& source, std::string& error) {
    close();
    inputKind = classifyInput(path, source);
    if (inputKind == InputKind::Module) {
        error = path + " is an FFGL module, not an input";
        return false;
    }
    if (inputKind == InputKind::Picture) {
        media::PictureInfo info;
        int w = 0, h = 0;
        if (!media::probePicture(path, info, error)) return false;
        workingSize(info.width, info.height, w, h);
        // Set before the thread starts, since readPicture() scales to these sides.
        width = w;
        height = h;
        name = inputLabel(path);
        pictureSize = std::to_string(info.width) + "x" + std::to_string(info.height);
        // Decoded on the reader thread: the window goes on meanwhile and
        // says it is loading.
        reader = std::thread(&InputFeed::readPicture, this, path, info.width, info.height);
        return true;
    }
    // Opened on the caller's thread, so a source that cannot be opened is reported by open()
    // itself and no reader is started.
    if (!startDecoder(path, source, error)) {
        close();
        return false;
    }
    name = inputKind == InputKind::Stream ? source.format + ": " + path : inputLabel(path);
    reader = std::thread(&InputFeed::readFrames, this);
    return true;
}

bool InputFeed::startDecoder(const std::string& path, const media::InputFormat& source, std::string& error) {
    if (inputKind == InputKind::Stream) {
        request = media::SourceRequest{path, path, source.format, source.options, &stopping};
    } else if (inputKind == InputKind::Sequence) {
        media::SequencePattern pattern;
        std::vector<media::SequenceFile> files;
        if (!media::parseSequencePattern(path, pattern, error) || !media::listSequenceFiles(pattern, files, error))
            return false;
        if (files.empty()) {
            error = path + ": no frames of this sequence exist";
            return false;
        }
        // The "file:" prefix keeps a colon in the path from being read as a protocol. image2 looks
        // for the first file only near number 0 unless told otherwise, so a sequence whose first
        // listed file is 101 passes start_number 101.
        request = media::SourceRequest{path, "file:" + path, "image2",
                                       {{"framerate", media::rateText(media::kDefaultFps)},
                                        {"start_number", std::to_string(files.front().number)}},
                                       &stopping};
    } else {
        request = media::fileSource(path);
        request.stop = &stopping;
    }
    decoder = std::make_unique<media::ClipSource>();
    if (!decoder->open(request, error)) return false;
    const media::VideoFacts& v = decoder->video();
    // The sides written here are replaced by workingSize() below; what counts is that this call
    // can refuse the source.
    if (!media::fitOutputSize(v.shownWidth(), v.shownHeight(), 0, 0, width, height, error)) return false;
    workingSize(v.shownWidth(), v.shownHeight(), width, height);
    // Without a known frame rate the label stays empty.
    if (v.frameRate.num > 0)
        rate = media::rateLabel(std::to_string(v.frameRate.num) + "/" + std::to_string(v.frameRate.den));
    for (unsigned i = 0; i < decoder->container()->nb_streams; ++i)
        if (decoder->container()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            pendingNote = inputLabel(path) + " has sound, which the window does not play";
            break;
        }
    latest = media::Image(width, height);
    return true;
}

void InputFeed::readPicture(std::string path, int sourceWidth, int sourceHeight) {
    // Sides as stored: a turned picture swaps them.
    media::Image picture;
    std::string error;
    const int factor = media::reductionFactor(sourceWidth, sourceHeight, width, height);
    if (media::readReducedPicture(path, factor, picture, error)) {
        media::Image frame = (picture.width == width && picture.height == height)
                                 ? std::move(picture)
                                 : media::resizeImage(picture, width, height);
        // Taken only after any resizing, so takeFrame() is not held up by that work.
        std::lock_guard<std::mutex> lock(mutex);
        latest = std::move(frame);
        fresh = true;
    } else {
        std::lock_guard<std::mutex> lock(mutex);
        // The text is stored before ended is set, because takeFailure() acts on ended.
        pictureError = error;
        ended = true;
    }
}

// One pass over the source: each frame handed over when its time comes (a
// file plays at its own pace; a live source is read as it comes). False
// when reading failed.
bool InputFeed::playOnce(media::ClipSource& source, media::Image& incoming) {
    media::RgbaFrames frames(source, {request.userPath, std::string(), width, height});
    media::FramePtr rgba = media::newFrame();
    std::vector<media::PacketPtr> others;
    std::string error;
    const bool paced = inputKind != InputKind::Stream;
    const double started = media::hostSeconds();
    int64_t origin = AV_NOPTS_VALUE;
    while (!stopping && frames.next(rgba.get(), others, error)) {
        others.clear();
        if (paced && rgba->pts != AV_NOPTS_VALUE) {
            // The first timestamp is the zero point. With a time base of 1/90000 and a first pts
            // of 9000, the frame at 99000 is held until 90000 / 90000 = 1 second after the start.
            if (origin == AV_NOPTS_VALUE) origin = rgba->pts;
            media::sleepUntil(started + double(rgba->pts - origin) * av_q2d(frames.timeBase()));
        }
        media::copyFrameToImage(rgba.get(), incoming);
        av_frame_unref(rgba.get());
        std::lock_guard<std::mutex> lock(mutex);
        // Swapping trades buffers instead of copying pixels, so the lock is held briefly; incoming
        // then has an old picture that the next copy overwrites.
        std::swap(latest, incoming);
        fresh = true;
    }
    // An error that arrives while closing is not counted as a failure.
    if (error.empty() || stopping) return true;
    std::lock_guard<std::mutex> lock(mutex);
    decoderError = error;
    return false;
}

void InputFeed::readFrames() {
    media::Image incoming(width, height);
    bool first = true;
    while (!stopping) {
        // Files start again at their end; a live source that ends has stopped.
        if (!first) {
            // The first pass uses the decoder from startDecoder(); later passes open the same
            // request afresh, which starts again at the beginning.
            decoder = std::make_unique<media::ClipSource>();
            std::string error;
            if (!decoder->open(request, error)) {
                std::lock_guard<std::mutex> lock(mutex);
                decoderError = error;
                break;
            }
        }
        first = false;
        // A failed read also leaves the loop, so a broken file is not restarted over and over.
        if (!playOnce(*decoder, incoming) || inputKind == InputKind::Stream) break;
    }
    ended = true;
}

bool InputFeed::takeFrame(media::Image& frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!fresh) return false;
    std::swap(frame, latest);
    // The swap leaves the caller's old image here for the reader to reuse. If its sides differ, as
    // with an empty image on the first call, a buffer of the working size takes its place.
    if (latest.width != width || latest.height != height) latest = media::Image(width, height);
    fresh = false;
    return true;
}

bool InputFeed::takeFailure(std::string& error) {
    if (!ended || failureTaken) return false;
    failureTaken = true;
    // The reader has nothing left to do once ended is set, so this wait is short, and afterwards
    // the decoder and error texts can be read without the lock.
    if (reader.joinable()) reader.join();
    // Pictures are read without a decoder, so its absence means a picture failed.
    if (!decoder) {
        error = pictureError;
        return true;
    }
    error = decoderError.empty() ? name + ": " + (inputKind == InputKind::Stream ? "the source stopped" : "reading stopped")
                                 : decoderError;
    return true;
}

bool InputFeed::takeNote(std::string& note) {
    if (pendingNote.empty()) return false;
    note = std::move(pendingNote);
    // A moved-from string has unspecified contents; clearing it makes sure the note is given once.
    pendingNote.clear();
    return true;
}

}  // namespace live
