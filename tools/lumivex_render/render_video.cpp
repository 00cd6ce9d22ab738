// Clips: FFmpeg's libraries decode the input in this process, the plugin
// lights each frame, the libraries encode what comes back. Every frame
// keeps its own time from decoder to encoder, so a variable-rate clip stays
// in step with its sound; --fps asks for a constant rate on purpose (the
// fps filter). A picture can stand in for the clip (the same frame every
// time) to show an animated look.
//
// The module's clock is driven (module_clock.h) from the frame's time: a
// frame t seconds after the first is exactly t later on the module's clock,
// with no waiting, so a render takes only the time its work takes and two
// renders of one job are the same. A module whose clock cannot be driven
// gets its frames paced as frame_pacer.h explains.
//
// Everything that can refuse the job does so before the output is made:
// the sizes and the first picture are known first. A clip file is written
// to a temporary file with no name (pending_file.h) and linked in place of
// the output only when the trailer is written; a sequence's frames each
// under a temporary name, renamed when whole.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <thread>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "hosting/core/clock_imports.h"
#include "lumivex_render/clip_plan.h"
#include "hosting/core/stream_clock.h"
#include "lumivex_render/look_timing.h"
#include "lumivex_render/render_modes.h"
#include "media/av_errors.h"
#include "media/bounded_queue.h"
#include "media/clip_sink.h"
#include "media/clip_source.h"
#include "media/ffmpeg_picture.h"
#include "media/rgba_frames.h"
#include "media/frame_image.h"
#include "media/image_io.h"
#include "media/pending_file.h"
#include "media/picture_filters.h"
#include "media/sequence_sink.h"
#include "media/size_limits.h"

namespace renderer {
namespace {

const media::ProgressUnit kFrames{"frame", "fps"};

// The Speed the clip plays at: the last value the user set, else the
// plugin's default.
float clipSpeed(const RenderJob& job) {
    if (!job.speed) return 0.0f;
    float speed = job.speed->defaultValue;
    for (const hosting::ParamSetting& s : job.settings)
        if (s.index == job.speed->index) speed = s.value;
    return speed;
}

media::SourceRequest sourceRequest(const RenderJob& job, const ClipPlan& plan) {
    const Options& o = job.options;
    if (o.source.kind != media::SourceKind::Sequence) return media::fileSource(o.input);
    media::SourceRequest r;
    r.userPath = o.input;
    r.url = "file:" + o.input;
    r.format = "image2";
    r.options = {{"framerate", plan.rate}, {"pattern_type", "sequence"}};
    if (job.sequenceStart >= 0) r.options.push_back({"start_number", std::to_string(job.sequenceStart)});
    return r;
}

}  // namespace

int renderVideo(session::EffectSession& session, const RenderJob& job) {
    const Options& o = job.options;
    const media::SinkDescription& sink = o.sink;
    std::string error;

    // What comes in, its size, and what goes out: all known and checked
    // before the output is made.
    media::ClipSource source;
    media::PictureInfo pictureInfo;
    ClipPlan plan;
    int width = 0, height = 0;
    if (o.inputIsPicture) {
        if (!media::probePicture(o.input, pictureInfo, error)) return refuse(error);
        if (!media::fitOutputSize(pictureInfo.width, pictureInfo.height, o.width, o.height, width, height, error))
            return fail(error);
        media::fitEncoder(sink, width, height);
        if (!media::checkPictureWork(pictureInfo.width, pictureInfo.height, width, height, error)) return fail(error);
        plan = planPictureClip(o);
    } else {
        plan = planDecodedClip(o, media::VideoFacts(), job.sequenceFrames);
        if (!source.open(sourceRequest(job, plan), error)) return refuse(error);
        const media::VideoFacts& v = source.video();
        if (!media::fitOutputSize(v.shownWidth(), v.shownHeight(), o.width, o.height, width, height, error))
            return fail(error);
        media::fitEncoder(sink, width, height);
        plan = planDecodedClip(o, v, job.sequenceFrames);
    }

    // The first picture, before anything is made: an input that holds none
    // is refused.
    const bool sequenceIn = o.source.kind == media::SourceKind::Sequence;
    const bool constantRate = o.fps > 0 || plan.constantForOutput;
    media::RgbaFrames frames(source, {o.input, constantRate && !sequenceIn ? plan.rate : std::string(), width, height});
    media::FramePtr rgba = media::newFrame();
    std::vector<media::PacketPtr> others;
    media::Image picture;
    AVRational timeBase{1, 25};
    int64_t originPts = 0;
    if (o.inputIsPicture) {
        if (!media::readPicture(o.input, picture, error)) return refuse(error);
        picture = media::resizeImage(picture, width, height);
        long long num = 25, den = 1;
        media::rateFraction(plan.rate, num, den);
        timeBase = AVRational{int(den), int(num)};
    } else {
        if (!frames.next(rgba.get(), others, error))
            return error.empty() ? refuse(o.input + ": holds no picture that can be decoded") : refuse(error);
        timeBase = frames.timeBase();
        originPts = rgba->pts == AV_NOPTS_VALUE ? 0 : rgba->pts;
        if (frames.deinterlaced())
            note(o.input + " is interlaced: its fields are woven into whole frames (bwdif), the output is progressive");
        if (frames.toneMapped())
            note(o.input + " is HDR (" + av_color_transfer_name(frames.sourceColour().transfer) + ", " +
                 av_color_primaries_name(frames.sourceColour().primaries) +
                 "): it is tone-mapped to SDR BT.709 (FFmpeg's zscale and tonemap, white at 203 cd/m2, highlights "
                 "rolled off), lit as an SDR display shows it, and written as 8-bit SDR tagged BT.709; HDR mastering "
                 "and light-level data do not apply to it and are left out");
        else if (media::bitsPerComponent(source.video().format) > 8)  // the plugin's frames are RGBA8
            note(o.input + " has " + std::to_string(media::bitsPerComponent(source.video().format)) +
                 "-bit pictures: the effect works in 8 bits, and so is the output");
    }
    if (!session.start(width, height, error)) return fail(error);
    session.apply(job.settings);
    if (o.inputIsPicture) session.setInput(picture);
    const FramePacer pacer(plan.fps, clipSpeed(job), job.speed ? job.speed->max : 0.0f);
    hosting::StreamClock streamClock(job.speed ? job.speed->max : 0.0f);
    streamClock.setSpeed(clipSpeed(job));
    streamClock.setStartLook(o.time);

    // Where the frames go.
    const media::VideoFacts& facts = source.video();
    const bool alphaIn = !o.inputIsPicture && facts.alpha;
    const bool keepAlpha = sink.kind == media::SinkKind::PngSequence || (alphaIn && sink.keepsAlpha);
    media::PendingFile pending;
    media::ClipSink clip;
    media::SequenceSink pictures;
    media::SequencePattern pngNames;
    const media::ColourDescription colour =
        o.inputIsPicture ? media::resolveColour({}, width, height, AV_PIX_FMT_RGBA) : frames.colour();
    if (sink.kind == media::SinkKind::PngSequence) {
        if (!media::parseSequencePattern(o.output, pngNames, error)) return refuse(error);
    } else if (sink.kind == media::SinkKind::PictureSequence) {
        if (!pictures.open(o.output, width, height, colour, keepAlpha, o.quality, error)) return fail(error);
    } else {
        if (!pending.create(o.output, error, media::PendingFile::Kind::Unnamed)) return fail(error);
        media::SinkRequest r;
        r.userPath = o.output;
        r.format = sink.format;
        r.fd = pending.descriptor();
        r.video.width = width;
        r.video.height = height;
        r.video.timeBase = timeBase;
        r.video.frameRate = o.inputIsPicture || constantRate || sequenceIn ? av_inv_q(timeBase) : facts.frameRate;
        r.video.aspect = o.inputIsPicture ? AVRational{1, 1} : rgba->sample_aspect_ratio;
        r.video.colour = colour;
        r.video.alpha = keepAlpha;
        r.quality = o.quality;
        r.streamsFrom = o.inputIsPicture ? nullptr : &source;
        r.sound = o.audio;
        r.pictureStart = av_rescale_q(originPts, timeBase, AV_TIME_BASE_Q);
        if (!clip.open(r, error)) return fail(error);
        if (plan.constantForOutput && plan.variableIn)
            note(o.input + " has a variable frame rate, and " + o.output + " holds one rate: it is written at " +
                 media::rateLabel(plan.rate) + ", the rate that keeps it in sync (frames repeated or dropped by their times)");
        for (const std::string& line : clip.notes()) note(line);
    }

    // Three stages: the decoder's thread reads and converts pictures ahead,
    // premultiplied where they have alpha; this thread only copies each into
    // a pixel buffer, draws, and copies the frame out into an encoder buffer
    // two frames later, so its read-back overlaps the next frame's drawing
    // (EffectSession::startReadFrame); the encoder's thread turns frames back
    // to straight alpha where that is kept and writes them. GL's rows are
    // bottom-up: the two copies walk the rows from the last, so the flip
    // costs nothing. Small queues between the stages: no stage waits for
    // another's whole frame, none runs far ahead.
    constexpr size_t kQueued = 3;
    struct Picture {
        media::FramePtr frame;          // RGBA, top row first, premultiplied
        int64_t pts = 0, duration = 0;  // in timeBase, from the first picture
        AVRational aspect{1, 1};
        std::vector<media::PacketPtr> others;
    };
    media::RgbaFramePool encoderBuffers;  // outlives the stages that hold its frames
    media::BoundedQueue<Picture> decoded(kQueued), drawn(kQueued);
    std::string decodeError, encodeError;
    std::atomic<bool> encodeFailed{false};
    std::thread decoder, encoder;
    auto stopStages = [&] {
        decoded.close();
        drawn.close();
        if (decoder.joinable()) decoder.join();
        if (encoder.joinable()) encoder.join();
    };
    struct Stop {
        std::function<void()> stop;
        ~Stop() { stop(); }
    } stopAtExit{stopStages};

    if (!o.inputIsPicture) {
        const bool premultiplyIn = frames.carriesAlpha();
        decoder = std::thread([&, premultiplyIn, first = std::move(rgba), firstOthers = std::move(others)]() mutable {
            media::FramePtr frame = std::move(first);
            std::vector<media::PacketPtr> met = std::move(firstOthers);
            int64_t previous = -1;
            for (bool have = true; have;) {
                Picture p;
                p.pts = (frame->pts == AV_NOPTS_VALUE ? previous + 1 + originPts : frame->pts) - originPts;
                p.duration = frames.durationOf(frame.get());
                p.aspect = frame->sample_aspect_ratio;
                if (premultiplyIn) {
                    if (av_frame_make_writable(frame.get()) < 0) {
                        decodeError = "out of memory";
                        break;
                    }
                    media::premultiplyFrame(frame.get());
                }
                p.frame = std::move(frame);
                frame = media::newFrame();
                p.others = std::move(met);
                met.clear();
                previous = p.pts;
                if (!decoded.push(std::move(p))) return;
                have = frames.next(frame.get(), met, decodeError);
            }
            // What came after the last picture (sound to its end) goes too.
            if (!met.empty()) {
                Picture tail;
                tail.pts = -1;
                tail.others = std::move(met);
                decoded.push(std::move(tail));
            }
            decoded.close();
        });
    }
    if (sink.kind == media::SinkKind::Clip) {
        encoder = std::thread([&] {
            for (Picture p; drawn.pop(p);) {
                std::string error;
                bool ok = true;
                for (media::PacketPtr& packet : p.others) ok = ok && clip.writeOther(std::move(packet), error);
                if (ok && p.pts >= 0) {
                    AVFrame* frame = p.frame.get();
                    if (keepAlpha) media::unpremultiplyFrame(frame);
                    frame->pts = p.pts;
                    frame->sample_aspect_ratio = p.aspect;
                    ok = clip.writePicture(frame, error);
                }
                p.frame.reset();  // its buffer back to the pool
                if (!ok) {
                    encodeError = error;
                    encodeFailed = true;
                    drawn.close();
                    return;
                }
            }
        });
    }

    // Frames drawn and still being read back, oldest first; each goes on to
    // the encoder once the frames after it are drawn. A false return with no
    // error: the encoder stopped (its own error says why).
    std::deque<Picture> beingRead;
    std::string readError;
    auto handOn = [&](std::string& error) {
        Picture p = std::move(beingRead.front());
        beingRead.pop_front();
        p.frame = media::newFrame();
        if (!p.frame || !encoderBuffers.make(width, height, p.frame.get())) {
            error = "out of memory";
            return false;
        }
        const media::RowsBottomUp rows = media::rowsBottomUp(p.frame.get());
        if (!session.finishReadFrame(rows.first, rows.stride, error)) return false;
        return drawn.push(std::move(p));
    };
    auto handOnAll = [&](std::string& error) {
        while (!beingRead.empty())
            if (!handOn(error)) return false;
        return true;
    };

    media::Image out;
    media::ProgressLine progress(!o.quiet);
    const bool driven = session.clockDriven();
    const int64_t cutPts = o.duration > 0 ? av_rescale_q(int64_t(std::llround(o.duration * 1e6)), AV_TIME_BASE_Q,
                                                         timeBase)
                                          : INT64_MAX;
    int64_t previousPts = 0, endPts = 0;
    long done = 0;
    double lastStart = 0.0;
    for (;;) {
        Picture p;
        if (o.inputIsPicture) {
            if (done >= plan.total) break;
            p.pts = done;  // one frame per tick of 1/rate
            p.duration = 1;
        } else {
            if (!decoded.pop(p)) break;
            if (p.pts < 0) {  // the last packets of the other streams, after every frame
                if (!handOnAll(readError)) break;
                if (!drawn.push(std::move(p))) break;
                continue;
            }
            const media::RowsBottomUp rows = media::rowsBottomUp(p.frame.get());
            if (!session.setInputRows(p.frame->width, p.frame->height, rows.first, rows.stride, error))
                return fail(error);
            p.frame.reset();  // its buffer back to the decoder's pool
        }
        if (encodeFailed) break;
        if (p.pts >= cutPts) {
            // Past the cut: only the other streams' packets met before it go on.
            if (!handOnAll(readError)) break;
            p.pts = -1;
            drawn.push(std::move(p));
            break;
        }
        const double seconds = double(p.pts) * av_q2d(timeBase);
        if (o.beatGiven) session.setBeat(float(o.bpm), float(hosting::barPhaseAt(o.barPhase, o.bpm, seconds)));
        // The host's time for modules that follow it: the clip's time.
        session.setTime(o.time + seconds);
        if (driven) {
            // The frame's own stream time on the module's clock, to the
            // nanosecond, however long drawing took.
            if (!session.renderAt(streamClock, job.speed, hosting::drivenClockAt(0, p.pts, timeBase.den, timeBase.num),
                                  error))
                return fail(error);
        } else if (done == 0) {
            if (!renderAtLookTime(session, job.speed, o.time, progress, lastStart, error)) return fail(error);
        } else {
            media::sleepUntil(pacer.earliestStart(lastStart));
            const double now = media::hostSeconds();
            if (job.speed) session.setFloat(job.speed->index, pacer.speedFor(now - lastStart));
            lastStart = now;
            if (!session.renderFrame(error)) return fail(error);
        }
        if (sink.kind == media::SinkKind::PngSequence) {
            session.readFrameInto(out, !keepAlpha);
            const std::string name = (pngNames.folder.empty() ? "" : pngNames.folder + "/") +
                                     media::sequenceName(pngNames, done + 1);  // numbered from 1, as ffmpeg does
            if (!writeWholePng(name, out, error)) return fail(error);
        } else if (sink.kind == media::SinkKind::PictureSequence) {
            session.readFrameInto(out, !keepAlpha);
            media::FramePtr frame = media::newFrame();
            if (!media::copyImageToFrame(out, frame.get())) return fail("out of memory");
            if (!pictures.writePicture(frame.get(), done + 1, error)) return fail(error);
        }
        const int64_t duration = p.duration > 0 ? p.duration : (p.pts > previousPts ? p.pts - previousPts : 1);
        endPts = std::min(p.pts + duration, cutPts);
        previousPts = p.pts;
        ++done;
        progress.count(done, std::max(plan.total, done), kFrames);
        if (sink.kind == media::SinkKind::Clip) {
            if (!session.startReadFrame(error)) return fail(error);
            beingRead.push_back(std::move(p));
            if (session.framesBeingRead() > session::EffectSession::kFramesHeld && !handOn(readError)) break;
        }
    }
    // The frames still being read back go on; the decoder stops; the encoder
    // writes what was drawn.
    if (readError.empty() && !encodeFailed) handOnAll(readError);
    if (!readError.empty()) return fail(readError);
    decoded.close();
    if (decoder.joinable()) decoder.join();
    drawn.close();
    if (encoder.joinable()) encoder.join();
    if (encodeFailed) return fail(encodeError);
    if (!decodeError.empty()) return fail(decodeError);
    progress.count(done, done, kFrames);  // the estimate gives way to the frames written
    if (!sink.isSequence()) {
        if (!clip.finish(endPts, error)) return fail(error);
        if (!pending.commit(error)) return fail(error);
    }
    if (const long lost = o.inputIsPicture ? 0 : source.lostFrames(); lost > 0)
        note(o.input + " is damaged: " + media::countText(lost, "frame") + " could not be decoded and " +
             (lost == 1 ? "is" : "are") + " missing from the output");
    const std::string rate = o.inputIsPicture || constantRate || sequenceIn ? media::rateLabel(plan.rate)
                             : facts.frameRate.num > 0
                                 ? media::rateLabel(std::to_string(facts.frameRate.num) + "/" +
                                                    std::to_string(facts.frameRate.den))
                                 : std::string("the clip's own frame times");
    progress.finish("wrote " + o.output + " (" + media::countText(done, "frame") + ", " + std::to_string(width) + "x" +
                    std::to_string(height) + " at " + rate + ")");
    return 0;
}

}  // namespace renderer
