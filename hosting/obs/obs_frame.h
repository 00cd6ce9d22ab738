// One frame of the filter in OBS's graphics thread, OBS's context current:
// what is under the filter (the source, or the filters before this one)
// drawn into a texture of ours, the effect drawn from it into a texture
// OBS knows, and that texture drawn back through OBS's own default effect,
// so that everything OBS itself binds stays its own.
#pragma once

#include <obs-module.h>

#include <string>

#include "hosting/core/hosted_effect.h"

namespace obsffgl {

enum class FrameResult {
    Drawn,      // the effect's picture was drawn
    Unchanged,  // the effect failed (reason in `error`); the source was drawn as it is
    Skipped,    // nothing to draw from (no size yet); OBS was asked to skip the filter
};

class ObsFrame {
public:
    ObsFrame() = default;
    ObsFrame(const ObsFrame&) = delete;
    ObsFrame& operator=(const ObsFrame&) = delete;

    // `alpha`: how the source's pixels hold alpha (the effect's picture goes
    // back the same way).
    FrameResult render(obs_source_t* filter, hosting::HostedEffect& effect, hosting::Alpha alpha,
                       std::string& error);
    // With OBS's graphics entered.
    void release();

private:
    bool drawInput(obs_source_t* filter, uint32_t width, uint32_t height);
    bool sizeOutput(uint32_t width, uint32_t height);
    void releaseOutput();
    void drawBack(gs_texture_t* texture, uint32_t width, uint32_t height, hosting::Alpha alpha) const;

    gs_texrender_t* input = nullptr;
    gs_texture_t* output = nullptr;
    unsigned outputFbo = 0;
    uint32_t outputWidth = 0, outputHeight = 0;
};

// The GL name of an OBS texture (OBS hands out a pointer to it).
unsigned glTextureName(gs_texture_t* texture);

}  // namespace obsffgl
