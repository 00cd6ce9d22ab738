#include "lumivex_render/picture_job.h"

#include "lumivex_render/image_io.h"
#include "lumivex_render/pending_file.h"

namespace renderer {

bool startOnPicture(EffectSession& session, const RenderJob& job, int width, int height, std::string& error) {
    const Options& o = job.options;
    if (!session.start(width, height, error)) return false;
    Image picture;
    if (!readPicture(o.input, picture, error)) return false;
    session.apply(job.settings);
    if (o.beatGiven) session.setBeat(float(o.bpm), float(o.barPhase));
    session.setInput(resizeImage(picture, width, height));
    return true;
}

bool writeWholePng(const std::string& output, const Image& image, std::string& error) {
    PendingFile pending;
    return pending.create(output, error, PendingFile::Kind::Unnamed) &&
           writePng(pending.path(), image, error, output) && pending.commit(error);
}

}  // namespace renderer
