/*
 * Builds filter graph texts in libavfilter's syntax; nothing is run here. toRgbaFilters joins its
 * stages in the order deinterlace, frame rate, turn, colour and scale. Each optional stage brings
 * its own trailing comma and the last stage has none, so any mix of them forms a valid chain.
 * isHdr decides whether toneMapFilters goes in before the scaling, and fromRgbaFilters writes the
 * way back to an encoder's format.
 */
#include "media/picture_filters.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {

bool isHdr(const ColourDescription& c) {
    return c.transfer == AVCOL_TRC_SMPTE2084 || c.transfer == AVCOL_TRC_ARIB_STD_B67;
}

ColourDescription sdrOf(const ColourDescription&) {
    return {AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, AVCOL_PRI_BT709, AVCOL_TRC_BT709};
}

// The text ends with a comma, so another filter must follow it. A transfer other than HLG is read
// as PQ, an unlisted matrix as 2020_ncl, and a range other than JPEG as limited.
std::string toneMapFilters(const ColourDescription& hdr) {
    const std::string transfer = hdr.transfer == AVCOL_TRC_ARIB_STD_B67 ? "arib-std-b67" : "smpte2084";
    const std::string matrix = hdr.matrix == AVCOL_SPC_BT2020_CL ? "2020_cl" : hdr.matrix == AVCOL_SPC_BT709 ? "709" : "2020_ncl";
    const std::string primaries = hdr.primaries == AVCOL_PRI_BT709 ? "709" : "2020";
    return "zscale=tin=" + transfer + ":min=" + matrix + ":pin=" + primaries + ":rin=" +
           (hdr.range == AVCOL_RANGE_JPEG ? "full" : "limited") +
           ":t=linear:npl=203,format=gbrpf32le,zscale=p=709,tonemap=tonemap=mobius:param=0.8:desat=0,"
           "zscale=t=709:m=709:r=full,format=gbrp,";
}

std::string toRgbaFilters(const ToRgbaRequest& r) {
    std::string filters;
    // bwdif's send_frame gives one progressive frame per interlaced one:
    // the clip keeps its frame times.
    if (r.interlaced) filters += "bwdif=mode=send_frame:parity=auto:deint=all,";
    if (!r.rate.empty()) filters += "fps=" + r.rate + ",";
    // The effect lights the picture as it is seen: a phone's upright clip
    // upright, so "light from above" is from above.
    if (r.rotation == 90) filters += "transpose=clock,";
    // A half turn is a flip on both axes; an angle that is not one of these three adds no filter.
    if (r.rotation == 180) filters += "hflip,vflip,";
    if (r.rotation == 270) filters += "transpose=cclock,";
    // Tone mapping already leaves full-range RGB, so this scale names no input matrix or range.
    if (isHdr(r.colour)) {
        filters += toneMapFilters(r.colour);
        return filters + "scale=" + std::to_string(r.width) + ":" + std::to_string(r.height) + ":flags=area,format=rgba";
    }
    filters += "scale=" + std::to_string(r.width) + ":" + std::to_string(r.height) +
               ":flags=area:in_color_matrix=" + scaleMatrixName(r.colour.matrix) +
               ":in_range=" + scaleRangeName(r.colour.range) + ":out_range=pc,format=rgba";
    return filters;
}

std::string fromRgbaFilters(const ColourDescription& colour, AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const char* name = av_get_pix_fmt_name(format);
    // An RGB format has no YUV matrix to choose, so naming the format is enough.
    if (d && (d->flags & AV_PIX_FMT_FLAG_RGB)) return std::string("format=") + name;
    return "scale=out_color_matrix=" + scaleMatrixName(colour.matrix) +
           ":out_range=" + scaleRangeName(colour.range) + ",format=" + name;
}

}  // namespace media
