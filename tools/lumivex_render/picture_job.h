// What a still and a gallery share: the session started at the output size
// with the job's settings and the input picture, and the PNG written whole
// (under a temporary name, renamed onto the output when complete).
#pragma once

#include <string>

#include "lumivex_render/render_modes.h"
#include "media/image.h"

namespace renderer {

bool startOnPicture(session::EffectSession& session, const RenderJob& job, int width, int height, std::string& error);
bool writeWholePng(const std::string& output, const media::Image& image, std::string& error);

}  // namespace renderer
