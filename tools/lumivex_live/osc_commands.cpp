#include "lumivex_live/osc_commands.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace live {
namespace {

const std::string kRoot = "/lumivex/";

std::string folded(const std::string& name) {
    std::string out;
    for (char c : name) out += c == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string numberText(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e9) return std::to_string(long(v));
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", v);
    return text;
}

std::string argText(const OscArg& a) { return a.isText ? a.text : numberText(a.number); }

bool oneNumber(const std::string& address, const std::vector<OscArg>& args, double& out, std::string& error) {
    if (args.size() != 1 || args[0].isText) {
        error = address + ": expected one number";
        return false;
    }
    out = args[0].number;
    return true;
}

}  // namespace

const session::ParamInfo* findOscParam(const session::ParamCatalog& catalog, const std::string& name) {
    for (const session::ParamInfo& p : catalog)
        if (p.name == name) return &p;
    const std::string wanted = folded(name);
    for (const session::ParamInfo& p : catalog)
        if (folded(p.name) == wanted) return &p;
    return nullptr;
}

bool parseOscMessage(const std::string& address, const std::vector<OscArg>& args, const session::ParamCatalog& catalog,
                     OscRequest& r, std::string& error) {
    r = OscRequest();
    if (address.compare(0, kRoot.size(), kRoot) != 0) {
        error = address + ": not an address of lumivex-live (they start with " + kRoot + ")";
        return false;
    }
    const std::string rest = address.substr(kRoot.size());
    r.query = args.empty();
    using Kind = OscRequest::Kind;
    if (rest == "look") {
        r.kind = Kind::Look;
        if (args.size() > 1) {
            error = address + ": expected a look's position or name";
            return false;
        }
        if (!r.query) r.text = argText(args[0]);
        return true;
    }
    if (rest == "look/next" || rest == "look/previous") {
        r.kind = Kind::LookStep;
        r.query = false;
        r.step = rest == "look/next" ? 1 : -1;
        return true;
    }
    if (rest.compare(0, 6, "param/") == 0) {
        r.kind = Kind::Param;
        const session::ParamInfo* p = findOscParam(catalog, rest.substr(6));
        if (!p) {
            error = address + ": the module has no parameter \"" + rest.substr(6) + "\"";
            return false;
        }
        r.param = p->name;
        if (r.query) return true;
        // Several values are a colour's channels, as --set takes them.
        std::string value;
        for (size_t i = 0; i < args.size(); ++i) value += (i ? "," : "") + argText(args[i]);
        r.text = p->name + "=" + value;
        return true;
    }
    if (rest == "reset" || rest == "tap") {
        r.kind = rest == "reset" ? Kind::Reset : Kind::Tap;
        r.query = false;
        return true;
    }
    if (rest == "bpm" || rest == "record") {
        r.kind = rest == "bpm" ? Kind::Bpm : Kind::Record;
        return r.query || oneNumber(address, args, r.number, error);
    }
    if (rest == "preset") {
        r.kind = Kind::Preset;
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

bool oscSenderAllowed(const std::string& host, const std::vector<std::string>& allowed) {
    std::string h = host;
    if (h.compare(0, 7, "::ffff:") == 0) h = h.substr(7);
    if (h == "::1") h = "127.0.0.1";
    for (const std::string& a : allowed)
        if (a == "any" || a == h) return true;
    return false;
}

std::string oscHelpText() {
    return "  /lumivex/look i|s          a look by position (from 0) or name\n"
           "  /lumivex/look/next, /lumivex/look/previous\n"
           "  /lumivex/param/NAME V      a parameter by the module's name (spaces as _), the\n"
           "                             value as --set takes it; a colour as three numbers\n"
           "  /lumivex/reset             every parameter to its default\n"
           "  /lumivex/tap               tap tempo\n"
           "  /lumivex/bpm f             the tempo\n"
           "  /lumivex/preset s          load a saved preset\n"
           "  /lumivex/record i          1 starts recording, 0 stops it\n";
}

}  // namespace live
