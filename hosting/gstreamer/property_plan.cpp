/*
 * Turns a module's parameters into named, ranged properties in catalog order. planProperties picks
 * the kind, numberPlan fills in what the kinds share, and propertyName with unique makes a name in
 * GObject's form that no earlier plan has. Buffers and options without elements give no property;
 * a red, green, blue run gives three, named after the red.
 */
#include "property_plan.h"

#include <algorithm>
#include <cctype>

#include "host/ffgl_types.h"

namespace gstffgl {
namespace {

// Properties that GStreamer's base classes already have: a parameter called "name" becomes
// "param-name".
const char* const kTakenNames[] = {"name", "parent", "qos", "context"};

bool isColourStart(const hosting::ParamCatalog& c, size_t i) {
    return c[i].type == FF_TYPE_RED && i + 2 < c.size() && c[i + 1].type == FF_TYPE_GREEN &&
           c[i + 2].type == FF_TYPE_BLUE;
}

std::string unique(std::string name, const std::vector<PropertyPlan>& plans) {
    if (std::find(std::begin(kTakenNames), std::end(kTakenNames), name) != std::end(kTakenNames))
        name = "param-" + name;
    const std::string base = name;
    // A second "speed" becomes "speed-2" and a third "speed-3"; the number goes on the base, so
    // suffixes do not pile up.
    for (int n = 2;; ++n) {
        const bool clash =
            std::any_of(plans.begin(), plans.end(), [&](const PropertyPlan& p) { return p.name == name; });
        if (!clash) return name;
        name = base + "-" + std::to_string(n);
    }
}

// Puts the range in order first, as std::clamp needs a min not above the max: a range of 10 to 2
// with default 20 gives min 2, max 10 and default 10. Name and blurb are left to planProperties.
PropertyPlan numberPlan(const hosting::ParamInfo& p, PropertyKind kind) {
    PropertyPlan plan;
    plan.label = p.name;
    plan.kind = kind;
    plan.param = p.index;
    plan.min = std::min(p.min, p.max);
    plan.max = std::max(p.min, p.max);
    plan.defaultValue = std::clamp(double(p.defaultValue), plan.min, plan.max);
    return plan;
}

}  // namespace

std::string propertyName(const std::string& parameterName) {
    std::string out;
    bool gap = false;
    for (unsigned char c : parameterName) {
        if (std::isalnum(c)) {
            // The hyphen waits until another letter or digit follows, so a run of other characters
            // gives one and the ends none: "Bar  Phase (x)" becomes "bar-phase-x".
            if (gap && !out.empty()) out += '-';
            out += char(std::tolower(c));
            gap = false;
        } else {
            gap = true;
        }
    }
    if (out.empty()) out = "param";
    // GObject wants a letter first: "3D" becomes "p-3d".
    if (std::isdigit(static_cast<unsigned char>(out[0]))) out = "p-" + out;
    return out;
}

std::string elementName(const std::string& moduleName) { return "ffgl-" + propertyName(moduleName); }

std::vector<PropertyPlan> planProperties(const hosting::ParamCatalog& catalog) {
    std::vector<PropertyPlan> plans;
    for (size_t i = 0; i < catalog.size(); ++i) {
        const hosting::ParamInfo& p = catalog[i];
        PropertyPlan plan;
        switch (p.type) {
            case FF_TYPE_BOOLEAN:
            case FF_TYPE_EVENT:
                plan = numberPlan(p, PropertyKind::Bool);
                // A switch runs from 0 to 1 whatever range the module states.
                plan.min = 0;
                plan.max = 1;
                plan.defaultValue = p.defaultValue > 0.5f ? 1 : 0;
                plan.blurb = p.type == FF_TYPE_EVENT ? p.name + " (an event: true fires it)" : p.name;
                break;
            case FF_TYPE_INTEGER:
                plan = numberPlan(p, PropertyKind::Int);
                plan.blurb = p.name;
                break;
            case FF_TYPE_OPTION: {
                plan = numberPlan(p, PropertyKind::Enum);
                plan.blurb = p.name + " (a name or its number)";
                // An option's plan counts positions, not the module's values: with values 0, 0.5
                // and 1 and a default of 0.5, the default is position 1. Without a match it stays
                // 0.
                plan.defaultValue = 0;
                for (size_t e = 0; e < p.elements.size(); ++e) {
                    EnumChoice c;
                    c.value = int(e);
                    c.name = p.elements[e].name;
                    c.nick = propertyName(c.name);
                    // Names that differ only in case or punctuation, such as "Soft" and "soft!",
                    // would share a nick; the second becomes "soft-2".
                    for (int n = 2; std::any_of(plan.choices.begin(), plan.choices.end(),
                                                [&](const EnumChoice& o) { return o.nick == c.nick; });
                         ++n)
                        c.nick = propertyName(c.name) + "-" + std::to_string(n);
                    if (p.elements[e].value == p.defaultValue) plan.defaultValue = double(e);
                    plan.choices.push_back(c);
                }
                if (plan.choices.empty()) continue;
                break;
            }
            case FF_TYPE_TEXT:
            case FF_TYPE_FILE:
                plan = numberPlan(p, PropertyKind::String);
                plan.defaultText = p.defaultText;
                plan.blurb = p.type == FF_TYPE_FILE ? p.name + " (a file)" : p.name;
                break;
            case FF_TYPE_BUFFER:
                continue;
            case FF_TYPE_RED:
                // A red without green and blue right after it stays a plain number.
                if (isColourStart(catalog, i)) {
                    static const char* const channels[3] = {"red", "green", "blue"};
                    for (int c = 0; c < 3; ++c) {
                        PropertyPlan ch = numberPlan(catalog[i + size_t(c)], PropertyKind::Double);
                        ch.label = p.name + " (" + channels[c] + ")";
                        ch.blurb = p.name + ", its " + channels[c] + " channel";
                        ch.name = unique(propertyName(p.name) + "-" + channels[c], plans);
                        plans.push_back(ch);
                    }
                    // Green and blue are used up here, and the loop's own step passes the last of
                    // them: a red at 4 goes on to 7.
                    i += 2;
                    continue;
                }
                plan = numberPlan(p, PropertyKind::Double);
                plan.blurb = p.name;
                break;
            default:
                plan = numberPlan(p, PropertyKind::Double);
                plan.blurb = p.name;
                break;
        }
        plan.name = unique(propertyName(p.name), plans);
        plans.push_back(plan);
    }
    return plans;
}

}  // namespace gstffgl
