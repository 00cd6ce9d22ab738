/*
 * Turns an OSC address and its arguments into an OscRequest without carrying it out, and builds
 * the values that answer a query. parseOscMessage takes off the common root, then tries the rest
 * of the address branch by branch, with the parameter catalogue deciding which names exist and how
 * their values are checked. Values leave as command-line text, so numbers pass through
 * oscNumberText on the way. Nothing is remembered between calls.
 */
#include "lumivex_live/osc_commands.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/ffgl_types.h"

namespace live {
namespace {

const std::string kRoot = "/lumivex/";

// Lower case with spaces as underscores, so both sides of a comparison can be folded: "Key Color"
// and "key_color" both give "key_color". The cast matters because tolower is undefined for
// negative values, which a plain char holding a UTF-8 byte can have.
std::string folded(const std::string& name) {
    std::string out;
    for (char c : name) out += c == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string argText(const OscArg& a) { return a.isText ? a.text : oscNumberText(a); }

// The finite test is needed because infinity equals its own floor and would count as whole.
bool wholeNumber(double v) { return std::isfinite(v) && v == std::floor(v); }

// Numbers must be numbers (a sender's nan or inf is no value), and where
// a list's position is meant, whole.
bool checkNumbers(const std::string& address, const std::vector<OscArg>& args, bool position, std::string& error) {
    for (const OscArg& a : args) {
        // A text argument passes even where a position is wanted, since a look or a list's element
        // may also be given by name.
        if (a.isText) continue;
        if (!std::isfinite(a.number)) {
            error = address + ": " + oscNumberText(a) + " is not a number";
            return false;
        }
        if (position && !wholeNumber(a.number)) {
            error = address + ": " + oscNumberText(a) + " is not a whole number (a position in the list, from 0)";
            return false;
        }
    }
    return true;
}

// For addresses that take exactly one number. `out` is written only on success. OSC's true and
// false reach this as 1 and 0, so they are accepted too.
bool oneNumber(const std::string& address, const std::vector<OscArg>& args, double& out, std::string& error) {
    if (args.size() != 1 || args[0].isText) {
        error = address + ": expected one number";
        return false;
    }
    if (!checkNumbers(address, args, false, error)) return false;
    out = args[0].number;
    return true;
}

}  // namespace

const hosting::ParamInfo* findOscParam(const hosting::ParamCatalog& catalog, const std::string& name) {
    for (const hosting::ParamInfo& p : catalog)
        if (p.name == name) return &p;
    // Exact names were tried first, so a parameter spelled exactly wins over another that differs
    // only in case or underscores. Among names that fold alike, the first in the catalogue is
    // taken.
    const std::string wanted = folded(name);
    for (const hosting::ParamInfo& p : catalog)
        if (folded(p.name) == wanted) return &p;
    return nullptr;
}

bool parseOscMessage(const std::string& address, const std::vector<OscArg>& args, const hosting::ParamCatalog& catalog,
                     OscRequest& r, std::string& error) {
    // Starts from a blank request, so nothing from an earlier message survives in a reused one.
    // After a failure `r` may be partly filled and is not to be acted on.
    r = OscRequest();
    if (address.compare(0, kRoot.size(), kRoot) != 0) {
        error = address + ": not an address of lumivex-live (they start with " + kRoot + ")";
        return false;
    }
    const std::string rest = address.substr(kRoot.size());
    // Provisional: the branches for actions set it back to false, because for them a missing
    // argument is normal and asks for nothing.
    r.query = args.empty();
    using Kind = OscRequest::Kind;
    if (rest == "look") {
        r.kind = Kind::Look;
        if (args.size() > 1) {
            error = address + ": expected a look's position or name";
            return false;
        }
        if (r.query) return true;
        if (!checkNumbers(address, args, true, error)) return false;
        // A position and a name both leave as text: the number 3 becomes "3", just as the string
        // "3" would.
        r.text = argText(args[0]);
        return true;
    }
    if (rest == "look/next" || rest == "look/previous") {
        r.kind = Kind::LookStep;
        // Any arguments are ignored here, so a controller button that sends 1 when pressed and 0
        // when released steps twice.
        r.query = false;
        r.step = rest == "look/next" ? 1 : -1;
        return true;
    }
    // Everything after the six characters of "param/" is the name, further slashes included.
    if (rest.compare(0, 6, "param/") == 0) {
        r.kind = Kind::Param;
        const hosting::ParamInfo* p = findOscParam(catalog, rest.substr(6));
        if (!p) {
            error = address + ": the module has no parameter \"" + rest.substr(6) + "\"";
            return false;
        }
        // The catalogue's own spelling, not the sender's: "key_color" in the address becomes "Key
        // Color" here and in the text below.
        r.param = p->name;
        if (r.query) return true;
        // For an option list a number is a position, so 1.5 is refused; for other types fractions
        // are fine.
        if (!checkNumbers(address, args, p->type == FF_TYPE_OPTION, error)) return false;
        // Several values are a colour's channels, as --set takes them.
        std::string value;
        // Arguments 1, 0.5 and 0 for "Key Color" give "Key Color=1,0.5,0".
        for (size_t i = 0; i < args.size(); ++i) value += (i ? "," : "") + argText(args[i]);
        r.text = p->name + "=" + value;
        return true;
    }
    if (rest == "reset" || rest == "tap" || rest == "input/reopen") {
        r.kind = rest == "reset" ? Kind::Reset : rest == "tap" ? Kind::Tap : Kind::ReopenInput;
        r.query = false;
        return true;
    }
    if (rest == "bpm" || rest == "record") {
        r.kind = rest == "bpm" ? Kind::Bpm : Kind::Record;
        if (r.query) return true;
        if (!oneNumber(address, args, r.number, error)) return false;
        // Comparing exactly is fine, as 0 and 1 have exact floating-point forms; 0.5 or 2 is
        // refused rather than taken as a start.
        if (r.kind == Kind::Record && r.number != 0.0 && r.number != 1.0) {
            error = address + ": " + oscNumberText(args[0]) + " is neither 1 (start) nor 0 (stop)";
            return false;
        }
        return true;
    }
    if (rest == "preset") {
        r.kind = Kind::Preset;
        // There is no query form: without an argument this is a mistake, and a number is not taken
        // as a name.
        if (args.size() != 1 || !args[0].isText) {
            error = address + ": expected a preset's name";
            return false;
        }
        r.text = args[0].text;
        return true;
    }
    error = address + ": unknown address (lumivex-live --help lists them)";
    return false;
}

std::string oscNumberText(const OscArg& a) {
    const double v = a.number;
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Below 1e15 a whole double fits a long long exactly, so 3.0 prints as "3". Larger ones go on
    // to the exponent form.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string((long long)v);
    char text[32];
    // The fewest digits that read back as the same value.
    for (int digits = a.single ? 6 : 15; digits <= 17; ++digits) {
        // A float 2.7 is held as 2.70000005 but already reads back at 6 digits, giving "2.7"; a
        // float third needs 8, "0.33333334". Seventeen digits are enough for any double, so the
        // loop ends with a text that reads back exactly.
        std::snprintf(text, sizeof(text), "%.*g", digits, v);
        const double back = std::strtod(text, nullptr);
        if (a.single ? float(back) == float(v) : back == v) break;
    }
    return text;
}

std::vector<OscArg> oscParamAnswer(const hosting::ParamCatalog& catalog, const ParamValues& values, unsigned param,
                                   const std::string& displayText) {
    // `param` must be a valid index, and `values` must run parallel to the catalogue.
    const hosting::ParamInfo& p = catalog[param];
    if (ffIsTextType(p.type)) return {oscText(values.texts[param])};
    if (p.type == FF_TYPE_OPTION) {
        const int at = optionIndex(p, values.numbers[param]);
        // A value that matches no element falls through to the number and display text at the end.
        if (at >= 0) return {oscWhole(at), oscText(p.elements[size_t(at)].name)};
    }
    // A colour is recognised from its first channel, when the next two entries complete red,
    // green, blue or hue, saturation, brightness. Asked for the green channel alone, the answer is
    // that one number with its display text.
    const bool colour = (p.type == FF_TYPE_RED || p.type == FF_TYPE_HUE) && param + 2 < catalog.size() &&
                        catalog[param + 1].type == (p.type == FF_TYPE_RED ? FF_TYPE_GREEN : FF_TYPE_SATURATION) &&
                        catalog[param + 2].type == (p.type == FF_TYPE_RED ? FF_TYPE_BLUE : FF_TYPE_BRIGHTNESS);
    if (colour)
        return {oscNumber(values.numbers[param]), oscNumber(values.numbers[param + 1]),
                oscNumber(values.numbers[param + 2])};
    return {oscNumber(values.numbers[param]), oscText(displayText)};
}

std::string oscHelpText() {
    return "  /lumivex/look i|s          a look by position (from 0, whole) or name; asked, its\n"
           "                             position and name\n"
           "  /lumivex/look/next, /lumivex/look/previous\n"
           "  /lumivex/param/NAME V      a parameter by the module's name (spaces as _), the\n"
           "                             value as --set takes it; a colour as three numbers;\n"
           "                             asked, an option list answers position and name\n"
           "  /lumivex/reset             every parameter to its default\n"
           "  /lumivex/tap               tap tempo\n"
           "  /lumivex/bpm f             the tempo\n"
           "  /lumivex/preset s          load a saved preset\n"
           "  /lumivex/record i          1 starts recording, 0 stops it (nothing else)\n"
           "  /lumivex/input/reopen      open the input again now (a camera or stream)\n";
}

}  // namespace live
