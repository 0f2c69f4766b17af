// The engine log line.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/log.h"
#include "platform/system.h"

TEST(EngineLogTest, HeaderTextAndLevelFilter) {
    plat::DebugCaptureStart();
    EngineLogWrite(LOG_ERROR, "Port", "value %d", 7);
    EngineLogMinLevel = 2;
    EngineLogWrite(LOG_WARNING_1, "Port", "dropped");
    EngineLogMinLevel = 0;
    EngineLogWrite(9, nullptr, "%s", std::string(3000, 'x').c_str());
    std::string out = plat::DebugCaptureTake();
    std::regex first(R"(^\[\d\d:\d\d:\d\d\]\[Port\.PC\]\[Error\]value 7\n)");
    EXPECT_TRUE(std::regex_search(out, first)) << out.substr(0, 60);
    EXPECT_EQ(out.find("dropped"), std::string::npos);
    size_t second = out.find("[.PC][?]");
    ASSERT_NE(second, std::string::npos);
    // The text is cut to fit its bounded buffer.
    EXPECT_EQ(out.size() - (second + 8), 1023u + 1u);
}
