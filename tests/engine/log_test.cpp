// The engine log line.
#include <gtest/gtest.h>

#include <cctype>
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
    // "[hh:mm:ss][Port.PC][Error]value 7\n": digits where the time stands, the rest as written.
    const std::string pattern = "[##:##:##][Port.PC][Error]value 7\n";
    ASSERT_GE(out.size(), pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '#')
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(out[i]))) << out.substr(0, 60);
        else
            EXPECT_EQ(out[i], pattern[i]) << out.substr(0, 60);
    }
    EXPECT_EQ(out.find("dropped"), std::string::npos);
    size_t second = out.find("[.PC][?]");
    ASSERT_NE(second, std::string::npos);
    // The text is cut to fit its bounded buffer.
    EXPECT_EQ(out.size() - (second + 8), 1023u + 1u);
}

// Refusal lines: one a second for each file and reason; another file or reason, or the next
// second, is written again. The clock is the platform's fake one.
TEST(EngineLogTest, RefusalsAreLimitedToOneASecondPerFileAndReason) {
    plat::ClockFakeSet(true, 1000);
    plat::DebugCaptureStart();
    const char* const cut = "%s is cut short";
    const char* const bad = "%s is malformed";
    int written = 0;
    for (int i = 0; i < 50; ++i)
        written += EngineLogRefusal(LOG_WARNING_1, "Game", "a.bin", cut, "a.bin");
    written += EngineLogRefusal(LOG_WARNING_1, "Game", "b.bin", cut, "b.bin");
    written += EngineLogRefusal(LOG_WARNING_1, "Game", "a.bin", bad, "a.bin");
    plat::ClockFakeAdvance(999);
    written += EngineLogRefusal(LOG_WARNING_1, "Game", "a.bin", cut, "a.bin");
    plat::ClockFakeAdvance(1);
    written += EngineLogRefusal(LOG_WARNING_1, "Game", "a.bin", cut, "a.bin");
    const std::string out = plat::DebugCaptureTake();
    plat::ClockFakeSet(false);
    EXPECT_EQ(written, 4);
    size_t lines = 0, at = 0;
    while ((at = out.find("a.bin is cut short\n", at)) != std::string::npos)
        ++lines, ++at;
    EXPECT_EQ(lines, 2u) << out;
    EXPECT_NE(out.find("b.bin is cut short\n"), std::string::npos) << out;
    EXPECT_NE(out.find("a.bin is malformed\n"), std::string::npos) << out;
}
