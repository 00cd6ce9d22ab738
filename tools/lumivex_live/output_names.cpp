/*
 * Makes file names from the local time and saves files under them. nameOfSecond() builds the
 * candidates; timestampedName() only asks which one is free, while saveUnderFreeName() writes a
 * pending file, syncs it and links it to the first name that can be had.
 */
#include "lumivex_live/output_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "media/pending_file.h"

namespace live {
namespace {

// Name `n` of that second: 1 is the plain one, then "-2", "-3" ...
std::string nameOfSecond(const std::string& folder, const std::string& extension, std::time_t now, int n) {
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    // Folder "shots" and n = 2 give "shots/lumivex-live-20250314-213005-2.png"; an empty folder
    // gives the bare name.
    const std::string base =
        (folder.empty() ? std::string() : folder + (folder.back() == '/' ? "" : "/")) + "lumivex-live-" + stamp;
    return base + (n > 1 ? "-" + std::to_string(n) : std::string()) + "." + extension;
}

}  // namespace

std::string timestampedName(const std::string& folder, const std::string& extension, std::time_t now,
                            const std::function<bool(const std::string&)>& exists) {
    // Nothing is reserved, so the name may be taken before the caller uses it. The loop ends only
    // when exists() says false.
    int n = 1;
    while (exists(nameOfSecond(folder, extension, now, n))) ++n;
    return nameOfSecond(folder, extension, now, n);
}

bool saveUnderFreeName(const std::string& folder, const std::string& extension, std::time_t now,
                       const std::function<bool(const std::string& path, std::string& error)>& write,
                       std::string& saved, std::string& error) {
    media::PendingFile pending;  // removed when this returns: only the link stays
    const std::string first = nameOfSecond(folder, extension, now, 1);
    if (!pending.create(first, error) || !write(pending.path(), error)) return false;
    // Synced before it is linked, so the final name does not appear ahead of its data.
    const int file = open(pending.path().c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = file >= 0 && fsync(file) == 0;
    // Kept at once, since close() may change errno.
    const int why = errno;
    if (file >= 0) close(file);
    if (!synced) {
        error = media::writeFailure(first, why);
        return false;
    }
    for (int n = 1; n < 10000; ++n) {
        const std::string name = nameOfSecond(folder, extension, now, n);
        if (link(pending.path().c_str(), name.c_str()) == 0) {
            saved = name;
            return true;
        }
        // Only a taken name is worth trying the next number for.
        if (errno != EEXIST) {
            error = media::writeFailure(name, errno);
            return false;
        }
    }
    error = first + ": every name of this second is taken";
    return false;
}

}  // namespace live
