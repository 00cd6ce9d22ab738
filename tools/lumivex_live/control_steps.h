// The values that keys, the mouse wheel, OSC and the reset commands give a
// control, worked out from the parameter's own definition so they fit any
// module.
#pragma once

#include <string>
#include <vector>

#include "lumivex_live/control_values.h"

namespace live {

// The parameter the look keys step through: the option list named "Look"
// (any case), else the module's first option list; -1 when it has none.
int lookParameter(const hosting::ParamCatalog& catalog);

// The element `steps` away from the current one, going round at the ends.
float steppedOption(const hosting::ParamInfo& p, float value, int steps);
// The element at `position` (from 0); false when there is no such element.
bool optionAt(const hosting::ParamInfo& p, int position, float& value);

// One notch of the mouse wheel on a slider: a hundredth of its range (a
// whole number for integer sliders), kept inside the range.
float steppedSlider(const hosting::ParamInfo& p, float value, float notches);

// The settings that put parameter `index` back to its default (all three
// channels of a colour from its first one).
std::vector<hosting::ParamSetting> defaultSettings(const hosting::ParamCatalog& catalog, unsigned index,
                                                   unsigned count = 1);
// Every parameter a host sets back to its default (events and buffers are
// left alone).
std::vector<hosting::ParamSetting> allDefaultSettings(const hosting::ParamCatalog& catalog);

// A value's text with the unit it is in: a degree sign after the numbers of a
// parameter that is an angle (its name says so); otherwise as it is.
std::string withUnit(const hosting::ParamInfo& p, const std::string& text);

}  // namespace live
