/*
 * Fills the gaps in a clip's colour tags and turns formats and tags into the values and names
 * other code needs. resolveColour() decides by picture size and pixel format; the name functions
 * best get its result, since they have a fallback but no knowledge of the size. None of the
 * functions keeps state.
 */
#include "media/colour_description.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {
namespace {

// Players take a picture of more than SD's lines or width for HD.
bool isHdSize(int width, int height) { return width > 1024 || height > 576; }

bool isRgbFormat(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

// These formats say full range by themselves, so a clip without a range tag still resolves to
// full.
bool isFullRangeYuv(AVPixelFormat format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

ColourDescription resolveColour(const ColourDescription& tagged, int width, int height, AVPixelFormat format) {
    ColourDescription c = tagged;
    const bool hd = isHdSize(width, height);
    // An RGB tag is replaced as well, because it names no YUV matrix. Untagged 1280x720 gets
    // BT.709, 720x576 BT.470BG and 720x480 SMPTE 170M; 1024x576 still counts as SD.
    if (c.matrix == AVCOL_SPC_UNSPECIFIED || c.matrix == AVCOL_SPC_RESERVED || c.matrix == AVCOL_SPC_RGB)
        c.matrix = hd ? AVCOL_SPC_BT709 : (height == 576 ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M);
    if (c.range == AVCOL_RANGE_UNSPECIFIED)
        c.range = isRgbFormat(format) || isFullRangeYuv(format) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    if (c.primaries == AVCOL_PRI_UNSPECIFIED || c.primaries == AVCOL_PRI_RESERVED || c.primaries == AVCOL_PRI_RESERVED0)
        c.primaries = hd ? AVCOL_PRI_BT709 : (height == 576 ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M);
    if (c.transfer == AVCOL_TRC_UNSPECIFIED || c.transfer == AVCOL_TRC_RESERVED || c.transfer == AVCOL_TRC_RESERVED0)
        c.transfer = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    return c;
}

int bitsPerComponent(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d ? d->comp[0].depth : 0;
}

std::string scaleMatrixName(AVColorSpace matrix) {
    switch (matrix) {
        case AVCOL_SPC_BT709: return "bt709";
        case AVCOL_SPC_BT470BG: return "bt470";
        case AVCOL_SPC_SMPTE170M: return "smpte170m";
        case AVCOL_SPC_SMPTE240M: return "smpte240m";
        case AVCOL_SPC_FCC: return "fcc";
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return "bt2020";
        // An unresolved or unlisted matrix is named BT.709 whatever the picture's size.
        default: return "bt709";
    }
}

std::string scaleRangeName(AVColorRange range) { return range == AVCOL_RANGE_JPEG ? "pc" : "tv"; }

}  // namespace media
