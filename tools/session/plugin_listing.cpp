/*
 * Prints a loaded plugin's self-description as plain text: a header from its information records,
 * one table row per parameter, then the elements of each option parameter. The module answers the
 * header's queries directly, while the parameters come from the catalogue that the session's
 * load() has read, so load() must come first; no GL context or instance is used. Two local helpers
 * turn a parameter's default and range into table cells according to its type.
 */
#include "session/plugin_listing.h"

#include <cstdio>

#include "hosting/core/ffgl_calls.h"
#include "hosting/core/module_description.h"

namespace session {
namespace {

using hosting::fixedText;
using hosting::formatNumber;
using hosting::OptionElement;
using hosting::typeName;

std::string defaultText(const ParamInfo& p) {
    // Text defaults are in a field of their own; the quotes keep an empty one visible as "".
    if (ffIsTextType(p.type)) return "\"" + p.defaultText + "\"";
    if (p.type == FF_TYPE_BOOLEAN) return p.defaultValue > 0.5f ? "on" : "off";
    // The default is matched against the elements' values, not their positions. If none is exactly
    // equal, the plain number is printed instead.
    if (p.type == FF_TYPE_OPTION)
        for (const OptionElement& e : p.elements)
            if (e.value == p.defaultValue) return e.name;
    return formatNumber(p.defaultValue);
}

std::string rangeText(const ParamInfo& p) {
    if (p.type == FF_TYPE_BOOLEAN) return "on/off";
    if (p.type == FF_TYPE_OPTION) return std::to_string(p.elements.size()) + " options";
    if (ffIsTextType(p.type)) return "text";
    return formatNumber(p.min) + " .. " + formatNumber(p.max);
}

}  // namespace

std::string pluginName(const hosting::PluginModule& module) {
    const auto info = hosting::getInfo(module);
    // The name field is a fixed-size array, so its size goes along as the limit for reading it.
    return info ? fixedText(info->PluginName, sizeof(info->PluginName)) : std::string();
}

bool listPlugin(EffectSession& session, std::string& error) {
    const hosting::PluginModule& m = session.module();
    const auto info = hosting::getInfo(m);
    const auto extended = hosting::getExtendedInfo(m);
    // Checked before the first printf, so a failure leaves standard output empty. The extended
    // record is optional: without it only its three lines are left out.
    if (!info) {
        error = "the plugin gives no information record";
        return false;
    }
    std::printf("%s\n", pluginName(m).c_str());
    std::printf("  module       %s\n", m.path.c_str());
    std::printf("  id           %s\n", fixedText(info->PluginUniqueID, sizeof(info->PluginUniqueID)).c_str());
    std::printf("  type         %s\n", info->PluginType == FF_EFFECT   ? "effect"
                                       : info->PluginType == FF_SOURCE ? "source"
                                                                       : "mixer");
    std::printf("  FFGL API     %u.%u\n", info->APIMajorVersion, info->APIMinorVersion);
    if (extended) {
        std::printf("  version      %u.%u\n", extended->PluginMajorVersion, extended->PluginMinorVersion);
        std::printf("  description  %s\n", hosting::str(extended->Description).c_str());
        std::printf("  about        %s\n", hosting::str(extended->About).c_str());
    }
    std::printf("  inputs       %u .. %u\n", hosting::getPluginCaps(m, FF_CAP_MINIMUM_INPUT_FRAMES),
                hosting::getPluginCaps(m, FF_CAP_MAXIMUM_INPUT_FRAMES));

    const ParamCatalog& catalog = session.catalog();
    std::printf("\nParameters (%zu)\n", catalog.size());
    std::printf("  %3s  %-20s %-7s %-8s %-14s %s\n", "#", "name", "group", "type", "range", "default");
    for (const ParamInfo& p : catalog)
        std::printf("  %3u  %-20s %-7s %-8s %-14s %s\n", p.index, p.name.c_str(), p.group.c_str(),
                    typeName(p.type).c_str(), rangeText(p).c_str(), defaultText(p).c_str());

    for (const ParamInfo& p : catalog) {
        if (p.type != FF_TYPE_OPTION) continue;
        std::printf("\n%s (%zu)\n", p.name == "Look" ? "Looks" : p.name.c_str(), p.elements.size());
        // The number shown is the element's position from 0, which can differ from the value that
        // selects it.
        for (size_t i = 0; i < p.elements.size(); ++i) std::printf("  %3zu  %s\n", i, p.elements[i].name.c_str());
    }
    return true;
}

}  // namespace session
