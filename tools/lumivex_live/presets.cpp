/*
 * Turns a module's parameter values into JSON and back, and keeps such sets by name in a file.
 * presetValues() builds the object that PresetBook::put() stores, save() writes the book and
 * load() reads it. values() hands a stored object back, and presetSettings() resolves its entries
 * against the catalog. In both directions isColorHead() decides which three channels travel as one
 * array, and notKept() which parameters are left out.
 */
#include "lumivex_live/presets.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/ffgl_types.h"
#include "media/pending_file.h"

namespace live {
namespace {

using nlohmann::json;

// The first channel of a colour: the two channels after it belong to it.
bool isColorHead(const hosting::ParamCatalog& catalog, size_t i) {
    // A head needs two more entries after it: in a catalog of 5 the last possible one is at index
    // 2.
    if (i + 2 >= catalog.size()) return false;
    const unsigned a = catalog[i].type, b = catalog[i + 1].type, c = catalog[i + 2].type;
    return (a == FF_TYPE_RED && b == FF_TYPE_GREEN && c == FF_TYPE_BLUE) ||
           (a == FF_TYPE_HUE && b == FF_TYPE_SATURATION && c == FF_TYPE_BRIGHTNESS);
}

bool notKept(unsigned type) { return type == FF_TYPE_EVENT || type == FF_TYPE_BUFFER; }

std::string numberText(double v) {
    char text[32];
    // Nine significant digits are enough to bring a float back exactly.
    std::snprintf(text, sizeof(text), "%.9g", v);
    return text;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The value as the command line's "Name=value" takes it, so a preset is
// checked exactly as --set is.
bool assignmentText(const hosting::ParamInfo& p, const json& value, std::string& text) {
    if (value.is_boolean()) {
        text = value.get<bool>() ? "on" : "off";
    } else if (value.is_number()) {
        text = numberText(value.get<double>());
    } else if (value.is_string()) {
        text = value.get<std::string>();
    } else {
        // Null, arrays and objects have no text form here; the caller notes the name and skips it.
        return false;
    }
    text = p.name + "=" + text;
    return true;
}

}  // namespace

json presetValues(const hosting::ParamCatalog& catalog, const ParamValues& values) {
    json out = json::object();
    for (size_t i = 0; i < catalog.size() && i < values.numbers.size(); ++i) {
        const hosting::ParamInfo& p = catalog[i];
        if (notKept(p.type)) continue;
        if (isColorHead(catalog, i)) {
            out[p.name] = json::array({values.numbers[i], values.numbers[i + 1], values.numbers[i + 2]});
            // With the loop's own ++i this passes all three channels: a head at 4 is followed by
            // 7.
            i += 2;
        } else if (ffIsTextType(p.type)) {
            out[p.name] = values.texts[i];
        } else if (p.type == FF_TYPE_BOOLEAN) {
            // Half counts as on: 0.5 is saved as true, 0.49 as false.
            out[p.name] = values.numbers[i] >= 0.5f;
        } else if (p.type == FF_TYPE_OPTION && optionIndex(p, values.numbers[i]) >= 0) {
            out[p.name] = p.elements[size_t(optionIndex(p, values.numbers[i]))].name;
        } else {
            // An option whose value matches none of its elements also ends up here and is kept as
            // a number.
            out[p.name] = values.numbers[i];
        }
    }
    return out;
}

std::vector<hosting::ParamSetting> presetSettings(const hosting::ParamCatalog& catalog, const json& values,
                                                  std::vector<std::string>& notes) {
    std::vector<hosting::ParamSetting> settings;
    if (!values.is_object()) {
        notes.push_back("the preset's values are not a list of names");
        return settings;
    }
    // nlohmann::json keeps object keys sorted, so settings and notes come in name order, not in
    // the catalog's.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const hosting::ParamInfo* p = hosting::findParam(catalog, it.key());
        if (!p) {
            notes.push_back("unknown parameter " + quoted(it.key()) + " skipped");
            continue;
        }
        if (notKept(p->type)) {
            notes.push_back(quoted(p->name) + " is not kept in presets; skipped");
            continue;
        }
        std::vector<std::string> assignments;
        const json& v = it.value();
        // p->index serves as the position in the catalog. A second or third channel named by
        // itself is no head and takes a single value below.
        const bool color = isColorHead(catalog, p->index);
        if (color && !(v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number())) {
            notes.push_back(quoted(p->name) + " is a colour: [" + (p->type == FF_TYPE_RED ? "r, g, b" : "h, s, b") +
                            "] expected, not " + v.dump() + "; skipped");
            continue;
        }
        if (color) {
            // RGB goes as one assignment under the first channel's name: [1, 0.6, 0.3] for "Key
            // Color" becomes "Key Color=1,0.6,0.3". HSB becomes three, each under its own
            // channel's name.
            if (p->type == FF_TYPE_RED) {
                assignments.push_back(p->name + "=" + numberText(v[0].get<double>()) + "," +
                                      numberText(v[1].get<double>()) + "," + numberText(v[2].get<double>()));
            } else {
                for (unsigned c = 0; c < 3; ++c)
                    assignments.push_back(catalog[p->index + c].name + "=" + numberText(v[c].get<double>()));
            }
        } else {
            std::string text;
            if (!assignmentText(*p, v, text)) {
                notes.push_back(quoted(p->name) + ": " + v.dump() + " is not a value it takes; skipped");
                continue;
            }
            assignments.push_back(text);
        }
        // All of a colour or none of it.
        std::vector<hosting::ParamSetting> found;
        std::string error;
        bool ok = true;
        // `ok &&` skips the calls after the first failure, so `error` keeps that message. Whatever
        // was resolved before it stays in `found` and is dropped.
        for (const std::string& a : assignments) ok = ok && hosting::resolveSetting(catalog, a, found, error);
        if (!ok) {
            notes.push_back(error + "; skipped");
            continue;
        }
        settings.insert(settings.end(), found.begin(), found.end());
    }
    return settings;
}

bool PresetBook::load(const std::string& path, std::string& error, bool mustExist) {
    // Emptied first, so a load that fails leaves an empty book, not the previous one.
    book = json::object();
    std::error_code ec;
    // With `ec` given, status() reports trouble without throwing; anything but a missing file or a
    // folder is left for the open below to judge.
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        if (!mustExist) return true;
        error = path + ": file not found";
        return false;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        error = path + ": is a folder, not a preset file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read it";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    try {
        json parsed = json::parse(text.str());
        // Only the outer shape is checked, and the type before the lookups that rely on it; single
        // entries are checked in values() and presetSettings().
        if (!parsed.is_object() || !parsed.contains("presets") || !parsed["presets"].is_object()) {
            error = path + ": not a preset file (no \"presets\" object)";
            return false;
        }
        // The whole document is kept, so other top-level keys are still there when save() writes
        // it.
        book = std::move(parsed);
    } catch (const json::exception& e) {
        error = path + ": not a preset file (" + e.what() + ")";
        return false;
    }
    return true;
}

bool PresetBook::save(const std::string& path, bool makeFolder, std::string& error) const {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A failure here is not looked at: the is_directory() check next reports it. A bare file name
    // has no parent path and skips both.
    if (!folder.empty() && makeFolder) std::filesystem::create_directories(folder, ec);
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        error = path + ": the folder " + folder.string() + " does not exist";
        return false;
    }
    media::PendingFile pending;
    if (!pending.create(path, error)) return false;
    json out = book;
    // load() refuses a file without this object, so an empty book is written with one.
    if (!out.contains("presets")) out["presets"] = json::object();
    {
        std::ofstream file(pending.path(), std::ios::binary | std::ios::trunc);
        file << out.dump(2) << "\n";
        // Flushing brings out errors of buffered writes while returning can still prevent the
        // commit. The block then closes the stream before commit() runs.
        if (!file.flush()) {
            error = path + ": cannot write it";
            return false;
        }
    }
    return pending.commit(error);
}

std::vector<std::string> PresetBook::names() const {
    std::vector<std::string> out;
    // The const operator[] needs a key that exists, hence contains() first; an empty book gives no
    // names.
    if (book.contains("presets"))
        for (auto it = book["presets"].begin(); it != book["presets"].end(); ++it) out.push_back(it.key());
    return out;
}

const json* PresetBook::values(const std::string& name) const {
    if (!book.contains("presets")) return nullptr;
    const json& presets = book["presets"];
    const auto it = presets.find(name);
    // An entry of the wrong shape is treated like a missing name.
    if (it == presets.end() || !it->is_object() || !it->contains("values")) return nullptr;
    // Points into `book`, so it must not be used after a later load() or put(). Whether it is an
    // object is checked by presetSettings().
    return &(*it)["values"];
}

void PresetBook::put(const std::string& name, const std::string& plugin, const json& values) {
    // Creates "presets" in an empty book. An entry of the same name is replaced, so a caller that
    // wants to keep it asks freePresetName() first.
    book["presets"][name] = json{{"plugin", plugin}, {"values", values}};
}

std::string trimmedPresetName(const std::string& name) {
    const char* space = " \t\r\n\v\f";
    const size_t first = name.find_first_not_of(space);
    if (first == std::string::npos) return "";
    // Some other character exists by now, so the second search finds one too. For "  Warm " first
    // is 2 and last is 5, which gives 4 characters.
    return name.substr(first, name.find_last_not_of(space) - first + 1);
}

std::string freePresetName(const std::vector<std::string>& names, const std::string& wanted) {
    auto taken = [&](const std::string& name) {
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    };
    if (!taken(wanted)) return wanted;
    // Ends because `names` is finite. The number is added to the whole wanted name: "Warm 2", if
    // taken, becomes "Warm 2 2".
    for (int n = 2;; ++n) {
        const std::string numbered = wanted + " " + std::to_string(n);
        if (!taken(numbered)) return numbered;
    }
}

std::string defaultPresetFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A variable set to nothing counts as unset; with neither usable, the path starts at
    // "./.config" in the current folder.
    std::string folder = config && *config ? config : std::string(home && *home ? home : ".") + "/.config";
    return folder + "/lumivex-live/presets.json";
}

}  // namespace live
