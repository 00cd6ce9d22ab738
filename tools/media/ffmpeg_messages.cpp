/*
 * Boils a tool's error output down to a few distinct lines. trimToolMessages cuts the text into
 * lines, strips the component prefix, drops a line whose key was met before and then shortens the
 * middle of the list; toolMessageBlock indents the result for use under a message. The prefix goes
 * before the key is made, so one complaint from two components counts once.
 */
#include "media/ffmpeg_messages.h"

#include <algorithm>
#include <cctype>

namespace media {
namespace {

// "[mov,mp4 @ 0x55af0e4b48c0] stream 0: partial file" -> "stream 0: partial file"
std::string withoutComponent(const std::string& line) {
    if (line.empty() || line[0] != '[') return line;
    const size_t close = line.find("] ");
    const size_t at = line.find(" @ 0x");
    // Brackets without an address belong to the message: "[sic] bad data" stays whole.
    if (close == std::string::npos || at == std::string::npos || at > close) return line;
    return line.substr(close + 2);
}

// Lines that differ only in numbers (offsets, timestamps) say the same.
std::string sameKey(const std::string& line) {
    std::string key;
    for (size_t i = 0; i < line.size(); ++i) {
        const bool hex = line[i] == '0' && i + 1 < line.size() && line[i + 1] == 'x';
        if (hex || std::isdigit(static_cast<unsigned char>(line[i]))) {
            // The run takes hex letters after a decimal start too: "at 0x1f" gives "at #", and
            // "25fps" gives "#ps".
            size_t j = hex ? i + 2 : i;
            while (j < line.size() && std::isxdigit(static_cast<unsigned char>(line[j]))) ++j;
            key += '#';
            i = j - 1;
        } else {
            key += line[i];
        }
    }
    return key;
}

}  // namespace

std::vector<std::string> trimToolMessages(const std::string& text, size_t maxLines) {
    std::vector<std::string> lines, keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        line = withoutComponent(line);
        if (line.empty()) continue;
        const std::string key = sameKey(line);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(key);
        lines.push_back(line);
    }
    // Ten distinct lines with a limit of 6 become the first 5, "(4 more)" and the last, 7 entries
    // in all. A limit of 0 or 1 cuts nothing.
    if (maxLines > 1 && lines.size() > maxLines) {
        const std::string last = lines.back();
        const size_t skipped = lines.size() - maxLines;
        lines.resize(maxLines - 1);
        lines.push_back("(" + std::to_string(skipped) + " more)");
        lines.push_back(last);
    }
    return lines;
}

std::string toolMessageBlock(const std::string& text) {
    std::string block;
    for (const std::string& line : trimToolMessages(text)) block += "\n  ffmpeg: " + line;
    return block;
}

}  // namespace media
