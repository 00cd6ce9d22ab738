/*
 * Tests output paths before they are used, each check giving false and a message when it refuses.
 * checkOutputFile() hands the parent folder to checkOutputFolder() and rewords its error, and
 * checkNotRead() compares the output with the input's files and then with the running module.
 */
#include "lumivex_live/output_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include "media/same_file.h"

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
    // Making a file in a folder takes both write and search permission on it.
    if (access(shown.c_str(), W_OK | X_OK) != 0) {
        error = option + " " + shown + ": cannot write there";
        return false;
    }
    return true;
}

bool checkOutputFile(const std::string& file, const std::string& option, std::string& error) {
    struct stat st;
    // A file that does not exist yet passes; only its folder has to be there.
    if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = option + " " + file + ": is a folder";
        return false;
    }
    const size_t slash = file.rfind('/');
    // shot.png gives ".", /shot.png gives "/" and out/shot.png gives "out".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (!checkOutputFolder(folder, option, error)) {
        // Keeps the reason after the last ": ", so "--record out: no such folder" becomes
        // "--record out/a.mp4: no such folder (out)". New reasons in checkOutputFolder() must not
        // contain ": ".
        error = option + " " + file + ": " + error.substr(error.rfind(": ") + 2) + " (" + folder + ")";
        return false;
    }
    return true;
}

bool checkNotRead(const std::string& output, const std::string& what, const std::string& input,
                  const std::string& module, std::string& error) {
    media::SameFile same;
    // With no input, only the module is left to compare.
    const std::vector<std::string> inputs = input.empty() ? std::vector<std::string>() : media::filesOfInput(input);
    if (media::findSameFile({output}, inputs, same)) {
        error = media::sameAsInputText(same, what + " " + output, input) +
                ": writing it would destroy the input; choose another name";
        return false;
    }
    if (media::findSameFile({output}, {module}, same)) {
        error = what + " " + output + " is the same file as the running module " + module + "; choose another name";
        return false;
    }
    return true;
}

}  // namespace live
