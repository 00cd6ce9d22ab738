/*
 * Runs one input on screen and at most one more waiting to replace it. A dropped input is opened
 * as `next` and polled until its first frame, when it takes over the feed, the picture and the
 * timers together; if it fails or takes too long it is discarded and the current one goes on.
 * update() drives all this once a frame: it promotes `next`, takes new frames and failures, then
 * measures the silence of a live source. `feed` always points to an object, open or not, so it is
 * used without a null test.
 */
#include "lumivex_live/live_input.h"

#include <algorithm>

namespace live {
namespace {

// A scripted run waits this long at most for a clip's or camera's first
// frame; a dropped input is given up after it.
constexpr double kFirstFrameWait = 20.0;

std::string sizeText(const media::Image& picture) {
    return std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

}  // namespace

void LiveInput::open(const std::string& path, const media::InputFormat& source, double now) {
    std::string error;
    auto opened = std::make_unique<InputFeed>();
    // The new feed is local until it opens, so a failure here changes neither the current input
    // nor one already waiting.
    if (!opened->open(path, source, error)) {
        report(feed->isOpen() ? error + " (still showing " + feed->label() + ")" : error, true);
        return;
    }
    if (!feed->isOpen()) {
        // Nothing to keep: it is the input from now on, frame or not.
        feed = std::move(opened);
        inputPath = path;
        inputSource = source;
        picture = media::Image();
        pending = failed = false;
        openedAt = quietFrom = lastFrameAt = now;
        lostSince = -1.0;
        openingsSeen = 0;
        // Raises generation(), by which callers tell a different input from the same one coming
        // back.
        ++replaced;
        if (feed->live()) report("waiting for " + feed->label(), false);
        sayNote();
        return;
    }
    // A second drop replaces one still waiting for its first frame: the latest wins.
    next = std::move(opened);
    nextPath = path;
    nextSource = source;
    nextSince = now;
    report("opening " + next->label() + " ...", false);
}

void LiveInput::sayNote() {
    std::string note;
    if (feed->takeNote(note)) report(note, false);
}

void LiveInput::followNext(double now) {
    if (!next) return;
    std::string failure;
    media::Image first;
    // A frame is looked for before a failure or the time limit, so an input that delivers at the
    // last moment is still shown.
    if (next->takeFrame(first)) {
        feed = std::move(next);
        inputPath = nextPath;
        inputSource = nextSource;
        picture = std::move(first);
        pending = true;
        failed = false;
        // The opening time is that of the drop, not of this first frame.
        openedAt = nextSince;
        quietFrom = lastFrameAt = now;
        // A loss of the previous input must not carry over, or the new one's next frame would be
        // announced as a return.
        lostSince = -1.0;
        openingsSeen = 0;
        ++replaced;
        report("showing " + feed->label(), false);
        sayNote();
    } else if (next->takeFailure(failure)) {
        report(failure + " (still showing " + feed->label() + ")", true);
        next.reset();
    } else if (now - nextSince > kFirstFrameWait) {
        report(next->label() + ": no picture after " + std::to_string(int(kFirstFrameWait)) + " seconds (still showing " +
                   feed->label() + ")",
               true);
        next.reset();
    }
}

InputNews LiveInput::update(double now) {
    InputNews news;
    // Comes before the old size is read: if an input takes over here, its own first frame is the
    // size compared with, and no false size change is reported.
    followNext(now);
    const int oldWidth = picture.width, oldHeight = picture.height;
    // The frame is written over `picture`, which is why the old width and height were saved above.
    // An old width of 0 means there was no picture yet.
    if (feed->takeFrame(picture)) {
        pending = true;
        const bool resized = oldWidth > 0 && (picture.width != oldWidth || picture.height != oldHeight);
        const std::string was = " (it was " + std::to_string(oldWidth) + "x" + std::to_string(oldHeight) + ")";
        if (lostSince >= 0.0) {
            news.back = true;
            news.gap = now - lostSince;
            report(feed->label() + " is back after " + durationText(news.gap) + ", at " + sizeText(picture) +
                       (resized ? was : ""),
                   false);
            lostSince = -1.0;
        } else if (resized) {
            report(feed->label() + " now comes at " + sizeText(picture) + was, false);
        } else if (oldWidth == 0 && feed->live()) {
            report(feed->label() + ": the first frame after " + durationText(now - openedAt) + ", at " +
                       sizeText(picture),
                   false);
        }
        lastFrameAt = now;
        sayNote();
    }
    std::string failure;
    if (feed->takeFailure(failure)) {
        failed = true;
        report(failure, true);
    }
    if (!feed->live()) return news;

    // A live source that gives nothing for a while is opened again: a
    // stream's sender may have gone and come back, a camera been plugged
    // in again. Each opening gets the time to give its first frame.
    const LiveSourceState state = feed->liveState();
    // At 30 fps the limit is one second, at 10 fps three.
    const double limit = silenceLimit(feed->framesPerSecond());
    // By the source's own clock: a frame loop held up (a module compiling
    // for a new size) is no silence of the source.
    const double newest = feed->newestFrameAt();
    // The max keeps the time from going backwards when the source's stamp is older than the moment
    // the frame was taken here.
    if (newest > 0.0) lastFrameAt = std::max(lastFrameAt, newest);
    if (state.openings != openingsSeen) {
        openingsSeen = state.openings;
        quietFrom = now;
    }
    quietFrom = std::max(quietFrom, lastFrameAt);
    // Two clocks run here. With a limit of 1 s and the last frame at 10.0, an update at 11.1
    // reconnects and restarts `quietFrom`, so the next try comes after 12.1 at the earliest;
    // `lastFrameAt` stays at 10.0 and decides the loss below.
    if (state.phase == LiveSourceState::Phase::Playing && now - quietFrom > limit) {
        feed->reconnect();
        quietFrom = now;
    }
    if (!picture.empty() && lostSince < 0.0 && now - lastFrameAt > limit) {
        // Set to the last frame, not to now, so a source back at 14.0 reports a gap of 4 seconds.
        // It also keeps the loss from being reported again on each update.
        lostSince = lastFrameAt;
        news.lost = true;
        report("no signal from " + feed->label() + ": the picture holds its last frame while it is opened again (key I "
               "or /lumivex/input/reopen: at once)",
               true);
    }
    return news;
}

void LiveInput::reopen(double now) {
    if (!feed->isOpen()) {
        report("no input to reopen", true);
        return;
    }
    report("reopening " + feed->label(), false);
    if (feed->live()) {
        feed->reconnect();
        quietFrom = now;
        return;
    }
    // A file is read again beside the one shown, as a dropped one is.
    const std::string path = inputPath;
    // Copies, because open() takes references and may assign to these same members.
    const media::InputFormat source = inputSource;
    open(path, source, now);
}

void LiveInput::close() {
    next.reset();
    feed->close();
}

int LiveInput::pictureWidth() const { return picture.empty() ? feed->frameWidth() : picture.width; }
int LiveInput::pictureHeight() const { return picture.empty() ? feed->frameHeight() : picture.height; }

// Hands each picture out once. The pointer is to the member itself, so its contents change when a
// later update() takes a frame.
const media::Image* LiveInput::pictureToSend() {
    if (!pending) return nullptr;
    pending = false;
    return &picture;
}

bool LiveInput::waiting(double now) const {
    // Ends with the first picture, a failure or the time limit, so a scripted run cannot wait
    // forever.
    return feed->isOpen() && picture.empty() && !failed && now - openedAt < kFirstFrameWait;
}

InputView LiveInput::view(double now) const {
    InputSnapshot s;
    s.open = feed->isOpen();
    s.live = feed->live();
    s.failed = failed;
    s.hasPicture = !picture.empty();
    s.label = feed->label();
    s.ownSize = feed->sourceSize();
    s.width = picture.width;
    s.height = picture.height;
    s.rate = feed->sourceRate();
    // Only a still picture fills this; for other kinds the field keeps its default.
    if (feed->kind() == InputKind::Picture) s.pictureSize = s.ownSize;
    s.source = feed->liveState();
    s.now = now;
    s.openedAt = openedAt;
    s.lostSince = lostSince;
    InputView v = viewInput(s);
    if (next) v.panel += "  (opening " + next->label() + ")";
    return v;
}

}  // namespace live
