#include "media/same_file.h"

#include <sys/stat.h>

#include <map>
#include <utility>

namespace media {

bool checkOutputIsNoInput(const std::string& userInput, const std::vector<std::string>& inputs,
                          const std::string& userOutput, const std::vector<std::string>& outputs, std::string& error) {
    std::map<std::pair<dev_t, ino_t>, std::string> in;
    for (const std::string& p : inputs) {
        struct stat st;
        if (stat(p.c_str(), &st) == 0) in.emplace(std::make_pair(st.st_dev, st.st_ino), p);
    }
    for (const std::string& a : outputs) {
        struct stat st;
        if (stat(a.c_str(), &st) != 0) continue;
        const auto same = in.find(std::make_pair(st.st_dev, st.st_ino));
        if (same == in.end()) continue;
        const std::string& b = same->second;
        error = (a == userOutput ? a : a + " (named by " + userOutput + ")") + " is the same file as the input" +
                (b == userInput ? " " + b : " frame " + b) +
                "; writing it would destroy the input: choose another output";
        return false;
    }
    return true;
}

}  // namespace media
