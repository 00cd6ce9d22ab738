/*
 * Names the kind of an input, with the first test that matches deciding, shortens its path to a
 * label and computes the size it is read at. The functions share no state and depend only on their
 * arguments.
 */
#include "lumivex_live/input_kind.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "media/file_kinds.h"
#include "media/sequence_pattern.h"

namespace live {
namespace {

// `ending` must be in lower case, as only the text is lowered: "FX.SO" matches ".so".
bool endsWith(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) return false;
    for (size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - ending.size() + i])) != ending[i]) return false;
    return true;
}

}  // namespace

InputKind classifyInput(const std::string& path, const media::InputFormat& source) {
    // A named format wins over whatever the path looks like.
    if (!source.format.empty()) return InputKind::Stream;
    if (endsWith(path, ".so") || endsWith(path, ".dll") || endsWith(path, ".bundle")) return InputKind::Module;
    if (media::isSequencePattern(path)) return InputKind::Sequence;
    if (media::isPictureFile(path)) return InputKind::Picture;
    return InputKind::Clip;  // libavformat says whether it can read it
}

std::string inputLabel(const std::string& path) {
    // Trailing slashes go first, so "shots/day1/" gives "day1" and not an empty label.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

void workingSize(int width, int height, int& workingWidth, int& workingHeight) {
    workingWidth = width;
    workingHeight = height;
    if (width >= height && width > kMaxInputSide) {
        workingWidth = kMaxInputSide;
        // 3840x2160 becomes 1920x1080; a 10000x1 strip would round to height 0, so 1 is the least.
        workingHeight = std::max(1, int(std::lround(double(height) * kMaxInputSide / width)));
    } else if (height > width && height > kMaxInputSide) {
        workingHeight = kMaxInputSide;
        workingWidth = std::max(1, int(std::lround(double(width) * kMaxInputSide / height)));
    }
}

}  // namespace live
