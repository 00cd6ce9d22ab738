// Owning handles for FFmpeg's C objects: each frees its object with the
// library's own function, so a failed step anywhere in a clip job leaves
// nothing open. Plain unique_ptrs; `.get()` hands the object to the C API.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace media {

struct InputContextFree {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// An output context owns its file through `pb` (closed by the sink, which
// knows whether it opened it) and its streams.
struct OutputContextFree {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FilterGraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct ResamplerFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

using InputContext = std::unique_ptr<AVFormatContext, InputContextFree>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputContextFree>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FilterGraph = std::unique_ptr<AVFilterGraph, FilterGraphFree>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFree>;

inline FramePtr newFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr newPacket() { return PacketPtr(av_packet_alloc()); }

}  // namespace media
