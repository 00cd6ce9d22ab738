// The panel a host builds from a module's own parameter information: one
// control per parameter of the right kind, red/green/blue (and hue/
// saturation/brightness) triples as one colour control, sections by the
// parameters' groups in the order they first appear, hidden parameters
// left out. Plain data, drawn by panel_view.
#pragma once

#include <string>
#include <vector>

#include "hosting/core/param_catalog.h"

namespace live {

enum class ControlKind {
    Slider,         // a number in its range, with the module's display text
    IntegerSlider,  // whole numbers in its range
    Toggle,
    Option,  // a list of named elements
    Color,   // three parameters in a row: red, green, blue (or hue, saturation, brightness)
    Event,   // a button: 1 while held, 0 when let go
    Text,
    File,         // a path, typed
    Unsupported,  // shown, not editable (buffers, unknown types)
};

struct PanelControl {
    ControlKind kind = ControlKind::Slider;
    unsigned index = 0;  // the parameter; for a colour its first channel
    bool hsv = false;    // a colour given as hue, saturation, brightness
    std::string label;   // the instance's display name, else the parameter's name
};

struct PanelSection {
    std::string title;  // the group; "" for parameters without one (shown first, without a header)
    std::vector<PanelControl> controls;
};

// What the instance says about each parameter beyond the catalogue.
struct ParamFace {
    bool visible = true;
    std::string displayName;  // "" keeps the parameter's name
};

// `faces` has one entry per catalogue entry (missing entries count as
// visible, with the parameter's own name).
std::vector<PanelSection> buildPanel(const hosting::ParamCatalog& catalog, const std::vector<ParamFace>& faces);

}  // namespace live
