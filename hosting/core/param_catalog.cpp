/*
 * Asks a loaded module about its parameters, one query per property, and gathers the answers into
 * a list in the module's own order. Some queries depend on the type read just before: text or
 * float default, option elements, file extensions. A failed range query leaves the ParamInfo
 * defaults, a failed count an empty list. A separate lookup turns type codes into words for
 * listings.
 */
#include "hosting/core/param_catalog.h"

#include "hosting/core/ffgl_calls.h"

namespace hosting {

ParamCatalog readCatalog(const hosting::PluginModule& module) {
    ParamCatalog catalog;
    const FFUInt32 count = hosting::getNumParameters(module);
    // FF_FAIL comes back in the same unsigned number as a count, so it must be caught before the
    // loop takes it for one.
    if (count == FF_FAIL) return catalog;
    for (FFUInt32 i = 0; i < count; ++i) {
        ParamInfo p;
        // No parameter is skipped, so a parameter's position in the catalog equals its index;
        // resolveSetting relies on this to find green and blue beside red.
        p.index = i;
        p.name = hosting::str(hosting::getParameterName(module, i));
        p.type = hosting::getParameterType(module, i);
        hosting::getParameterGroup(module, i, p.group);
        RangeStruct range{0.0f, 1.0f};
        if (hosting::getParameterRange(module, i, range) == FF_SUCCESS) {
            p.min = range.min;
            p.max = range.max;
        }
        if (ffIsTextType(p.type))
            p.defaultText = hosting::str(hosting::getParameterDefaultText(module, i));
        else
            p.defaultValue = hosting::getParameterDefaultFloat(module, i);
        if (p.type == FF_TYPE_OPTION) {
            const FFUInt32 n = hosting::getNumParameterElements(module, i);
            // Elements with an empty name are kept too: an element's position is the index a user
            // may type.
            for (FFUInt32 e = 0; n != FF_FAIL && e < n; ++e)
                p.elements.push_back({hosting::str(hosting::getParameterElementName(module, i, e)),
                                      hosting::getParameterElementValue(module, i, e)});
        }
        if (p.type == FF_TYPE_FILE) {
            const FFUInt32 n = hosting::getNumFileExtensions(module, i);
            for (FFUInt32 e = 0; n != FF_FAIL && e < n; ++e) {
                const std::string extension = hosting::str(hosting::getFileExtension(module, i, e));
                if (!extension.empty()) p.fileExtensions.push_back(extension);
            }
        }
        catalog.push_back(p);
    }
    return catalog;
}

std::string typeName(unsigned type) {
    switch (type) {
        case FF_TYPE_BOOLEAN:
            return "toggle";
        case FF_TYPE_EVENT:
            return "event";
        case FF_TYPE_RED:
            return "red";
        case FF_TYPE_GREEN:
            return "green";
        case FF_TYPE_BLUE:
            return "blue";
        case FF_TYPE_XPOS:
            return "x";
        case FF_TYPE_YPOS:
            return "y";
        case FF_TYPE_STANDARD:
            return "slider";
        case FF_TYPE_OPTION:
            return "option";
        case FF_TYPE_BUFFER:
            return "buffer";
        case FF_TYPE_INTEGER:
            return "integer";
        case FF_TYPE_FILE:
            return "file";
        case FF_TYPE_TEXT:
            return "text";
        case FF_TYPE_HUE:
            return "hue";
        case FF_TYPE_SATURATION:
            return "saturation";
        case FF_TYPE_BRIGHTNESS:
            return "brightness";
        case FF_TYPE_ALPHA:
            return "alpha";
        // A code without a case still shows up in a listing, by its number.
        default:
            return "type " + std::to_string(type);
    }
}

}  // namespace hosting
