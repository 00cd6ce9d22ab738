/*
 * Gathers a module's information records, capabilities and parameters into one description, then
 * judges from that description alone whether it fits as a one-input effect. The judgement needs no
 * loaded module.
 */
#include "hosting/core/module_description.h"

#include "hosting/core/ffgl_calls.h"

namespace hosting {

// Copies the whole field before looking for the terminator, so a name that fills all its bytes is
// read no further than size. The bytes "AB", zero, "x" give "AB".
std::string fixedText(const char* text, size_t size) {
    std::string s(text, size);
    const size_t end = s.find('\0');
    return end == std::string::npos ? s : s.substr(0, end);
}

bool describeModule(const PluginModule& module, ModuleDescription& out, std::string& error) {
    const auto info = getInfo(module);
    if (!info) {
        error = "it does not describe itself (no plugin information)";
        return false;
    }
    // Reset only once the record is there: on failure out keeps its old content, and on success no
    // field of an earlier description survives.
    out = ModuleDescription();
    out.path = module.path;
    out.name = fixedText(info->PluginName, sizeof(info->PluginName));
    out.id = fixedText(info->PluginUniqueID, sizeof(info->PluginUniqueID));
    out.type = info->PluginType;
    out.apiMajor = info->APIMajorVersion;
    out.apiMinor = info->APIMinorVersion;
    // The extended record is optional; without it the versions stay 0 and the texts empty.
    if (const auto extended = getExtendedInfo(module)) {
        out.versionMajor = extended->PluginMajorVersion;
        out.versionMinor = extended->PluginMinorVersion;
        out.description = str(extended->Description);
        out.about = str(extended->About);
    }
    out.minInputs = getPluginCaps(module, FF_CAP_MINIMUM_INPUT_FRAMES);
    out.maxInputs = getPluginCaps(module, FF_CAP_MAXIMUM_INPUT_FRAMES);
    out.takesTime = getPluginCaps(module, FF_CAP_SET_TIME) == FF_SUPPORTED;
    out.params = readCatalog(module);
    return true;
}

std::string whyNotHostableEffect(const ModuleDescription& d) {
    if (d.apiMajor < 2) return "it is an FFGL " + std::to_string(d.apiMajor) + ".x module, not FFGL 2.x";
    if (d.type == FF_SOURCE) return "it is a source, not an effect";
    if (d.type == FF_MIXER) return "it is a mixer, not an effect";
    if (d.type != FF_EFFECT) return "its type " + std::to_string(d.type) + " is no effect";
    // Capability answers are counts; FF_FAIL (no answer) counts as none given.
    const unsigned lo = d.minInputs == FF_FAIL ? 1 : d.minInputs;
    // With no answer to either question, both become 1 and the module passes. A range of 0 to 2
    // passes too, since it includes one input.
    const unsigned hi = d.maxInputs == FF_FAIL ? 1 : d.maxInputs;
    if (lo > 1) return "it needs " + std::to_string(lo) + " inputs";
    if (hi < 1) return "it takes no input";
    if (d.name.empty()) return "it has no name";
    return std::string();
}

}  // namespace hosting
