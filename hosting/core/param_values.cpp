/*
 * Resolves typed assignments against a catalog. An assignment is split at its first '=', the name
 * is looked up without regard to case, and the parameter's type picks how the value is read: text
 * as it stands, a toggle word, an option element, a colour triple or a number within the range. A
 * mistake gives false and a message in `error`, and an unknown name or element gets a suggestion
 * from an edit-distance search. Looks are matched like other options, by name and then by index.
 */
#include "hosting/core/param_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "hosting/core/numbers.h"
#include "host/ffgl_types.h"

namespace hosting {
namespace {



std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // bytes above 127.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Levenshtein distance in bytes, kept in one row instead of a full table: after round i, row[j] is
// the cost of turning the first i characters of `a` into the first j of `b`. "glow" to "slow"
// gives 1.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the previous round's value here; it is the diagonal for j + 1, so
            // it must be saved before being overwritten.
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::vector<std::string> paramNames(const ParamCatalog& catalog) {
    std::vector<std::string> names;
    for (const ParamInfo& p : catalog) names.push_back(p.name);
    return names;
}

std::string rangeText(const ParamInfo& p) { return formatNumber(p.min) + " .. " + formatNumber(p.max); }

bool numberInRange(const ParamInfo& p, const std::string& text, float& value, std::string& error) {
    double v = 0;
    if (!parseNumber(trimmed(text), v)) {
        error = quoted(p.name) + ": " + quoted(trimmed(text)) + " is not a number";
        return false;
    }
    // Compared as the float the host receives: 0.3 typed for a range that
    // starts at 0.3 is the range's own end, not just below it.
    const float f = static_cast<float>(v);
    // A range may come reversed: 10 .. 0 is checked as 0 .. 10, while the message shows it in the
    // plugin's order.
    const float lo = std::min(p.min, p.max), hi = std::max(p.min, p.max);
    if (!(f >= lo && f <= hi)) {
        error = quoted(p.name) + " = " + trimmed(text) + " is out of range " + rangeText(p);
        return false;
    }
    // Tested on the double, since the float may have rounded the fraction away: 2.00000001 becomes
    // 2.0f but is still refused.
    if (p.type == FF_TYPE_INTEGER && v != std::floor(v)) {
        error = quoted(p.name) + " = " + trimmed(text) + ": must be a whole number";
        return false;
    }
    value = f;
    return true;
}

bool parseToggle(const ParamInfo& p, const std::string& text, float& value, std::string& error) {
    const std::string t = lower(trimmed(text));
    if (t == "on" || t == "true" || t == "yes" || t == "1") {
        value = 1.0f;
        return true;
    }
    if (t == "off" || t == "false" || t == "no" || t == "0") {
        value = 0.0f;
        return true;
    }
    error = quoted(p.name) + " is a toggle: use on or off (got " + quoted(trimmed(text)) + ")";
    return false;
}

bool parseOption(const ParamInfo& p, const std::string& text, float& value, std::string& error) {
    const std::string t = trimmed(text);
    // Names come before indices, so an element called "2" is picked by its name even when it is
    // not the third.
    for (const OptionElement& e : p.elements)
        if (lower(e.name) == lower(t)) {
            value = e.value;
            return true;
        }
    double n = 0;
    if (parseNumber(t, n)) {
        if (n == std::floor(n) && n >= 0 && n < double(p.elements.size())) {
            // The index only finds the element; the result is the element's own value, which may
            // differ from its position.
            value = p.elements[size_t(n)].value;
            return true;
        }
        error = quoted(p.name) + " " + t + ": index out of range 0 .. " +
                std::to_string(p.elements.empty() ? 0 : p.elements.size() - 1);
        return false;
    }
    std::vector<std::string> names;
    for (const OptionElement& e : p.elements) names.push_back(e.name);
    const std::string guess = closestName(names, t);
    error = quoted(p.name) + " has no element " + quoted(t) +
            (guess.empty() ? "" : " (did you mean " + quoted(guess) + "?)") + "; --list shows them";
    return false;
}

// Keeps empty parts, so a missing channel is noticed: "1,,0.2" gives three parts and the empty one
// later fails as a number. Text without a comma gives one part.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

}  // namespace

std::string formatNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::string closestName(const std::vector<std::string>& candidates, const std::string& typed) {
    const std::string t = lower(trimmed(typed));
    if (t.empty()) return std::string();
    std::string best;
    // One more than the edits allowed: up to 2 for short words, a third of the length for longer
    // ones. Twelve typed characters give a limit of 5, so at most 4 edits; the strict comparison
    // below keeps the earlier candidate on a tie.
    size_t bestDistance = std::max<size_t>(2, t.size() / 3) + 1;
    for (const std::string& c : candidates) {
        const std::string l = lower(c);
        if (l.rfind(t, 0) == 0) return c;  // a beginning is the surest guess
        const size_t d = editDistance(t, l);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

// The result points into `catalog` and lasts only as long as that vector is left unchanged. Of two
// equal names the first is found.
const ParamInfo* findParam(const ParamCatalog& catalog, const std::string& name) {
    const std::string wanted = lower(trimmed(name));
    for (const ParamInfo& p : catalog)
        if (lower(p.name) == wanted) return &p;
    return nullptr;
}

const ParamInfo* findLookParam(const ParamCatalog& catalog) {
    const ParamInfo* p = findParam(catalog, "Look");
    // Requiring at least one element keeps size() - 1 in resolveLook from wrapping around.
    return (p && p->type == FF_TYPE_OPTION && !p->elements.empty()) ? p : nullptr;
}

// `out` is touched only on success, so a refused assignment leaves the settings gathered so far as
// they were.
bool resolveSetting(const ParamCatalog& catalog, const std::string& assignment, std::vector<ParamSetting>& out,
                    std::string& error) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        error = quoted(assignment) + ": expected \"Name=value\"";
        return false;
    }
    const std::string name = trimmed(assignment.substr(0, eq));
    const std::string text = assignment.substr(eq + 1);
    const ParamInfo* p = findParam(catalog, name);
    if (!p) {
        const std::string guess = closestName(paramNames(catalog), name);
        error = "unknown parameter " + quoted(name) + (guess.empty() ? "" : " (did you mean " + quoted(guess) + "?)") +
                "; --list shows the names";
        return false;
    }
    ParamSetting s;
    s.index = p->index;
    // Text goes through untrimmed and may be empty, which is why this comes before the check for a
    // missing value.
    if (ffIsTextType(p->type)) {
        s.isText = true;
        s.text = text;
        out.push_back(s);
        return true;
    }
    if (trimmed(text).empty()) {
        error = quoted(p->name) + " needs a value after '='";
        return false;
    }
    switch (p->type) {
        case FF_TYPE_BOOLEAN:
        case FF_TYPE_EVENT:
            if (!parseToggle(*p, text, s.value, error)) return false;
            out.push_back(s);
            return true;
        case FF_TYPE_OPTION:
            if (!parseOption(*p, text, s.value, error)) return false;
            out.push_back(s);
            return true;
        case FF_TYPE_RED: {
            // A colour is its red channel followed by green and blue.
            const std::vector<std::string> parts = splitCommas(text);
            const bool hasChannels = p->index + 2 < catalog.size() && catalog[p->index + 1].type == FF_TYPE_GREEN &&
                                     catalog[p->index + 2].type == FF_TYPE_BLUE;
            if (!hasChannels || parts.size() != 3) {
                if (parts.size() == 1 && !hasChannels) break;  // a lone red channel: a plain number
                error = quoted(p->name) + " is a colour: give red,green,blue like \"" + p->name + "=1,0.5,0.2\"";
                return false;
            }
            // Collected apart first: if blue is out of range, red and green must not already be in
            // `out`.
            std::vector<ParamSetting> channels;
            for (unsigned c = 0; c < 3; ++c) {
                ParamSetting ch;
                ch.index = p->index + c;
                if (!numberInRange(catalog[p->index + c], parts[c], ch.value, error)) return false;
                channels.push_back(ch);
            }
            out.insert(out.end(), channels.begin(), channels.end());
            return true;
        }
        default:
            break;
    }
    if (!numberInRange(*p, text, s.value, error)) return false;
    out.push_back(s);
    return true;
}

bool resolveLook(const ParamCatalog& catalog, const std::string& nameOrIndex, ParamSetting& out, std::string& error) {
    const ParamInfo* look = findLookParam(catalog);
    if (!look) {
        error = "the plugin has no \"Look\" option parameter";
        return false;
    }
    const std::string t = trimmed(nameOrIndex);
    // Filled before the look is known: after a false return `out` may hold the look's index with
    // value 0, so it counts only on true.
    out = ParamSetting();
    out.index = look->index;
    for (const OptionElement& e : look->elements)
        if (lower(e.name) == lower(t)) {
            out.value = e.value;
            return true;
        }
    double n = 0;
    if (parseNumber(t, n)) {
        if (n == std::floor(n) && n >= 0 && n < double(look->elements.size())) {
            out.value = look->elements[size_t(n)].value;
            return true;
        }
        error = "look index " + t + " is out of range 0 .. " + std::to_string(look->elements.size() - 1);
        return false;
    }
    std::vector<std::string> names;
    for (const OptionElement& e : look->elements) names.push_back(e.name);
    const std::string guess = closestName(names, t);
    error = "unknown look " + quoted(t) + (guess.empty() ? "" : " (did you mean " + quoted(guess) + "?)") +
            "; --list shows the looks";
    return false;
}

}  // namespace hosting
