// The README against the control and look tables, so they cannot drift
// apart: the parameter table (index, name, group, a slider's range and
// default, the size of the look list), the list of looks by index, and the
// counts its text gives.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "effect/controls.h"
#include "effect/looks.h"

namespace {

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::stringstream in(row);
    std::string cell;
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|')) {
        const size_t first = cell.find_first_not_of(' ');
        const size_t last = cell.find_last_not_of(' ');
        out.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return out;
}

std::string readmeText() {
    std::ifstream in(std::string(LUMIVEX_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The README's prose with every run of white space made one space, so that
// a phrase broken across lines reads whole.
std::string readmeProse() {
    const std::string text = readmeText();
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (space && !out.empty() && out.back() == ' ') continue;
        out.push_back(space ? ' ' : c);
    }
    return out;
}

// The rows of the table whose header starts with "| # | name |".
std::vector<std::vector<std::string>> parameterRows() {
    std::stringstream readme(readmeText());
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(readme, line)) {
        if (line.rfind("| # | name |", 0) == 0) {
            inTable = true;
            std::getline(readme, line);  // the |---| line
            continue;
        }
        if (!inTable) continue;
        if (line.empty() || line[0] != '|') break;
        rows.push_back(cells(line));
    }
    return rows;
}

TEST(Readme, ParameterTableFollowsTheControlTable) {
    const auto rows = parameterRows();
    ASSERT_EQ(rows.size(), size_t(lumivex::kControlCount));
    for (int i = 0; i < lumivex::kControlCount; ++i) {
        const lumivex::Control& c = lumivex::kControls[i];
        const std::vector<std::string>& row = rows[i];
        SCOPED_TRACE(c.name);
        ASSERT_GE(row.size(), 5u);
        const int first = lumivex::parameterIndex(i);
        const std::string index = lumivex::parameterCount(c) == 1
                                      ? std::to_string(first)
                                      : std::to_string(first) + "-" + std::to_string(first + 2);
        EXPECT_EQ(row[0], index);
        EXPECT_EQ(row[1], c.name);
        EXPECT_EQ(row[2], c.group);
        if (c.kind == lumivex::ControlKind::slider) {
            // "min .. max" with an optional unit after it, then the default.
            float min = 0, max = 0;
            ASSERT_EQ(std::sscanf(row[3].c_str(), "%f .. %f", &min, &max), 2) << row[3];
            EXPECT_EQ(min, c.min);
            EXPECT_EQ(max, c.max);
            EXPECT_EQ(std::strtof(row[4].c_str(), nullptr), c.value[0]) << row[4];
        }
        if (c.use == lumivex::ControlUse::look) {
            EXPECT_EQ(row[3], std::to_string(lumivex::kLookCount) + " options");
        }
    }
}

TEST(Readme, LookListFollowsTheLookTable) {
    // "The looks, by index: 0 Split Lighting, 1 Neon Pink, ... ." up to the paragraph's end.
    const std::string prose = readmeProse();
    const std::string lead = "The looks, by index: ";
    const size_t begin = prose.find(lead);
    ASSERT_NE(begin, std::string::npos);
    const size_t end = prose.find(". ", begin);
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> entries;
    std::stringstream list(prose.substr(begin + lead.size(), end - begin - lead.size()));
    for (std::string entry; std::getline(list, entry, ',');) entries.push_back(entry.substr(entry[0] == ' '));
    ASSERT_EQ(entries.size(), size_t(lumivex::kLookCount));
    for (int i = 0; i < lumivex::kLookCount; ++i)
        EXPECT_EQ(entries[i], std::to_string(i) + " " + lumivex::kLooks[i].name);
}

TEST(Readme, CountsInTheTextFollowTheTables) {
    // Counts of the whole set; other numbers next to these words ("for 23
    // looks" among the figures) are not meant.
    const std::string prose = readmeProse();
    const struct {
        const char* pattern;
        int count;
    } phrases[] = {
        {R"((?:all|the|one of) (\d+) (?:named )?looks)", lumivex::kLookCount},
        {R"((?:all|the|sees) (\d+) parameters)", lumivex::kParameterCount},
        {R"(\((\d+) controls)", lumivex::kControlCount},
    };
    for (const auto& phrase : phrases) {
        SCOPED_TRACE(phrase.pattern);
        const std::regex pattern(phrase.pattern, std::regex::icase);
        int found = 0;
        for (std::sregex_iterator m(prose.begin(), prose.end(), pattern), none; m != none; ++m, ++found)
            EXPECT_EQ(std::stoi((*m)[1]), phrase.count) << (*m)[0];
        EXPECT_GT(found, 0);
    }
}

}  // namespace
