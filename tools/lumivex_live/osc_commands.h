// The OSC address space, as plain data: what a message asks for, before
// anything is done with it. Parameter names follow the module's own, so
// any FFGL effect can be driven:
//   /lumivex/look            i position | s name     (no value: asks the
//                            position and the name)
//   /lumivex/look/next, /lumivex/look/previous
//   /lumivex/param/<name>    the value as --set takes it: a number, a
//                            string ("on", an element's name), or r g b
//                            (no value: asks; an option list answers
//                            its position and name, a colour r g b)
//   /lumivex/reset           every parameter to its default
//   /lumivex/tap
//   /lumivex/bpm             f tempo                   (no value: asks)
//   /lumivex/preset          s name
//   /lumivex/record          i 1 starts, 0 stops, nothing else (no value: asks)
//   /lumivex/input/reopen    opens the input again now
// An answer goes back to the sender on the address asked.
#pragma once

#include <string>
#include <vector>

#include "lumivex_live/control_values.h"
#include "hosting/core/param_catalog.h"

namespace live {

struct OscArg {
    bool isText = false;
    double number = 0.0;
    std::string text;
    bool single = false;  // came as a 32-bit float: shown with the digits it was sent with
    bool whole = false;   // an answer sent as a 32-bit integer
};
inline OscArg oscNumber(double v) {
    OscArg a;
    a.number = v;
    return a;
}
inline OscArg oscWhole(int v) {
    OscArg a;
    a.number = v;
    a.whole = true;
    return a;
}
inline OscArg oscText(const std::string& t) {
    OscArg a;
    a.isText = true;
    a.text = t;
    return a;
}

struct OscRequest {
    enum class Kind { Look, LookStep, Param, Reset, Tap, Bpm, Preset, Record, ReopenInput } kind = Kind::Tap;
    bool query = false;  // no value given: the sender asks for the current one
    int step = 0;        // LookStep: +1 or -1
    std::string param;   // Param: the module's name for the parameter
    // The value as the command line takes it: a look's name or position,
    // "Name=value" for a parameter, a preset's name.
    std::string text;
    double number = 0.0;  // Bpm, Record
};

// What the message at `address` with `args` asks of a module with these
// parameters. False with a message naming the mistake.
bool parseOscMessage(const std::string& address, const std::vector<OscArg>& args, const hosting::ParamCatalog& catalog,
                     OscRequest& request, std::string& error);

// The parameter an address names: the name itself, or with its spaces as
// underscores, in any case ("Key_Color" and "key color" for "Key Color").
const hosting::ParamInfo* findOscParam(const hosting::ParamCatalog& catalog, const std::string& name);

// The answer to a query of parameter `param` (its catalogue entry): an
// option list's position and element name, a colour's three channels, a
// text, else the number and the module's display text for it.
std::vector<OscArg> oscParamAnswer(const hosting::ParamCatalog& catalog, const ParamValues& values, unsigned param,
                                   const std::string& displayText);

// A number as a person wrote it: a 32-bit float with its shortest digits
// (2.7, not 2.70000005), whole numbers without a point.
std::string oscNumberText(const OscArg& number);

// The address space for --help.
std::string oscHelpText();

}  // namespace live
