/*
 * Writes the XML description of a frei0r effect for Kdenlive, built as one string.
 * kdenliveEffectXml writes the head and then one block per parameter in list order; parameterXml
 * picks the block's kind from the frei0r type and, where that is too coarse, from the FFGL type.
 * Defaults pass through the same conversions the frei0r instance uses, so both start from the same
 * values.
 */
#include "hosting/frei0r/kdenlive_effect.h"

#include <cmath>
#include <cstdio>

#include "host/ffgl_types.h"

namespace hosting {
namespace frei0r {
namespace {

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string hexColour(const Frei0rParam& p) {
    // Exactly "#rrggbb" and its terminator. numberToFrei0r stays within 0 .. 1, so a channel is at
    // most 255 and takes two digits; 0.5 gives 127.5, rounded to 128, written 80.
    char text[8];
    int c[3];
    for (int i = 0; i < 3; ++i) c[i] = int(std::lround(numberToFrei0r(p.ffgl[size_t(i)], p.ffgl[size_t(i)].defaultValue) * 255.0));
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c[0], c[1], c[2]);
    return text;
}

std::string parameterXml(const Frei0rParam& p) {
    // Needs at least one FFGL entry, and hexColour needs three; frei0rParams builds them so.
    const ParamInfo& f = p.ffgl.front();
    const std::string name = "name=\"" + xmlEscaped(p.name) + "\"";
    std::string head;
    std::string inner = "        <name>" + xmlEscaped(p.name) + "</name>\n";
    if (p.type == kColour) {
        head = "type=\"color\" " + name + " default=\"" + hexColour(p) + "\"";
    } else if (p.type == kBool) {
        head = "type=\"bool\" " + name + " default=\"" + (f.defaultValue >= 0.5f ? "1" : "0") + "\"";
    } else if (f.type == FF_TYPE_OPTION) {
        // The values are the elements' indices (the module takes either,
        // and a list's values may hold no spaces); the names are shown.
        std::string values, names;
        for (size_t e = 0; e < f.elements.size(); ++e) {
            values += (e ? ";" : "") + std::to_string(e);
            names += (e ? "," : "") + f.elements[e].name;
        }
        // The default is an index like the values in paramlist, not the element's FFGL value.
        head = "type=\"list\" " + name + " default=\"" + std::to_string(choiceOfValue(f, f.defaultValue)) +
               "\" paramlist=\"" + values + "\"";
        inner += "        <paramlistdisplay>" + xmlEscaped(names) + "</paramlistdisplay>\n";
    } else if (f.type == FF_TYPE_FILE) {
        head = "type=\"url\" " + name + " default=\"" + xmlEscaped(f.defaultText) + "\"";
    } else if (p.type == kString) {
        head = "type=\"keywords\" " + name + " default=\"" + xmlEscaped(f.defaultText) + "\"";
    } else {
        const double span = double(f.max) - double(f.min);
        // The default is a place in 0 .. 1, while min and max are in the parameter's own units;
        // factor and offset tie them together. For -180 .. 180 with default 0: default 0.5, factor
        // 360, offset -180, and 0.5 * 360 - 180 = 0.
        head = "type=\"animated\" " + name + " default=\"" + number(numberToFrei0r(f, f.defaultValue)) + "\" min=\"" +
               number(f.min) + "\" max=\"" + number(f.max) + "\" factor=\"" + number(span) + "\" offset=\"" +
               number(f.min) + "\"" + (f.type == FF_TYPE_INTEGER ? " decimals=\"0\"" : " decimals=\"3\"");
    }
    inner += "        <comment>" + xmlEscaped(p.explanation) + "</comment>\n";
    return "    <parameter " + head + ">\n" + inner + "    </parameter>\n";
}

}  // namespace

std::string xmlEscaped(const std::string& text) {
    std::string out;
    // One pass over the source characters, so the ampersands of inserted entities are not escaped
    // again. Quotes matter because the attributes here are delimited by double quotes.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string kdenliveEffectXml(const EffectText& effect, const std::vector<Frei0rParam>& params) {
    // The same service string serves as tag and id, so it has to match the name the frei0r module
    // goes by in the host.
    const std::string service = "frei0r." + effect.frei0rName;
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n";
    xml += "<effect tag=\"" + xmlEscaped(service) + "\" id=\"" + xmlEscaped(service) + "\">\n";
    xml += "    <name>" + xmlEscaped(effect.title) + "</name>\n";
    xml += "    <description>" + xmlEscaped(effect.description) + "</description>\n";
    xml += "    <author>" + xmlEscaped(effect.author) + "</author>\n";
    for (const Frei0rParam& p : params) xml += parameterXml(p);
    return xml + "</effect>\n";
}

}  // namespace frei0r
}  // namespace hosting
