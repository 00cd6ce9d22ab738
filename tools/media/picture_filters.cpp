#include "media/picture_filters.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {

std::string toRgbaFilters(const ToRgbaRequest& r) {
    std::string filters;
    // bwdif's send_frame gives one progressive frame per interlaced one:
    // the clip keeps its frame times.
    if (r.interlaced) filters += "bwdif=mode=send_frame:parity=auto:deint=all,";
    if (!r.rate.empty()) filters += "fps=" + r.rate + ",";
    // The effect lights the picture as it is seen: a phone's upright clip
    // upright, so "light from above" is from above.
    if (r.rotation == 90) filters += "transpose=clock,";
    if (r.rotation == 180) filters += "hflip,vflip,";
    if (r.rotation == 270) filters += "transpose=cclock,";
    filters += "scale=" + std::to_string(r.width) + ":" + std::to_string(r.height) +
               ":flags=area:in_color_matrix=" + scaleMatrixName(r.colour.matrix) +
               ":in_range=" + scaleRangeName(r.colour.range) + ":out_range=pc,format=rgba";
    return filters;
}

std::string fromRgbaFilters(const ColourDescription& colour, AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const char* name = av_get_pix_fmt_name(format);
    if (d && (d->flags & AV_PIX_FMT_FLAG_RGB)) return std::string("format=") + name;
    return "scale=out_color_matrix=" + scaleMatrixName(colour.matrix) +
           ":out_range=" + scaleRangeName(colour.range) + ",format=" + name;
}

}  // namespace media
