// Clips: ffmpeg decodes to raw RGBA on a pipe, the plugin lights each
// frame, ffmpeg encodes what comes back on another pipe. A picture can
// stand in for the clip (the same frame every time) to show an animated
// look. The module's clock is driven (module_clock.h): frame k is exactly
// k/fps after the first on it, with no waiting, so a render takes only the
// time its work takes and two renders of one job are the same. A module
// whose clock cannot be driven gets its frames paced as frame_pacer.h
// explains, so its looks still move at their real speed.
//
// Everything that can refuse the job does so before the first frame: the
// sizes come from probes (ffprobe, the picture's header) and are checked
// before anything is decoded, and only a few frames are ever held in
// memory. A clip file is written to a temporary file (pending_file.h) and
// put in place of the output only when ffmpeg finished it and every
// expected frame came. The clip's sound goes along (output_formats.h).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "ffgl_host/clock_imports.h"
#include "lumivex_render/clip_plan.h"
#include "lumivex_render/look_timing.h"
#include "lumivex_render/render_modes.h"
#include "media/child_process.h"
#include "media/ffmpeg_commands.h"
#include "media/ffmpeg_messages.h"
#include "media/file_kinds.h"
#include "media/image_io.h"
#include "media/output_formats.h"
#include "media/pending_file.h"
#include "media/sequence_pattern.h"
#include "media/size_limits.h"

namespace renderer {
namespace {

const char* const kNoFfmpeg =
    "clips need ffmpeg, which is not on the PATH (install it: apt-get install ffmpeg, or bash scripts/setup.sh)";
const media::ProgressUnit kFrames{"frame", "fps"};

bool probeClip(const RenderJob& job, media::ClipInfo& info, std::string& error) {
    const Options& o = job.options;
    if (media::findOnPath("ffprobe").empty()) {
        error = "clips need ffprobe (part of ffmpeg), which is not on the PATH";
        return false;
    }
    media::SequenceInput sequence;
    sequence.sequence = media::isSequencePattern(o.input);
    sequence.rate = o.rate.empty() ? media::rateText(media::kDefaultFps) : o.rate;
    sequence.startNumber = job.sequenceStart;
    media::ChildProcess probe;
    if (!probe.start(media::probeCommand(o.input, sequence), false, true, error, media::ErrorStream::Captured))
        return false;
    const std::string answer = probe.readAll();
    probe.closeOutput();
    const int rc = probe.wait();
    std::string why;
    if (rc != 0 || !media::parseProbe(answer, info, why)) {
        error = o.input + ": ffmpeg cannot read it as a clip" + (why.empty() ? "" : " (" + why + ")") +
                media::toolMessageBlock(probe.errorText());
        return false;
    }
    return true;
}

bool takesSound(const std::string& output) {
    const media::OutputFormat* format =
        media::isSequencePattern(output) ? nullptr : media::outputFormat(media::lowerExtension(output));
    return format && format->audioCodec[0] != '\0';
}

// ffmpeg's complaint about a write, in the words of the other writes: a
// full disk names the output, not a temporary file.
std::string encoderFailure(const std::string& output, const std::string& messages) {
    if (messages.find("No space left on device") != std::string::npos) return media::writeFailure(output, ENOSPC);
    if (messages.find("Disk quota exceeded") != std::string::npos) return media::writeFailure(output, EDQUOT);
    if (messages.find("File too large") != std::string::npos) return media::writeFailure(output, EFBIG);
    return "ffmpeg could not write " + output + media::toolMessageBlock(messages);
}

// ffmpeg writes each picture of a sequence as NAME.tmp and renames it when
// whole; one it could not finish stays behind under that name.
void removeUnfinishedFrames(const std::string& output, long written) {
    media::SequencePattern pattern;
    std::string error;
    if (!media::parseSequencePattern(output, pattern, error)) return;
    const std::string folder = pattern.folder.empty() ? "" : pattern.folder + "/";
    for (long n = 1; n <= written + 2; ++n) unlink((folder + media::sequenceName(pattern, n) + ".tmp").c_str());
}

// The Speed the clip plays at: the last value the user set, else the
// plugin's default.
float clipSpeed(const RenderJob& job) {
    if (!job.speed) return 0.0f;
    float speed = job.speed->defaultValue;
    for (const session::ParamSetting& s : job.settings)
        if (s.index == job.speed->index) speed = s.value;
    return speed;
}

}  // namespace

int renderVideo(session::EffectSession& session, const RenderJob& job) {
    const Options& o = job.options;
    if (media::findOnPath("ffmpeg").empty()) return fail(kNoFfmpeg);
    std::string error;

    // What comes in, its size as shown, and what goes out: all known and
    // checked before any decoding.
    media::PictureInfo pictureInfo;
    media::ClipInfo clip;
    ClipPlan plan;
    int width = 0, height = 0;
    if (o.inputIsPicture) {
        if (!media::probePicture(o.input, pictureInfo, error)) return refuse(error);
        if (!media::fitOutputSize(pictureInfo.width, pictureInfo.height, o.width, o.height, width, height, error))
            return fail(error);
        media::fitEncoder(o.output, width, height);
        if (!media::checkPictureWork(pictureInfo.width, pictureInfo.height, width, height, error)) return fail(error);
        plan = planPictureClip(o);
    } else {
        if (!probeClip(job, clip, error)) return fail(error);
        if (!media::fitOutputSize(clip.width, clip.height, o.width, o.height, width, height, error)) return fail(error);
        media::fitEncoder(o.output, width, height);
        plan = planDecodedClip(o, clip);
        if (clip.hasAudio && o.audio && !takesSound(o.output))
            note(o.input + " has sound, which " + o.output + " cannot hold: it has none");
    }
    if (!session.start(width, height, error)) return fail(error);

    media::Image picture;
    if (o.inputIsPicture) {
        if (!media::readPicture(o.input, picture, error)) return fail(error);
        picture = media::resizeImage(picture, width, height);
    }
    session.apply(job.settings);
    const FramePacer pacer(plan.fps, clipSpeed(job), job.speed ? job.speed->max : 0.0f);

    // A clip file goes to a temporary file, unnamed where the file system
    // allows; a sequence's frames each to a temporary name of their own,
    // renamed when complete (none of them is an input frame: checked
    // before). PNG frames are written here, other pictures by ffmpeg.
    media::PendingFile pending;
    const bool sequenceOut = media::isSequencePattern(o.output);
    const bool ownFrames = sequenceOut && media::lowerExtension(o.output) == "png";
    media::SequencePattern frameNames;
    if (ownFrames && !media::parseSequencePattern(o.output, frameNames, error)) return refuse(error);
    if (!sequenceOut && !pending.create(o.output, error, media::PendingFile::Kind::Unnamed)) return fail(error);

    // A child that stops reading must not kill us with SIGPIPE: the failed
    // write says it, and ffmpeg's own message says why.
    signal(SIGPIPE, SIG_IGN);
    media::ChildProcess decoder, encoder;
    if (!o.inputIsPicture) {
        media::DecodeRequest d;
        d.input = o.input;
        d.sequence = media::isSequencePattern(o.input);
        if (d.sequence) {
            d.inputRate = plan.rate;
            d.startNumber = job.sequenceStart;
        } else if (o.fps > 0) {
            d.outputRate = plan.rate;
        }
        d.width = width;
        d.height = height;
        d.duration = o.duration;
        if (!decoder.start(media::decodeCommand(d), false, true, error, media::ErrorStream::Captured))
            return fail(error);
    }
    media::EncodeRequest e{o.output, width, height, plan.rate};
    e.writeTo = sequenceOut ? std::string() : pending.path();
    e.quality = o.quality;
    if (o.audio && clip.hasAudio) {
        e.audioFrom = o.input;
        e.audioCodec = clip.audioCodec;
        e.audioSeconds = o.duration;
    }
    if (!ownFrames && !encoder.start(media::encodeCommand(e), true, false, error, media::ErrorStream::Captured))
        return fail(error);

    const bool keepAlpha = media::outputKeepsAlpha(o.output);
    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    media::Image in(o.inputIsPicture ? 0 : width, o.inputIsPicture ? 0 : height), out;
    media::ProgressLine progress(!o.quiet);
    // A driven clock takes the exact rate; without one, frames are paced.
    long long rateNum = 0, rateDen = 1;
    const bool driven = session.clockDriven() && media::rateFraction(plan.rate, rateNum, rateDen);
    const float drivenSpeed = pacer.speedFor(1.0 / plan.fps);
    int64_t firstClock = 0;
    long done = 0;
    double lastStart = 0.0;
    bool partialFrame = false, encoderGone = false;
    for (;;) {
        if (o.inputIsPicture) {
            if (done >= plan.total) break;
            if (done == 0) session.setInput(picture);
        } else {
            size_t got = 0;
            if (!decoder.readExactly(in.rgba.data(), frameBytes, got)) {
                partialFrame = got != 0;
                break;
            }
            session.setInput(in);
        }
        const double outputTime = double(done) / plan.fps;
        if (o.beatGiven)
            session.setBeat(float(o.bpm), float(FramePacer::barPhaseAt(o.barPhase, o.bpm, outputTime)));
        // The host's time for modules that follow it: the clip's time.
        session.setTime(o.time + outputTime);
        if (done == 0) {
            if (!renderAtLookTime(session, job.speed, o.time, progress, lastStart, error)) return fail(error);
            firstClock = ffglhost::ModuleClock::now();
        } else if (driven) {
            // Frame k is k/fps after the first on the module's clock, to the
            // nanosecond, however long drawing took.
            ffglhost::ModuleClock::set(ffglhost::drivenClockAt(firstClock, done, rateNum, rateDen));
            if (job.speed) session.setFloat(job.speed->index, drivenSpeed);
            if (!session.renderFrame(error)) return fail(error);
        } else {
            media::sleepUntil(pacer.earliestStart(lastStart));
            const double now = media::hostSeconds();
            if (job.speed) session.setFloat(job.speed->index, pacer.speedFor(now - lastStart));
            lastStart = now;
            if (!session.renderFrame(error)) return fail(error);
        }
        session.readFrameInto(out, !keepAlpha);
        if (ownFrames) {
            const std::string name = (frameNames.folder.empty() ? "" : frameNames.folder + "/") +
                                     media::sequenceName(frameNames, done + 1);  // numbered from 1, as ffmpeg does
            if (!writeWholePng(name, out, error)) return fail(error);
        } else if (!encoder.writeAll(out.rgba.data(), frameBytes)) {
            encoderGone = true;
            break;
        }
        ++done;
        progress.count(done, plan.total, kFrames);
    }

    encoder.closeInput();
    const int encoded = ownFrames ? 0 : encoder.wait();
    const int decoded = o.inputIsPicture ? 0 : (decoder.closeOutput(), decoder.wait());
    const std::string readMessages = o.inputIsPicture ? std::string() : media::toolMessageBlock(decoder.errorText());
    // ffmpeg 5 can end with success after failing to write the end of a
    // file (a full disk while it writes an MP4's index): its own words say so.
    const std::string encoderMessages = ownFrames ? std::string() : encoder.errorText();
    const bool unwritten = encoderMessages.find("Error writing trailer") != std::string::npos ||
                           encoderMessages.find("Error closing file") != std::string::npos;
    if (encoderGone || encoded != 0 || unwritten) {
        if (sequenceOut) removeUnfinishedFrames(o.output, done);
        return fail(encoderFailure(o.output, encoderMessages));
    }
    if (decoded != 0) return fail("ffmpeg could not read " + o.input + readMessages);
    if (partialFrame) return fail(o.input + ": the last frame came incomplete" + readMessages);
    if (done == 0) return fail(o.input + ": no frames" + readMessages);
    if (endedEarly(done, plan))
        return fail(o.input + ": the clip ended early: " + std::to_string(done) + " of " +
                    media::countText(plan.total, "frame") + " read" + readMessages);
    if (!sequenceOut && !pending.commit(error)) return fail(error);
    progress.finish("wrote " + o.output + " (" + media::countText(done, "frame") + ", " + std::to_string(width) + "x" +
                    std::to_string(height) + " at " + media::rateLabel(plan.rate) + ")");
    return 0;
}

}  // namespace renderer
