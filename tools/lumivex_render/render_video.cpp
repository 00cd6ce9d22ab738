// Clips: ffmpeg decodes to raw RGBA on a pipe, the plugin lights each
// frame, ffmpeg encodes what comes back on another pipe. A picture can
// stand in for the clip (the same frame every time) to show an animated
// look. Frames are paced as frame_pacer.h explains, so the looks move at
// their real speed in the output.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lumivex_render/child_process.h"
#include "lumivex_render/ffmpeg_commands.h"
#include "lumivex_render/frame_pacer.h"
#include "lumivex_render/image_io.h"
#include "lumivex_render/look_clock.h"
#include "lumivex_render/render_modes.h"

namespace lumivex {
namespace {

constexpr double kPictureClipSeconds = 5.0;
constexpr double kDefaultFps = 25.0;

const char* const kNoFfmpeg =
    "clips need ffmpeg, which is not on the PATH (install it: apt-get install ffmpeg, or bash scripts/setup.sh)";

bool probeClip(const Options& o, ClipInfo& info, std::string& error) {
    if (!isSequencePattern(o.input) && access(o.input.c_str(), R_OK) != 0) {
        error = o.input + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    if (findOnPath("ffprobe").empty()) {
        error = "clips need ffprobe (part of ffmpeg), which is not on the PATH";
        return false;
    }
    ChildProcess probe;
    if (!probe.start(probeCommand(o.input), false, true, error)) return false;
    const std::string answer = probe.readAll();
    probe.closeOutput();
    const int rc = probe.wait();
    std::string why;
    if (rc != 0 || !parseProbe(answer, info, why)) {
        error = o.input + ": ffmpeg cannot read it as a clip" + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    return true;
}

// The Speed the clip plays at: the last value the user set, else the
// plugin's default.
float clipSpeed(const RenderJob& job) {
    if (!job.speed) return 0.0f;
    float speed = job.speed->defaultValue;
    for (const ParamSetting& s : job.settings)
        if (s.index == job.speed->index) speed = s.value;
    return speed;
}

std::string frameCount(long done, long total) {
    return total > 0 ? std::to_string(done) + "/" + std::to_string(total) : std::to_string(done);
}

}  // namespace

int renderVideo(EffectSession& session, const RenderJob& job) {
    const Options& o = job.options;
    if (findOnPath("ffmpeg").empty()) return fail(kNoFfmpeg);
    std::string error;

    // What comes in: a picture held for the whole clip, or a decoded clip.
    Image picture;
    ClipInfo clip;
    int width = 0, height = 0;
    double fps = o.fps > 0 ? o.fps : kDefaultFps;
    std::string rate = rateText(fps);
    long expected = 0;
    if (o.inputIsPicture) {
        if (!readPicture(o.input, picture, error)) return fail(error);
        fitSize(picture.width, picture.height, o.width, o.height, width, height);
        expected = std::max(1L, long(std::lround((o.duration > 0 ? o.duration : kPictureClipSeconds) * fps)));
    } else {
        if (!probeClip(o, clip, error)) return fail(error);
        fitSize(clip.width, clip.height, o.width, o.height, width, height);
        if (o.fps <= 0 && !isSequencePattern(o.input)) {
            fps = clip.fps;
            rate = clip.rate;
        }
        const double seconds = o.duration > 0 && (clip.duration <= 0 || o.duration < clip.duration) ? o.duration
                                                                                                     : clip.duration;
        expected = (o.fps > 0 || o.duration > 0) ? long(std::lround(seconds * fps)) : clip.frames;
    }

    fitEncoder(o.output, width, height);
    if (o.inputIsPicture) picture = resizeImage(picture, width, height);
    if (!session.start(width, height, error)) return fail(error);
    session.apply(job.settings);
    const FramePacer pacer(fps, clipSpeed(job), job.speed ? job.speed->max : 0.0f);

    // A child that stops reading must not kill us with SIGPIPE: the failed
    // write says it, and ffmpeg's own message says why.
    signal(SIGPIPE, SIG_IGN);
    ChildProcess decoder, encoder;
    if (!o.inputIsPicture) {
        DecodeRequest d;
        d.input = o.input;
        d.sequence = isSequencePattern(o.input);
        if (d.sequence) d.inputRate = rate;
        else if (o.fps > 0) d.outputRate = rate;
        d.width = width;
        d.height = height;
        d.duration = o.duration;
        if (!decoder.start(decodeCommand(d), false, true, error)) return fail(error);
    }
    EncodeRequest e{o.output, width, height, rate};
    if (!encoder.start(encodeCommand(e), true, false, error)) return fail(error);

    const bool keepAlpha = outputKeepsAlpha(o.output);
    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    Image in(width, height), out;
    ProgressLine progress(!o.quiet);
    long done = 0;
    double lastStart = 0.0;
    bool truncated = false, encoderGone = false;
    for (;;) {
        if (o.inputIsPicture) {
            if (done >= expected) break;
            if (done == 0) session.setInput(picture);
        } else {
            size_t got = 0;
            if (!decoder.readExactly(in.rgba.data(), frameBytes, got)) {
                truncated = got != 0;
                break;
            }
            session.setInput(in);
        }
        const double outputTime = double(done) / fps;
        if (o.beatGiven)
            session.setBeat(float(o.bpm), float(FramePacer::barPhaseAt(o.barPhase, o.bpm, outputTime)));
        if (done == 0) {
            if (!renderAtLookTime(session, job.speed, o.time, progress, lastStart, error)) return fail(error);
        } else {
            sleepUntil(pacer.earliestStart(lastStart));
            const double now = hostSeconds();
            if (job.speed) session.setFloat(job.speed->index, pacer.speedFor(now - lastStart));
            lastStart = now;
            if (!session.renderFrame(error)) return fail(error);
        }
        session.readFrameInto(out, !keepAlpha);
        if (!encoder.writeAll(out.rgba.data(), frameBytes)) {
            encoderGone = true;
            break;
        }
        ++done;
        progress.update("frame " + frameCount(done, expected) + "  (" + rateText(outputTime) + " s of clip)");
    }

    encoder.closeInput();
    const int encoded = encoder.wait();
    const int decoded = o.inputIsPicture ? 0 : (decoder.closeOutput(), decoder.wait());
    if (encoderGone || encoded != 0)
        return fail("ffmpeg could not write " + o.output + " (its message is above)");
    if (decoded != 0) return fail("ffmpeg could not read " + o.input + " (its message is above)");
    if (truncated) return fail(o.input + ": the last frame came incomplete");
    if (done == 0) return fail(o.input + ": no frames");
    progress.finish("wrote " + o.output + " (" + std::to_string(done) + " frames, " + std::to_string(width) + "x" +
                    std::to_string(height) + " at " + rate + " fps)");
    return 0;
}

}  // namespace lumivex
