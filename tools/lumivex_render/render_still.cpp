// A picture in, the lit picture out as PNG.
#include "lumivex_render/image_io.h"
#include "lumivex_render/look_clock.h"
#include "lumivex_render/render_modes.h"

namespace lumivex {

int renderStill(EffectSession& session, const RenderJob& job) {
    const Options& o = job.options;
    Image picture;
    std::string error;
    if (!readPicture(o.input, picture, error)) return fail(error);
    int width = 0, height = 0;
    fitSize(picture.width, picture.height, o.width, o.height, width, height);
    if (!session.start(width, height, error)) return fail(error);
    session.apply(job.settings);
    if (o.beatGiven) session.setBeat(float(o.bpm), float(o.barPhase));
    session.setInput(resizeImage(picture, width, height));
    ProgressLine progress(!o.quiet);
    double frameStart = 0.0;
    if (!renderAtLookTime(session, job.speed, o.time, progress, frameStart, error)) return fail(error);
    if (!writePng(o.output, session.readFrame(), error)) return fail(error);
    progress.finish("wrote " + o.output + " (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    return 0;
}

}  // namespace lumivex
