// Presets: a module's parameter values saved by name in a small JSON file,
//   {"presets": {"Warm": {"plugin": "Vando Lumivex",
//                         "values": {"Look": "Golden Hour", "Amount": 0.8,
//                                    "Key Color": [1, 0.6, 0.3], "Flash On Beat": false}}}}
// Values go by parameter name: numbers, toggles as true/false, option
// lists by element name, colours as [r, g, b] (or [h, s, b]) under their
// first channel's name, texts as strings. Event buttons and buffers are not
// kept. On loading, every value is checked against the module at hand, so
// a preset of another module or version loads what fits; each name that is
// unknown or whose value does not fit is reported and skipped.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "lumivex_live/control_values.h"
#include "hosting/core/param_catalog.h"
#include "hosting/core/param_values.h"

namespace live {

nlohmann::json presetValues(const hosting::ParamCatalog& catalog, const ParamValues& values);
// The settings a preset's "values" object makes for this module; `notes`
// gets one line for each name skipped.
std::vector<hosting::ParamSetting> presetSettings(const hosting::ParamCatalog& catalog, const nlohmann::json& values,
                                                  std::vector<std::string>& notes);

class PresetBook {
public:
    // A missing file is an empty book unless `mustExist` ("file not
    // found"); a folder or a file that is not a preset file is an error.
    bool load(const std::string& path, std::string& error, bool mustExist = false);
    // Writes the whole file anew (a complete file replaces the old one, or
    // nothing changes). Its folder is made only when asked (the default
    // one): a mistyped --presets folder is a mistake to say, not to create.
    bool save(const std::string& path, bool makeFolder, std::string& error) const;

    std::vector<std::string> names() const;
    // The "values" object of a preset; null when there is no such name.
    const nlohmann::json* values(const std::string& name) const;
    void put(const std::string& name, const std::string& plugin, const nlohmann::json& values);

private:
    nlohmann::json book = nlohmann::json::object();
};

// A name as typed, without the spaces around it.
std::string trimmedPresetName(const std::string& name);

// `wanted`, or when a preset has that name already the first free
// numbered one ("Warm 2", "Warm 3" ...): saving never replaces a preset.
std::string freePresetName(const std::vector<std::string>& names, const std::string& wanted);

// $XDG_CONFIG_HOME/lumivex-live/presets.json, or ~/.config/lumivex-live/presets.json.
std::string defaultPresetFile();

}  // namespace live
