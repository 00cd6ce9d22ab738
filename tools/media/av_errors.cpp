/*
 * Builds messages that begin with the user's path from FFmpeg return codes, handing write errors
 * that carry an errno to writeFailure.
 */
#include "media/av_errors.h"

#include <cerrno>

#include "media/pending_file.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace media {

std::string avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

std::string avFailure(const std::string& userPath, const std::string& what, int code) {
    std::string message = userPath + ": " + what;
    if (code < 0) message += " (" + avErrorText(code) + ")";
    return message;
}

std::string avWriteFailure(const std::string& userPath, int code) {
    // FFmpeg's own codes are negated four-character tags, far above 4096 once AVUNERROR turns them
    // positive, so the range test below tells them from errno values.
    const int systemError = code < 0 ? AVUNERROR(code) : 0;
    // Codes that are errno values read as the other writes' messages do.
    if (systemError > 0 && systemError < 4096) return writeFailure(userPath, systemError);
    return avFailure(userPath, "could not be written", code);
}

void quietLibraryLog() { av_log_set_level(AV_LOG_QUIET); }

}  // namespace media
