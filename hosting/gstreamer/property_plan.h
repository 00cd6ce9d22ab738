// What an FFGL module's parameters become as GStreamer properties, as plain
// data: names GStreamer's way (lower case, hyphens: "Light Angle" becomes
// "light-angle"), the kind of value, range and default, and for an option
// list the nicks of its elements. No GStreamer here, so it is tested alone.
//   slider, x, y, hue, saturation, brightness, alpha: a double in the
//     parameter's own range;
//   integer: an int; toggle and event: a boolean;
//   option list: an enum whose values are the element positions and whose
//     nicks are the element names the same way ("golden-hour");
//   colour (red, green, blue channels): three doubles 0..1, "key-color-red",
//     "key-color-green", "key-color-blue" (each animatable on its own);
//   text and file: a string.
// Buffers are left out. A name GStreamer's own properties take ("name",
// "parent", "qos", "context") gets "param-" before it.
#pragma once

#include <string>
#include <vector>

#include "hosting/core/param_catalog.h"

namespace gstffgl {

enum class PropertyKind { Double, Int, Bool, Enum, String };

struct EnumChoice {
    int value = 0;     // the element's position
    std::string name;  // as the module gives it: "Golden Hour"
    std::string nick;  // "golden-hour"
};

struct PropertyPlan {
    std::string name;   // "light-angle"
    std::string label;  // the parameter's own name, for gst-inspect
    std::string blurb;
    PropertyKind kind = PropertyKind::Double;
    unsigned param = 0;  // the FFGL parameter it sets
    double min = 0.0, max = 1.0, defaultValue = 0.0;
    std::string defaultText;
    std::vector<EnumChoice> choices;  // Enum
};

// "Light Angle" -> "light-angle", "Mask File" -> "mask-file", "3D" -> "p-3d":
// letters and digits kept (lower case), every other run becomes one hyphen,
// a name starting with a digit gets "p-" before it.
std::string propertyName(const std::string& parameterName);

// "Vando Lumivex" -> "ffgl-vando-lumivex".
std::string elementName(const std::string& moduleName);

std::vector<PropertyPlan> planProperties(const hosting::ParamCatalog& catalog);

}  // namespace gstffgl
