/*
 * Checks plain decimal numbers and walks the command line from front to back. next() steps to an
 * argument and splits "--name=value"; nextOption() repeats it, collecting files until an option
 * turns up. takeValue() reads the current argument's state, so it must follow a successful step.
 */
#include "common/command_line.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tools {

bool parseDecimal(const std::string& text, double& value) {
    // strtod would also take "0x1p4", "1e3" or "infinity", which no one
    // types as a time or a tempo.
    size_t i = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // "5." and "-.5" pass the scan, while "", "." and "-." hold no digit and fail here.
    return digits && parseNumber(text, value);
}


bool ArgumentWalker::next() {
    at = started ? at + 1 : 0;
    started = true;
    // Only the first "--" is skipped; a second one is an ordinary argument.
    if (!optionsEnded && at < args.size() && args[at] == "--") {
        optionsEnded = true;
        ++at;
    }
    if (at >= args.size()) return false;
    const std::string& a = args[at];
    optionName = a;
    value.clear();
    inlineValue = false;
    if (!optionsEnded && a.rfind("--", 0) == 0) {
        const size_t eq = a.find('=');
        if (eq != std::string::npos) {
            optionName = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
    }
    return true;
}

bool ArgumentWalker::nextOption(std::vector<std::string>& files) {
    while (next()) {
        const std::string& a = arg();
        // A lone "-" counts as a file, but "-5" as an option.
        if (!optionsEnded && a.size() > 1 && a[0] == '-') return true;
        files.push_back(a);
    }
    return false;
}

bool ArgumentWalker::takeValue(std::string& out, std::string& error) {
    // "--name=" gives an empty value and leaves the next argument alone.
    if (inlineValue) {
        out = value;
        return true;
    }
    if (at + 1 >= args.size()) {
        error = optionName + " needs a value";
        return false;
    }
    // Moving on here keeps next() from returning the value again; even one starting with "-" is
    // taken.
    out = args[++at];
    return true;
}

}  // namespace tools
