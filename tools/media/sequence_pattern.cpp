/*
 * Splits a path with a frame number into folder, prefix, digits and suffix, and uses those parts
 * in both directions. sequenceName() builds a name from a number; matchesSequence() reads the
 * number back and accepts the name only if sequenceName() rebuilds it exactly. listSequenceFiles()
 * applies that test to each folder entry and sorts the matches by number.
 */
#include "media/sequence_pattern.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace media {

// Looks at the whole path, so a number in the folder part counts here too; parseSequencePattern()
// then refuses it with a reason.
bool isSequencePattern(const std::string& path) {
    for (size_t i = path.find('%'); i != std::string::npos; i = path.find('%', i + 1)) {
        size_t j = i + 1;
        while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j]))) ++j;
        if (j < path.size() && path[j] == 'd') return true;
    }
    return false;
}
namespace {

// Digits of a %d conversion starting at text[i] == '%'; npos when the
// percent sign does not start one.
size_t conversionEnd(const std::string& text, size_t i) {
    // For "%04d" at position 0 this stops on the 'd' at 3 and returns 4, the position just after
    // the conversion.
    size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    return (j < text.size() && text[j] == 'd') ? j + 1 : std::string::npos;
}

}  // namespace

bool parseSequencePattern(const std::string& path, SequencePattern& pattern, std::string& error) {
    pattern = SequencePattern();
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (size_t i = folder.find('%'); i != std::string::npos; i = folder.find('%', i + 1))
        if (conversionEnd(folder, i) != std::string::npos) {
            error = path + ": the frame number (%d) must be in the file name, not in the folder";
            return false;
        }
    // For "/%d.png" the part before the slash is empty, which would mean the working folder, so
    // the root keeps its slash.
    pattern.folder = slash == 0 ? "/" : folder;
    bool found = false;
    // Characters are added to the prefix until the number is met, and to the suffix from then on.
    std::string* part = &pattern.prefix;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            *part += name[i];
            continue;
        }
        if (i + 1 < name.size() && name[i + 1] == '%') {
            *part += '%';
            ++i;
            continue;
        }
        const size_t end = conversionEnd(name, i);
        if (end == std::string::npos || found) {
            error = path + ": a sequence pattern takes one %d (or %04d) and %% for a percent sign";
            return false;
        }
        found = true;
        // Takes what lies between '%' and 'd': for "%04d" at i = 0, end is 4 and the two
        // characters "04" give a width of 4.
        const std::string width = name.substr(i + 1, end - i - 2);
        // The cap equals the longest number matchesSequence() reads, so padded names can still be
        // matched.
        pattern.digits = width.empty() ? 0 : std::min(18, std::atoi(width.c_str()));
        part = &pattern.suffix;
        // The loop's own increment then lands on the first character after the 'd'.
        i = end - 1;
    }
    if (!found) {
        error = path + ": not a sequence pattern (no %d)";
        return false;
    }
    return true;
}

std::string sequenceName(const SequencePattern& pattern, long number) {
    std::string digits = std::to_string(number);
    // The width is a minimum: with 4 digits, 7 becomes "0007" while 12345 stays whole.
    if (int(digits.size()) < pattern.digits) digits.insert(0, size_t(pattern.digits) - digits.size(), '0');
    return pattern.prefix + digits + pattern.suffix;
}

bool matchesSequence(const SequencePattern& pattern, const std::string& name, long& number) {
    const size_t fixed = pattern.prefix.size() + pattern.suffix.size();
    // The name must be longer than prefix and suffix together, so they cannot overlap and at least
    // one character is left for the number.
    if (name.size() <= fixed || name.compare(0, pattern.prefix.size(), pattern.prefix) != 0 ||
        name.compare(name.size() - pattern.suffix.size(), pattern.suffix.size(), pattern.suffix) != 0)
        return false;
    const std::string digits = name.substr(pattern.prefix.size(), name.size() - fixed);
    // Eighteen digits fit a 64-bit long, so the conversion below cannot overflow there.
    if (digits.size() > 18) return false;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const long n = std::atol(digits.c_str());
    // "007" is frame 7 only where the pattern pads to three digits.
    if (sequenceName(pattern, n) != name) return false;
    number = n;
    return true;
}

bool listSequenceFiles(const SequencePattern& pattern, std::vector<SequenceFile>& files, std::string& error) {
    files.clear();
    const std::string folder = pattern.folder.empty() ? "." : pattern.folder;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        error = folder + ": cannot read the folder (" + std::strerror(errno) + ")";
        return false;
    }
    // Paths keep the form of the pattern: no "./" is put before names in the working folder, and
    // the root's slash is not doubled.
    const std::string lead = pattern.folder.empty()  ? std::string()
                             : pattern.folder == "/" ? std::string("/")
                                                     : pattern.folder + "/";
    while (const dirent* entry = readdir(dir)) {
        long number = 0;
        if (matchesSequence(pattern, entry->d_name, number)) files.push_back({number, lead + entry->d_name});
    }
    closedir(dir);
    // readdir() promises no order, so frame order comes from this sort.
    std::sort(files.begin(), files.end(),
              [](const SequenceFile& a, const SequenceFile& b) { return a.number < b.number; });
    return true;
}

}  // namespace media
