// Settings the user gave that cannot show in the output as the job stands.
// The plugin takes them without complaint, so without a word the user would
// look for a fault in the picture: custom colours do nothing while the
// "Colors" option shows the look's own colours.
#pragma once

#include <string>
#include <vector>

#include "hosting/core/param_catalog.h"
#include "hosting/core/param_values.h"

namespace renderer {

// One line per such setting. `typed` are the --set texts as given,
// `resolved` every setting of the job in order (the last value wins).
std::vector<std::string> settingNotes(const hosting::ParamCatalog& catalog, const std::vector<std::string>& typed,
                                      const std::vector<hosting::ParamSetting>& resolved);

}  // namespace renderer
