#include "lumivex_live/input_feed.h"

#include "media/ffmpeg_messages.h"
#include "media/image_io.h"
#include "media/sequence_pattern.h"
#include "media/size_limits.h"
#include "media/timing.h"

namespace live {

InputFeed::~InputFeed() { close(); }

void InputFeed::close() {
    if (decoder) decoder->terminate();
    if (reader.joinable()) reader.join();
    decoder.reset();  // collects the child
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
        width = w;
        height = h;
        name = inputLabel(path);
        pictureSize = std::to_string(info.width) + "x" + std::to_string(info.height);
        // Decoded on the reader thread: the window goes on meanwhile and
        // says it is loading.
        reader = std::thread(&InputFeed::readPicture, this, path, info.width, info.height);
        return true;
    }
    if (!startDecoder(path, source, error)) {
        close();
        return false;
    }
    name = inputKind == InputKind::Stream ? source.format + ": " + path : inputLabel(path);
    reader = std::thread(&InputFeed::readFrames, this);
    return true;
}

bool InputFeed::startDecoder(const std::string& path, const media::InputFormat& source, std::string& error) {
    if (media::findOnPath("ffmpeg").empty() || media::findOnPath("ffprobe").empty()) {
        error = "clips, sequences and cameras need ffmpeg and ffprobe on the PATH (apt-get install ffmpeg)";
        return false;
    }
    media::DecodeRequest request;
    request.input = path;
    request.source = source;
    media::SequenceInput sequence;
    if (inputKind == InputKind::Sequence) {
        media::SequencePattern pattern;
        std::vector<media::SequenceFile> files;
        if (!media::parseSequencePattern(path, pattern, error) || !media::listSequenceFiles(pattern, files, error))
            return false;
        if (files.empty()) {
            error = path + ": no frames of this sequence exist";
            return false;
        }
        sequence = media::SequenceInput{true, media::rateText(media::kDefaultFps), files.front().number};
        request.sequence = true;
        request.inputRate = sequence.rate;
        request.startNumber = sequence.startNumber;
    }
    media::ChildProcess probe;
    if (!probe.start(media::probeCommand(path, sequence, source), false, true, error, media::ErrorStream::Captured))
        return false;
    const std::string answer = probe.readAll();
    probe.closeOutput();
    media::ClipInfo info;
    std::string why;
    if (probe.wait() != 0 || !media::parseProbe(answer, info, why)) {
        error = path + ": ffmpeg cannot read it" + (why.empty() ? "" : " (" + why + ")") +
                media::toolMessageBlock(probe.errorText());
        return false;
    }
    if (!media::fitOutputSize(info.width, info.height, 0, 0, width, height, error)) return false;
    workingSize(info.width, info.height, width, height);
    request.width = width;
    request.height = height;
    // Files play at their own pace and start again at their end; a live
    // source is read as it comes.
    request.loop = inputKind != InputKind::Stream;
    request.realTime = true;
    decoder = std::make_unique<media::ChildProcess>();
    if (!decoder->start(media::decodeCommand(request), false, true, error, media::ErrorStream::Captured)) return false;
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
        std::lock_guard<std::mutex> lock(mutex);
        latest = std::move(frame);
        fresh = true;
    } else {
        std::lock_guard<std::mutex> lock(mutex);
        pictureError = error;
        ended = true;
    }
}

void InputFeed::readFrames() {
    media::Image incoming(width, height);
    const size_t bytes = incoming.rgba.size();
    for (;;) {
        size_t got = 0;
        if (!decoder->readExactly(incoming.rgba.data(), bytes, got)) break;
        std::lock_guard<std::mutex> lock(mutex);
        std::swap(latest, incoming);
        fresh = true;
    }
    ended = true;
}

bool InputFeed::takeFrame(media::Image& frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!fresh) return false;
    std::swap(frame, latest);
    if (latest.width != width || latest.height != height) latest = media::Image(width, height);
    fresh = false;
    return true;
}

bool InputFeed::takeFailure(std::string& error) {
    if (!ended || failureTaken) return false;
    failureTaken = true;
    if (reader.joinable()) reader.join();
    if (!decoder) {
        error = pictureError;
        return true;
    }
    decoder->closeOutput();
    const int rc = decoder->wait();
    error = name + ": " + (inputKind == InputKind::Stream ? "the source stopped" : "ffmpeg stopped reading it") +
            (rc > 0 ? " (exit " + std::to_string(rc) + ")" : "") + media::toolMessageBlock(decoder->errorText());
    return true;
}

}  // namespace live
