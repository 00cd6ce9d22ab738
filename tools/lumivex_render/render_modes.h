// The renderer's kinds of work, each on a loaded plugin. They return the
// process exit code (0 done, 1 failed, 2 an input refused) and print their
// own messages.
#pragma once

#include <string>
#include <vector>

#include "lumivex_render/cli_options.h"
#include "media/image.h"
#include "session/effect_session.h"
#include "hosting/core/param_values.h"

namespace renderer {

struct RenderJob {
    const Options& options;
    std::vector<hosting::ParamSetting> settings;  // --look, --set, --speed, resolved
    const hosting::ParamInfo* speed = nullptr;    // the plugin's "Speed", if any
    long sequenceStart = -1;             // an input sequence's first frame number
    long sequenceFrames = 0;             // its frames up to the first gap
};

int renderStill(session::EffectSession& session, const RenderJob& job);
int renderGallery(session::EffectSession& session, const RenderJob& job);
int renderVideo(session::EffectSession& session, const RenderJob& job);

// What a still and a gallery share (render_still.cpp): the session started
// at the output size with the job's settings and the input picture (0, or
// the exit code it printed: 2 for a picture that cannot be decoded), and
// the PNG written whole (under a temporary name, renamed onto the output
// when complete).
int startOnPicture(session::EffectSession& session, const RenderJob& job, int width, int height);
bool writeWholePng(const std::string& output, const media::Image& image, std::string& error);

// Prints "lumivex-render: <message>" on standard error; returns 1.
int fail(const std::string& message);
// The same for a job refused before any work (an input that is no
// picture this program reads); returns 2.
int refuse(const std::string& message);
// Prints "lumivex-render: note: <message>" on standard error: something the
// user did not ask for but should know (--quiet keeps it).
void note(const std::string& message);

}  // namespace renderer
