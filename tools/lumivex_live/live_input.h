// The window's input through its whole life: opened (a dropped one beside
// the current until its first frame, which then takes its place), waited
// for, shown, lost (a live source that gives no frame for a while:
// silenceLimit), reopened, back (maybe at another size). The window asks
// it for the newest picture and for what to show about it (input_view.h);
// it says what happened through the window's `report`, and what the
// recording must know through update()'s answer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/no_copies.h"
#include "lumivex_live/input_feed.h"
#include "lumivex_live/input_view.h"
#include "media/image.h"

namespace live {

// What update() saw this time.
struct InputNews {
    bool lost = false;  // a live source went silent
    bool back = false;  // it came back
    double gap = 0.0;   // back: seconds without a new frame
};

class LiveInput : NoCopies {
public:
    using Report = std::function<void(const std::string& text, bool error)>;
    explicit LiveInput(Report report) : report(std::move(report)) {}

    // The input from now on: the first one, or one dropped onto the window
    // (the current one stays until the new one's first frame). `now` on
    // media::hostSeconds()'s clock, as for every call here.
    void open(const std::string& path, const media::InputFormat& source, double now);
    // Key I, /lumivex/input/reopen: a live source is opened again at once,
    // a file read again.
    void reopen(double now);
    // Once a frame: frames that came, failures, silence.
    InputNews update(double now);
    void close();

    bool isOpen() const { return feed->isOpen(); }
    const std::string& label() const { return feed->label(); }
    const std::string& path() const { return inputPath; }
    // Changes when another input takes the place of this one (not when
    // the same one comes back).
    int generation() const { return replaced; }
    // The size of the pictures it gives (before the first: a file's own,
    // reduced when large; 0 for a live source).
    int pictureWidth() const;
    int pictureHeight() const;
    // The newest picture when the module has not had it yet; null else.
    const media::Image* pictureToSend();
    // A new module instance needs the current picture too.
    void sendAgain() { pending = !picture.empty(); }
    // Nothing shown yet and not given up: a scripted run does not count
    // these frames.
    bool waiting(double now) const;
    InputView view(double now) const;

private:
    void followNext(double now);
    void sayNote();

    Report report;
    std::unique_ptr<InputFeed> feed = std::make_unique<InputFeed>();
    std::string inputPath;
    media::InputFormat inputSource;
    double openedAt = 0.0;
    std::unique_ptr<InputFeed> next;  // a dropped input until its first frame (or failure)
    std::string nextPath;
    media::InputFormat nextSource;
    double nextSince = 0.0;
    media::Image picture;
    bool pending = false;  // a picture the module has not been given yet
    bool failed = false;
    int replaced = 0;
    double lastFrameAt = 0.0;  // when the newest picture came
    double lostSince = -1.0;   // a live source's newest picture, while it is lost
    double quietFrom = 0.0;    // silence counts from here: the newest picture, opening or reopening
    long openingsSeen = 0;     // the live source's openings seen
};

}  // namespace live
