/*
 * Sorts source and sink paths by their text, with one look at the disk: a source pattern that
 * names an existing non-directory is read as that file. Sinks get no such check, so a pattern
 * there is a sequence whatever the folder holds. fitEncoder later acts on the even-size flag that
 * describeSink sets.
 */
#include "media/media_roles.h"

#include <sys/stat.h>

#include <algorithm>

#include "media/file_kinds.h"
#include "media/sequence_pattern.h"

namespace media {
namespace {

bool isExistingFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

SourceDescription describeSource(const std::string& path) {
    SourceDescription s;
    s.path = path;
    const bool pattern = isSequencePattern(path) && !isExistingFile(path);
    const std::string ext = lowerExtension(path);
    if (pattern)
        s.kind = SourceKind::Sequence;
    else if (isPictureExtension(ext))
        s.kind = SourceKind::Picture;
    else
        s.kind = SourceKind::Clip;
    return s;
}

SinkDescription describeSink(const std::string& path) {
    SinkDescription s;
    s.path = path;
    s.extension = lowerExtension(path);
    if (isSequencePattern(path)) {
        s.kind = s.extension == "png" ? SinkKind::PngSequence : SinkKind::PictureSequence;
        s.keepsAlpha = true;  // where the picture format has alpha
        return s;
    }
    if (s.extension == "png") {
        s.kind = SinkKind::Picture;
        return s;
    }
    s.format = outputFormat(s.extension);
    // The kind stays Unknown and the flags stay false for an extension without a format.
    if (!s.format) return s;
    s.kind = SinkKind::Clip;
    s.takesSound = s.format->audioCodec[0] != '\0';
    s.needsEvenSize = s.extension != "gif";
    s.keepsAlpha = s.format->alphaCodec[0] != '\0';
    return s;
}

void fitEncoder(const SinkDescription& sink, int& width, int& height) {
    if (!sink.needsEvenSize) return;
    // Clearing the lowest bit rounds down: 1921 becomes 1920, while 1 becomes 0 and is lifted to
    // 2.
    width = std::max(2, width & ~1);
    height = std::max(2, height & ~1);
}

}  // namespace media
