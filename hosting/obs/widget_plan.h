// What an FFGL module's parameters become in OBS's properties, as plain
// data, and how a widget's stored value becomes FFGL values. No OBS here,
// so it is tested alone.
//   slider, x, y, hue, saturation, brightness, alpha: a float slider in the
//     parameter's own range;
//   integer: an integer slider; toggle: a check box; event: a button;
//   option list: a list of the element names, stored by name ("Golden
//     Hour"), so a saved scene survives a module that reorders its list;
//   red, green, blue channels in a row: one colour picker;
//   text: a text field; file: a file field with the module's extensions.
// Each value is stored in the source's settings under the parameter's
// own name (a colour under its red channel's name, which is the colour's).
// Buffers are left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/core/param_catalog.h"
#include "hosting/core/param_values.h"

namespace obsffgl {

enum class WidgetKind { Slider, IntSlider, Check, Button, List, Colour, Text, File };

struct Widget {
    WidgetKind kind = WidgetKind::Slider;
    std::string key;    // the settings key: the parameter's name
    std::string group;  // the module's group ("" when it gives none)
    std::vector<unsigned> params;  // the FFGL parameters it sets: one, or red, green, blue
    double min = 0.0, max = 1.0, step = 0.01;
    double defaultValue = 0.0;  // Slider, IntSlider, Check; Colour: packColour() of the default
    std::string defaultText;    // Text, File; List: the default element's name
    std::vector<hosting::OptionElement> choices;  // List
    std::string fileFilter;     // File: "Files (*.png *.jpg);;All files (*.*)"
};

std::vector<Widget> planWidgets(const hosting::ParamCatalog& catalog);

// A stored value as OBS hands it back, whichever the widget's kind.
struct StoredValue {
    double number = 0.0;  // Slider, IntSlider, Check (0 or 1), Colour (the packed colour)
    std::string text;     // Text, File, List
};

// The FFGL values a widget's stored value stands for (none for a button).
// A list name the module no longer has gives its default element.
std::vector<hosting::ParamSetting> settingsOf(const Widget& widget, const StoredValue& value);

// OBS's colours are 0xAABBGGRR; channels 0..1.
uint32_t packColour(float r, float g, float b);
void unpackColour(uint32_t colour, float& r, float& g, float& b);

// A slider step for a range: about a thousandth of it, rounded to 1, 2 or 5 x 10^n.
double sliderStep(double min, double max);

}  // namespace obsffgl
