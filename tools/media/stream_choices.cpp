/*
 * Decides for one stream at a time how it reaches the output. chooseStreamWay asks takesAsItIs
 * whether the muxer can hold the codec, then weighs that by stream type against the format's
 * encoders and the user's wishes. Copying is preferred where it is possible, and a Leave answer
 * carries the reason for the note, in which streamName can name the stream. Nothing is kept
 * between calls.
 */
#include "media/stream_choices.h"

#include <cstring>

namespace media {
namespace {

bool isMuxer(const AVOutputFormat* muxer, const char* name) { return std::strcmp(muxer->name, name) == 0; }

}  // namespace

std::string streamName(int index, const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    const char* kind = av_get_media_type_string(par->codec_type);
    std::string codec = avcodec_get_name(par->codec_id);
    // A codec without an id would only read "none", so its four-character tag is shown instead
    // when there is one.
    if (par->codec_id == AV_CODEC_ID_NONE && par->codec_tag) {
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, par->codec_tag);
        codec = tag;
    }
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) codec += ", cover art";
    // av_get_media_type_string gives null for an unknown type, which must not reach std::string.
    return std::string(kind ? kind : "other") + " stream " + std::to_string(index) + " (" + codec + ")";
}

bool takesAsItIs(const AVOutputFormat* muxer, AVCodecID codec) {
    if (codec == AV_CODEC_ID_NONE) return false;
    // Listed by the muxers, refused by them when the header is written:
    // FLAC and TrueHD in MP4 (experimental), Opus and FLAC in QuickTime
    // (MP4 only), Opus in AVI.
    if (isMuxer(muxer, "mp4") && (codec == AV_CODEC_ID_FLAC || codec == AV_CODEC_ID_TRUEHD)) return false;
    if (isMuxer(muxer, "mov") &&
        (codec == AV_CODEC_ID_FLAC || codec == AV_CODEC_ID_TRUEHD || codec == AV_CODEC_ID_OPUS))
        return false;
    if (isMuxer(muxer, "avi") && codec == AV_CODEC_ID_OPUS) return false;
    // The query answers 1 for yes, 0 for no and a negative code when the muxer cannot tell; only a
    // clear yes allows copying.
    return avformat_query_codec(muxer, codec, FF_COMPLIANCE_NORMAL) == 1;
}

bool isTimecodeTrack(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    return par->codec_type == AVMEDIA_TYPE_DATA && par->codec_tag == MKTAG('t', 'm', 'c', 'd');
}

bool isTextSubtitle(AVCodecID codec) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec);
    // The descriptor is null for an unknown codec, which then counts as not text. Bitmap subtitles
    // lack the text property.
    return d && d->type == AVMEDIA_TYPE_SUBTITLE && (d->props & AV_CODEC_PROP_TEXT_SUB);
}

StreamChoice chooseStreamWay(const AVStream* stream, const OutputFormat& format, const AVOutputFormat* muxer,
                             const StreamAsked& asked) {
    const AVCodecParameters* par = stream->codecpar;
    const bool copies = takesAsItIs(muxer, par->codec_id);
    switch (par->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            // Asked before the format's abilities, so a user who wants no sound gets no note about
            // it either.
            if (!asked.sound) return {StreamWay::LeaveQuietly, ""};
            // This also stops copying: without a sound encoder named for the format, sound is left
            // out even if the muxer would take the packets.
            if (!format.audioCodec[0]) return {StreamWay::Leave, "it holds no sound"};
            return {copies ? StreamWay::Copy : StreamWay::EncodeSound, ""};
        case AVMEDIA_TYPE_VIDEO:
            // Further pictures and cover art: copied, never relit.
            if (copies) return {StreamWay::Copy, ""};
            return {StreamWay::Leave, "it cannot hold its codec"};
        case AVMEDIA_TYPE_SUBTITLE:
            if (copies) return {StreamWay::Copy, ""};
            // Pictures cannot be turned into text, so bitmap subtitles are either copied above or
            // left out; the reason depends on whether the format holds text subtitles at all.
            if (!isTextSubtitle(par->codec_id))
                return {StreamWay::Leave, format.textSubtitles[0] ? "it holds only text subtitles, these are pictures"
                                                                  : "it holds no subtitles"};
            // A format may name an encoder that the libavcodec in use was built without, so it is
            // looked up before conversion is promised.
            if (format.textSubtitles[0] && avcodec_find_encoder_by_name(format.textSubtitles))
                return {StreamWay::ConvertText, ""};
            return {StreamWay::Leave, "it holds no subtitles"};
        case AVMEDIA_TYPE_DATA:
            // Comes before the copy test, so a timecode track is carried by the tag alone and not
            // copied as well.
            if (isTimecodeTrack(stream))
                return isMuxer(muxer, "avi") || isMuxer(muxer, "gif") ? StreamChoice{StreamWay::Leave, "it holds no timecode"}
                                                                      : StreamChoice{StreamWay::AsTag, ""};
            if (copies) return {StreamWay::Copy, ""};
            return {StreamWay::Leave, "it cannot hold it"};
        default:
            if (copies) return {StreamWay::Copy, ""};
            return {StreamWay::Leave, "it cannot hold it"};
    }
}

}  // namespace media
