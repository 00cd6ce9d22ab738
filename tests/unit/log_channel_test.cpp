// The log channel: lines reach the host's callback whole or cut to 1023
// characters, and nothing reaches a callback that was switched off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/log_channel.h"

namespace {
std::vector<std::string> lines;
void FF_CALL capture(char* text) { lines.emplace_back(text); }
}  // namespace

TEST(LogChannel, FormatsCutsAndSwitchesOff) {
    lines.clear();
    fx::logMessage("Vando dropped %d", 1);  // no callback yet: dropped
    EXPECT_TRUE(lines.empty());

    fx::setLogCallback(capture);
    fx::logMessage("Vando %s: %u", "x", 7u);
    const std::string long2000(2000, 'a');
    fx::logMessage("%s", long2000.c_str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Vando x: 7");
    EXPECT_EQ(lines[1], std::string(1023, 'a'));

    fx::setLogCallback(nullptr);
    fx::logMessage("Vando after");
    EXPECT_EQ(lines.size(), 2u);
}
