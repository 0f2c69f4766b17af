// The headless input timeline: accepted lines, refused lines with their numbers, clamping.
#include "platform/scripted_input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScriptedInputTimeline, RefusesBadLinesWithTheirNumber) {
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 key RETURN down\n2 key ENTERR down\n", "line 2: unknown key \"ENTERR\""},
        {"\n# comment\n5 joystick A down\n", "line 3: unknown device \"joystick\""},
        {"5 pad4 A down\n", "line 1: unknown device \"pad4\""},
        {"5 pad0 TRIANGLE down\n", "line 1: unknown pad control \"TRIANGLE\""},
        {"x key A down\n", "line 1: bad frame number \"x\""},
        {"-1 key A down\n", "line 1: bad frame number \"-1\""},
        {"1 key A\n", "line 1: expected <frame> <device> <control> <value> \"1 key A\""},
        {"1 key A pressed\n", "line 1: expected down or up \"pressed\""},
        {"1 pad0 LX left\n", "line 1: expected a number \"left\""},
    };
    for (auto c : cases) {
        plat::ScriptedInput input;
        std::string error;
        std::string text = c.text;
        EXPECT_FALSE(input.LoadTimeline(text.data(), text.size(), &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ScriptedInputTimeline, AppliesEventsPerPollAndClamps) {
    plat::ScriptedInput input;
    std::string error;
    // The frame 1 line stands before those of frame 0, names come in either case, and a trailing #
    // comment and a blank line are passed over. The two pad values lie outside their ranges, yet
    // the timeline loads.
    std::string text = "1 key up down  # arrow\n0 pad1 lt 300\n0 pad1 RY -99999\n\n2 key UP up\n";
    ASSERT_TRUE(input.LoadTimeline(text.data(), text.size(), &error)) << error;
    // True before any poll, because the timeline names pad 1. Pad 0, which no line names, stays
    // absent.
    EXPECT_TRUE(input.PadSlotConnected(1));
    EXPECT_FALSE(input.PadSlotConnected(0));
    ASSERT_EQ(input.Open(0), plat::InputOpenResult::Ok);
    uint8_t keys[plat::kKeyStateSize];
    // The first poll is frame 0, and each further call moves on by one frame and applies that
    // frame's events.
    input.BeginPoll(); // frame 0
    plat::PadSlotState pad{};
    ASSERT_TRUE(input.PadSlotRead(1, &pad));
    // 300 is held to 255, the top of a byte, and -99999 to -32768, the bottom of a signed 16-bit
    // value, instead of wrapping.
    EXPECT_EQ(pad.leftTrigger, 255);
    EXPECT_EQ(pad.rightY, -32768);
    input.KeyboardRead(keys);
    // 200 is the scan code of UP, whose press waits for frame 1.
    EXPECT_EQ(keys[200], 0);
    input.BeginPoll(); // frame 1
    input.KeyboardRead(keys);
    EXPECT_EQ(keys[200], 0x80);
    input.BeginPoll(); // frame 2
    input.KeyboardRead(keys);
    EXPECT_EQ(keys[200], 0);
}

TEST(ScriptedInputTimeline, KeyNames) {
    EXPECT_EQ(plat::KeyScanFromName("RETURN"), 28);
    EXPECT_EQ(plat::KeyScanFromName("numpadenter"), 156);
    EXPECT_EQ(plat::KeyScanFromName("X"), 45);
    // The main key is called RETURN here, so ENTER gives -1, while lower-case "numpadenter" above
    // is found.
    EXPECT_EQ(plat::KeyScanFromName("ENTER"), -1);
    EXPECT_STREQ(plat::KeyNameOfScan(57), "SPACE");
    // A scan code without a name gives null, so callers must check before printing it.
    EXPECT_EQ(plat::KeyNameOfScan(84), nullptr);
}

TEST(ScriptedInputTimeline, MissingFile) {
    plat::ScriptedInput input;
    std::string error;
    EXPECT_FALSE(input.LoadTimelineFile("/nonexistent/timeline.txt", &error));
    // Only a part of the message is compared, so the rest of its wording can change freely.
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

} // namespace
