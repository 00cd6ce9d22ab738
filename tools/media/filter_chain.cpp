/*
 * Runs frames through a libavfilter graph made from filter text. The two open methods turn a shape
 * into source arguments and hand over to build, which joins a buffer source, the parsed filters
 * and a buffer sink. An open must succeed before the other methods are used, since they pass
 * source and sink straight to libavfilter. Frames then enter by push, close ends the input, and
 * pull collects the results.
 */
#include "media/filter_chain.h"

#include <cstdio>

#include "media/av_errors.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
}

namespace media {
namespace {

struct InOutFree {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};

}  // namespace

bool FilterChain::openVideo(const VideoShape& in, const std::string& filters, std::string& error) {
    char args[256];
    // An unknown aspect (num 0) is passed as 1/1, square pixels. The format goes in as its enum
    // number.
    std::snprintf(args, sizeof(args), "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", in.width,
                  in.height, int(in.format), in.timeBase.num, in.timeBase.den,
                  in.aspect.num > 0 ? in.aspect.num : 1, in.aspect.num > 0 ? in.aspect.den : 1);
    std::string sourceArgs = args;
    if (in.frameRate.num > 0)
        sourceArgs += ":frame_rate=" + std::to_string(in.frameRate.num) + "/" + std::to_string(in.frameRate.den);
    return build("buffer", sourceArgs, "buffersink", filters, error);
}

bool FilterChain::openSound(const SoundShape& in, const std::string& filters, std::string& error) {
    char layout[128] = {};
    av_channel_layout_describe(&in.layout, layout, sizeof(layout));
    char args[320];
    std::snprintf(args, sizeof(args), "sample_rate=%d:sample_fmt=%s:channel_layout=%s:time_base=%d/%d",
                  in.sampleRate, av_get_sample_fmt_name(in.format), layout, in.timeBase.num, in.timeBase.den);
    return build("abuffer", args, "abuffersink", filters, error);
}

bool FilterChain::build(const std::string& sourceName, const std::string& sourceArgs, const std::string& sinkName,
                        const std::string& filters, std::string& error) {
    // The graph owns the contexts made in it, so source and sink are plain pointers that must not
    // outlive it.
    graph.reset(avfilter_graph_alloc());
    if (!graph) {
        error = "out of memory";
        return false;
    }
    // One thread per graph: the tools run their stages on threads of their
    // own, and the same job must give the same bytes.
    graph->nb_threads = 1;
    int rc = avfilter_graph_create_filter(&source, avfilter_get_by_name(sourceName.c_str()), "in",
                                          sourceArgs.c_str(), nullptr, graph.get());
    if (rc >= 0)
        rc = avfilter_graph_create_filter(&sink, avfilter_get_by_name(sinkName.c_str()), "out", nullptr, nullptr,
                                          graph.get());
    if (rc < 0) {
        error = "cannot make the filters (" + avErrorText(rc) + ")";
        return false;
    }
    // The names are seen from the ends: the source has an open output, which feeds the text's
    // default input label "in"; the sink has an open input, fed by "out".
    std::unique_ptr<AVFilterInOut, InOutFree> outputs(avfilter_inout_alloc()), inputs(avfilter_inout_alloc());
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    // The parser may change or clear both list pointers, so they leave the unique_ptrs first; what
    // remains is freed below on success and failure alike.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    rc = avfilter_graph_parse_ptr(graph.get(), filters.c_str(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    if (rc >= 0) rc = avfilter_graph_config(graph.get(), nullptr);
    if (rc < 0) {
        error = "cannot set up \"" + filters + "\" (" + avErrorText(rc) + ")";
        return false;
    }
    return true;
}

void FilterChain::setSoundFrameSize(int samples) {
    if (samples > 0) av_buffersink_set_frame_size(sink, unsigned(samples));
}

// KEEP_REF leaves the caller's reference intact, so the caller still has to unref or reuse the
// frame.
int FilterChain::push(AVFrame* frame) { return av_buffersrc_add_frame_flags(source, frame, AV_BUFFERSRC_FLAG_KEEP_REF); }

int FilterChain::close(int64_t endPts) { return av_buffersrc_close(source, endPts, AV_BUFFERSRC_FLAG_PUSH); }

int FilterChain::pull(AVFrame* frame) { return av_buffersink_get_frame(sink, frame); }

// Filters may change the time base, so timestamps of pulled frames count in this one, not the
// input's.
AVRational FilterChain::outputTimeBase() const { return av_buffersink_get_time_base(sink); }

AVRational FilterChain::outputFrameRate() const { return av_buffersink_get_frame_rate(sink); }

}  // namespace media
