/*
 * Starts a session on the input picture at the given size, and writes a finished image as a PNG
 * through a pending file.
 */
#include "lumivex_render/picture_job.h"

#include "media/image_io.h"
#include "media/pending_file.h"

namespace renderer {

bool startOnPicture(session::EffectSession& session, const RenderJob& job, int width, int height, std::string& error) {
    const Options& o = job.options;
    if (!session.start(width, height, error)) return false;
    media::Image picture;
    if (!media::readPicture(o.input, picture, error)) return false;
    session.apply(job.settings);
    if (o.beatGiven) session.setBeat(float(o.bpm), float(o.barPhase));
    session.setInput(media::resizeImage(picture, width, height));
    return true;
}

// Each step runs only if the one before it succeeded, so commit is not reached after a failed
// write.
bool writeWholePng(const std::string& output, const media::Image& image, std::string& error) {
    media::PendingFile pending;
    return pending.create(output, error, media::PendingFile::Kind::Unnamed) &&
           media::writePng(pending.path(), image, error, output) && pending.commit(error);
}

}  // namespace renderer
