// Command lines the way all our programs read theirs: "--" ends the options
// (every later argument is a file, so names may start with '-'), an option
// that takes a value accepts "--name value" and "--name=value", and a
// number is the whole text or a mistake ("12abc" is not 12).
#pragma once

#include <string>
#include <vector>

#include "hosting/core/numbers.h"

namespace tools {

// Strict number parsing: the whole text must be one finite number, read the
// same whatever the locale.
using hosting::parseNumber;
// The same for a plain decimal typed by a person: digits with at most one
// point and a sign, nothing else (no exponent, no hex, no "inf").
bool parseDecimal(const std::string& text, double& value);

class ArgumentWalker {
public:
    explicit ArgumentWalker(const std::vector<std::string>& args) : args(args) {}

    // Moves to the next argument, passing over a first "--"; false at the end.
    bool next();
    // Moves to the next option ("-x", "--name"), putting the files on the
    // way into `files`: every argument after "--", and any that does not
    // start with '-' (or is "-" alone). False at the end.
    bool nextOption(std::vector<std::string>& files);
    const std::string& arg() const { return args[at]; }     // as written
    const std::string& name() const { return optionName; }  // "--name" of "--name=value"
    bool afterOptions() const { return optionsEnded; }      // a file, whatever it looks like
    bool hasInlineValue() const { return inlineValue; }

    // The option's value: after its '=', else the next argument (which is
    // then passed over). Sets `error` when there is none.
    bool takeValue(std::string& out, std::string& error);

private:
    const std::vector<std::string>& args;
    size_t at = 0;
    bool started = false;
    bool optionsEnded = false;
    std::string optionName;
    std::string value;
    bool inlineValue = false;
};

}  // namespace tools
