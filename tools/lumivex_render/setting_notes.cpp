/*
 * Works out which choice the "Colors" option ends on, starting from its default and letting the
 * resolved settings override it. If that is not "Custom", each colour parameter named in the typed
 * texts yields one message with the extra --set to add. A plugin without such an option or element
 * gets no messages.
 */
#include "lumivex_render/setting_notes.h"

#include <algorithm>
#include <cctype>

#include "host/ffgl_types.h"

namespace renderer {
namespace {

bool isColourType(unsigned type) {
    switch (type) {
        case FF_TYPE_RED:
        case FF_TYPE_GREEN:
        case FF_TYPE_BLUE:
        case FF_TYPE_HUE:
        case FF_TYPE_SATURATION:
        case FF_TYPE_BRIGHTNESS:
            return true;
        default:
            return false;
    }
}

bool sameName(const std::string& a, const std::string& b) {
    // The size check comes first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for a negative char, which a non-ASCII
               // byte can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The result points into p.elements, so it is valid only as long as p is.
const hosting::OptionElement* findElement(const hosting::ParamInfo& p, const std::string& name) {
    for (const hosting::OptionElement& e : p.elements)
        if (sameName(e.name, name)) return &e;
    return nullptr;
}

}  // namespace

std::vector<std::string> settingNotes(const hosting::ParamCatalog& catalog, const std::vector<std::string>& typed,
                                      const std::vector<hosting::ParamSetting>& resolved) {
    std::vector<std::string> notes;
    const hosting::ParamInfo* colors = hosting::findParam(catalog, "Colors");
    if (!colors || colors->type != FF_TYPE_OPTION) return notes;
    const hosting::OptionElement* custom = findElement(*colors, "Custom");
    if (!custom) return notes;
    float chosen = colors->defaultValue;
    for (const hosting::ParamSetting& s : resolved)
        if (s.index == colors->index && !s.isText) chosen = s.value;
    // Exact float comparison: a value even slightly off the element's counts as another choice.
    if (chosen == custom->value) return notes;
    // Fallback for a value no element has: 2 is shown as "2.000000".
    std::string shown = "\"" + std::to_string(chosen) + "\"";
    for (const hosting::OptionElement& e : colors->elements)
        if (e.value == chosen) shown = "\"" + e.name + "\"";

    std::vector<std::string> named;
    for (const std::string& t : typed) {
        // Without '=', find gives npos and the whole text is taken as the name.
        const hosting::ParamInfo* p = hosting::findParam(catalog, t.substr(0, t.find('=')));
        // Duplicates are matched on the catalog's name, so setting one colour twice gives one
        // message.
        if (!p || !isColourType(p->type) || std::find(named.begin(), named.end(), p->name) != named.end()) continue;
        named.push_back(p->name);
        notes.push_back("--set \"" + p->name + "=...\" shows no effect while \"" + colors->name + "\" is " + shown +
                        "; add --set \"" + colors->name + "=" + custom->name + "\" to use it");
    }
    return notes;
}

}  // namespace renderer
