#include "lumivex_live/output_checks.h"

#include <sys/stat.h>
#include <unistd.h>

namespace live {

bool checkOutputFolder(const std::string& folder, const std::string& option, std::string& error) {
    const std::string shown = folder.empty() ? "." : folder;
    struct stat st;
    if (stat(shown.c_str(), &st) != 0) {
        error = option + " " + shown + ": no such folder";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = option + " " + shown + ": not a folder";
        return false;
    }
    if (access(shown.c_str(), W_OK | X_OK) != 0) {
        error = option + " " + shown + ": cannot write there";
        return false;
    }
    return true;
}

bool checkOutputFile(const std::string& file, const std::string& option, std::string& error) {
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = option + " " + file + ": is a folder";
        return false;
    }
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (!checkOutputFolder(folder, option, error)) {
        error = option + " " + file + ": " + error.substr(error.rfind(": ") + 2) + " (" + folder + ")";
        return false;
    }
    return true;
}

}  // namespace live
