/*
 * Turns a module's parameter catalog into widgets, and a widget's stored value back into parameter
 * settings. planWidgets walks the catalog once and copies into each Widget what settingsOf needs
 * later: parameter indices, range, choices and default name. settingsOf therefore works without
 * the catalog, but relies on two things planWidgets sets up: a colour carries three indices in
 * red, green, blue order, and a list has at least one choice. Nothing is kept between calls.
 */
#include "widget_plan.h"

#include <cmath>

namespace obsffgl {
namespace {

bool isSliderType(unsigned type) {
    switch (type) {
        case FF_TYPE_STANDARD:
        case FF_TYPE_XPOS:
        case FF_TYPE_YPOS:
        case FF_TYPE_HUE:
        case FF_TYPE_SATURATION:
        case FF_TYPE_BRIGHTNESS:
        case FF_TYPE_ALPHA:
        // A lone channel of a colour that is not red, green, blue in a row.
        case FF_TYPE_RED:
        case FF_TYPE_GREEN:
        case FF_TYPE_BLUE:
            return true;
        default:
            return false;
    }
}

// Goes by type and order alone, not by names. Adding to i instead of subtracting from size() keeps
// the unsigned arithmetic from wrapping when the catalog has fewer than three entries.
bool startsColour(const hosting::ParamCatalog& c, size_t i) {
    return i + 2 < c.size() && c[i].type == FF_TYPE_RED && c[i + 1].type == FF_TYPE_GREEN &&
           c[i + 2].type == FF_TYPE_BLUE;
}

float channel(double v) { return v < 0.0 ? 0.0f : v > 1.0 ? 1.0f : float(v); }

std::string fileFilter(const std::vector<std::string>& extensions) {
    std::string patterns;
    for (const std::string& x : extensions) patterns += (patterns.empty() ? "*." : " *.") + x;
    const std::string any = "All files (*.*)";
    return patterns.empty() ? any : "Files (" + patterns + ");;" + any;
}

// The comparison is exact. A default that matches no element falls back to the first name, so the
// list still opens on an entry it has.
std::string defaultChoice(const hosting::ParamInfo& p) {
    for (const hosting::OptionElement& e : p.elements)
        if (e.value == p.defaultValue) return e.name;
    return p.elements.empty() ? std::string() : p.elements.front().name;
}

hosting::ParamSetting number(unsigned index, double value) {
    hosting::ParamSetting s;
    s.index = index;
    s.value = float(value);
    return s;
}

}  // namespace

double sliderStep(double min, double max) {
    const double wanted = std::fabs(max - min) / 1000.0;
    // Written as a negated test so that NaN is caught along with an empty range; both, and an
    // infinite range, get the fixed step.
    if (!(wanted > 0.0) || !std::isfinite(wanted)) return 0.001;
    const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    // For -180 .. 180 wanted is 0.36 and decade 0.1: 0.1 and 0.2 are too small, so the step is
    // 0.5. The 0.999 factor lets a value that is 1, 2 or 5 but for rounding error keep that step.
    for (double m : {1.0, 2.0, 5.0})
        if (m * decade >= wanted * 0.999) return m * decade;
    return 10.0 * decade;
}

uint32_t packColour(float r, float g, float b) {
    // Rounds to the nearest byte, so a colour unpacked and packed again keeps its bytes. (1, 0.5,
    // 0) becomes 0xFF0080FF: red lowest, alpha full.
    auto byte = [](float v) { return uint32_t(std::lround(channel(v) * 255.0f)); };
    return 0xFF000000u | byte(b) << 16 | byte(g) << 8 | byte(r);
}

void unpackColour(uint32_t colour, float& r, float& g, float& b) {
    r = float(colour & 0xFF) / 255.0f;
    g = float((colour >> 8) & 0xFF) / 255.0f;
    b = float((colour >> 16) & 0xFF) / 255.0f;
}

std::vector<Widget> planWidgets(const hosting::ParamCatalog& catalog) {
    std::vector<Widget> widgets;
    for (size_t i = 0; i < catalog.size(); ++i) {
        const hosting::ParamInfo& p = catalog[i];
        Widget w;
        w.key = p.name;
        w.group = p.group;
        w.params = {p.index};
        w.min = p.min;
        w.max = p.max;
        w.defaultValue = p.defaultValue;
        // Tested before the other types, because isSliderType also accepts red and would split the
        // colour into three sliders.
        if (startsColour(catalog, i)) {
            w.kind = WidgetKind::Colour;
            w.params = {p.index, catalog[i + 1].index, catalog[i + 2].index};
            w.defaultValue = packColour(p.defaultValue, catalog[i + 1].defaultValue, catalog[i + 2].defaultValue);
            // With the loop's own ++i this passes all three channels, so green and blue get no
            // widgets of their own.
            i += 2;
        } else if (p.type == FF_TYPE_BOOLEAN) {
            w.kind = WidgetKind::Check;
        } else if (p.type == FF_TYPE_EVENT) {
            w.kind = WidgetKind::Button;
        } else if (p.type == FF_TYPE_INTEGER) {
            w.kind = WidgetKind::IntSlider;
            w.step = 1.0;
        } else if (p.type == FF_TYPE_OPTION) {
            // settingsOf takes choices.front() as its last resort, so a list without elements must
            // not become a widget.
            if (p.elements.empty()) continue;
            w.kind = WidgetKind::List;
            w.choices = p.elements;
            w.defaultText = defaultChoice(p);
        } else if (p.type == FF_TYPE_TEXT) {
            w.kind = WidgetKind::Text;
            w.defaultText = p.defaultText;
        } else if (p.type == FF_TYPE_FILE) {
            w.kind = WidgetKind::File;
            w.defaultText = p.defaultText;
            w.fileFilter = fileFilter(p.fileExtensions);
        } else if (isSliderType(p.type)) {
            w.kind = WidgetKind::Slider;
            w.step = sliderStep(p.min, p.max);
        } else {
            continue;  // buffers, types of later FFGL versions
        }
        widgets.push_back(w);
    }
    return widgets;
}

std::vector<hosting::ParamSetting> settingsOf(const Widget& w, const StoredValue& v) {
    switch (w.kind) {
        case WidgetKind::Button:
            return {};
        case WidgetKind::Check:
            return {number(w.params[0], v.number != 0.0 ? 1.0 : 0.0)};
        case WidgetKind::IntSlider:
            // Clamped first, then rounded: in a range of 1 .. 16, 20.4 gives 16 and 3.6 gives 4.
            return {number(w.params[0], std::round(v.number < w.min ? w.min : v.number > w.max ? w.max : v.number))};
        case WidgetKind::Slider:
            return {number(w.params[0], v.number < w.min ? w.min : v.number > w.max ? w.max : v.number)};
        case WidgetKind::Colour: {
            float r, g, b;
            unpackColour(uint32_t(v.number), r, g, b);
            return {number(w.params[0], r), number(w.params[1], g), number(w.params[2], b)};
        }
        case WidgetKind::List: {
            auto named = [&w](const std::string& name) -> const hosting::OptionElement* {
                for (const hosting::OptionElement& e : w.choices)
                    if (e.name == name) return &e;
                return nullptr;
            };
            const hosting::OptionElement* chosen = named(v.text);
            // Tries the stored name, then the default's name, then the first choice. What is sent
            // is the element's value, not its place in the list.
            if (!chosen) chosen = named(w.defaultText);
            return {number(w.params[0], chosen ? chosen->value : w.choices.front().value)};
        }
        case WidgetKind::Text:
        case WidgetKind::File: {
            hosting::ParamSetting s;
            s.index = w.params[0];
            s.isText = true;
            s.text = v.text;
            return {s};
        }
    }
    return {};
}

}  // namespace obsffgl
