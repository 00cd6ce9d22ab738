// Every look on one contact sheet: a tile per look, titled with its index
// and name as the plugin reports them. Written like a picture: sizes
// checked first, the PNG under a temporary name until complete.
#include <algorithm>
#include <cstring>

#include "lumivex_render/bitmap_font.h"
#include "lumivex_render/look_timing.h"
#include "lumivex_render/render_modes.h"
#include "lumivex_render/tile_layout.h"
#include "media/image_io.h"
#include "media/size_limits.h"

namespace renderer {
namespace {

constexpr int kDefaultTileWidth = 320;
const uint8_t kSheetColor[4] = {22, 22, 26, 255};
const uint8_t kLabelColor[4] = {44, 44, 52, 255};
const uint8_t kTextColor[4] = {236, 236, 240, 255};

// The premultiplied frame over the sheet colour, so the sheet stays opaque.
void overSheet(media::Image& frame) {
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
        const unsigned inverse = 255u - frame.rgba[i + 3];
        for (int c = 0; c < 3; ++c)
            frame.rgba[i + c] = uint8_t(std::min(255u, frame.rgba[i + c] + (kSheetColor[c] * inverse + 127) / 255));
        frame.rgba[i + 3] = 255;
    }
}

}  // namespace

int renderGallery(session::EffectSession& session, const RenderJob& job) {
    const Options& o = job.options;
    const hosting::ParamInfo* look = hosting::findLookParam(session.catalog());
    if (!look) return fail("the plugin has no \"Look\" option parameter to make a gallery of");
    // Tile and sheet sizes from the picture's header, checked before
    // anything is decoded or the sheet allocated.
    media::PictureInfo info;
    std::string error;
    if (!media::probePicture(o.input, info, error)) return refuse(error);
    const bool sizeGiven = o.width != 0 || o.height != 0;
    int width = 0, height = 0;
    if (!media::fitOutputSize(info.width, info.height, sizeGiven ? o.width : kDefaultTileWidth,
                              sizeGiven ? o.height : 0, width, height, error) ||
        !media::checkPictureWork(info.width, info.height, width, height, error))
        return fail(error);
    const SheetLayout layout = layoutSheet(int(look->elements.size()), width, height, o.columns);
    if (!media::checkComposedSize(layout.width, layout.height, error)) return fail(error);

    if (const int refused = startOnPicture(session, job, width, height)) return refused;
    media::Image sheet(layout.width, layout.height);
    media::fillRect(sheet, 0, 0, sheet.width, sheet.height, kSheetColor);

    media::ProgressLine progress(!o.quiet);
    const media::ProgressUnit looks{"look", "looks/s"};
    media::Image frame;
    progress.count(0, long(look->elements.size()), looks);
    for (size_t i = 0; i < look->elements.size(); ++i) {
        const hosting::OptionElement& element = look->elements[i];
        session.setFloat(look->index, element.value);
        if (i == 0) {
            double frameStart = 0.0;
            if (!renderAtLookTime(session, job.speed, o.time, progress, frameStart, error)) return fail(error);
            // Every other tile at the same look time: no more clock.
            if (job.speed) session.setFloat(job.speed->index, 0.0f);
        } else if (!session.renderFrame(error)) {
            return fail(error);
        }
        session.readFrameInto(frame, true);
        overSheet(frame);
        const TilePlace& place = layout.tiles[i];
        media::blit(sheet, frame, place.pictureX, place.pictureY);
        media::fillRect(sheet, place.labelX, place.labelY, width, layout.labelHeight, kLabelColor);
        const std::string title =
            fitText(std::to_string(i) + " " + element.name, layout.textScale, width - 2 * layout.textInset);
        drawText(sheet, place.labelX + layout.textInset, place.labelY + layout.textInset, title, layout.textScale,
                 kTextColor);
        progress.count(long(i + 1), long(look->elements.size()), looks);
    }
    if (!writeWholePng(o.output, sheet, error)) return fail(error);
    progress.finish("wrote " + o.output + " (" + std::to_string(look->elements.size()) + " looks, " +
                    std::to_string(sheet.width) + "x" + std::to_string(sheet.height) + ")");
    return 0;
}

}  // namespace renderer
