// The README's parameter table against the control table, so the two cannot
// drift apart: index, name, group, and a slider's range and default.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effect/controls.h"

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

// The rows of the table whose header starts with "| # | name |".
std::vector<std::vector<std::string>> parameterRows() {
    std::ifstream readme(std::string(LUMIVEX_SOURCE_DIR) + "/README.md");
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
    }
}

}  // namespace
