// A picture in, the lit picture out as PNG. The size is checked from the
// picture's header before it is decoded, and the PNG is written under a
// temporary name and renamed onto the output when complete. The gallery
// starts and writes its sheet the same way.
#include "lumivex_render/look_timing.h"
#include "lumivex_render/render_modes.h"
#include "media/image_io.h"
#include "media/pending_file.h"
#include "media/size_limits.h"

namespace renderer {

int startOnPicture(session::EffectSession& session, const RenderJob& job, int width, int height) {
    const Options& o = job.options;
    std::string error;
    media::Image picture;
    // A picture that cannot be decoded is the input's fault, said before any work.
    if (!media::readPicture(o.input, picture, error)) return refuse(error);
    if (!session.start(width, height, error)) return fail(error);
    session.apply(job.settings);
    if (o.beatGiven) session.setBeat(float(o.bpm), float(o.barPhase));
    session.setInput(media::resizeImage(picture, width, height));
    return 0;
}

bool writeWholePng(const std::string& output, const media::Image& image, std::string& error) {
    media::PendingFile pending;
    return pending.create(output, error, media::PendingFile::Kind::Unnamed) &&
           media::writePng(pending.path(), image, error, output) && pending.commit(error);
}

int renderStill(session::EffectSession& session, const RenderJob& job) {
    const Options& o = job.options;
    media::PictureInfo info;
    std::string error;
    int width = 0, height = 0;
    if (!media::probePicture(o.input, info, error)) return refuse(error);
    if (!media::fitOutputSize(info.width, info.height, o.width, o.height, width, height, error) ||
        !media::checkPictureWork(info.width, info.height, width, height, error))
        return fail(error);
    if (const int refused = startOnPicture(session, job, width, height)) return refused;
    media::ProgressLine progress(!o.quiet);
    double frameStart = 0.0;
    if (!renderAtLookTime(session, job.speed, o.time, progress, frameStart, error)) return fail(error);
    if (!writeWholePng(o.output, session.readFrame(), error)) return fail(error);
    progress.finish("wrote " + o.output + " (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    return 0;
}

}  // namespace renderer
