// ffmpeg's standard error is kept aside while it works and shown only when
// something failed. Even then a damaged clip makes it repeat one complaint
// for every packet, each with its own offset and a component's memory
// address: the user gets the distinct complaints, the first ones (the
// cause) and the last one (ffmpeg's conclusion).
#pragma once

#include <string>
#include <vector>

namespace media {

std::vector<std::string> trimToolMessages(const std::string& text, size_t maxLines = 6);

// The trimmed lines, each on its own line after "  ffmpeg: ", for adding
// under a message; "" when there are none.
std::string toolMessageBlock(const std::string& text);

}  // namespace media
