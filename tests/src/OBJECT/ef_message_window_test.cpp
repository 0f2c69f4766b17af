// Message window: fades and page times, the wait for a button, page headers, bands per window
// type, replacing an open window, owner slots and the page marker's exec.
#include <gtest/gtest.h>

#include <cstring>

#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/pad.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"

namespace {
class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        TaskReleaseAll();
        MsgFontsFree(); // every character 24 wide
        TextLanguage = 1;
        std::memset(&PlayerPad[0], 0, sizeof PlayerPad[0]);
    }
    void TearDown() override {
        TaskReleaseAll();
        std::memset(&PlayerPad[0], 0, sizeof PlayerPad[0]);
        probe.flushAll();
    }
    // Runs the window's level until it is released; the number of the exec that released it.
    static s32 ExecsUntilReleased(s32 limit) {
        for (s32 n = 1; n <= limit; ++n) {
            TaskRunLevel(3);
            if (!MsgWinCurrent) return n;
        }
        return -1;
    }
    static MsgWindow* Current() { return MsgWinRecord(MsgWinCurrent); }
    static u8 Alpha() { return MsgWinCurrent->data1->index; }
    MemoryProbe probe;
};
} // namespace

TEST_F(Window, ThreePagesOfSixtyAreReleasedInTheTwoHundredFirstExec) {
    ASSERT_NE(MsgWinOpen(1, "one\f two\f three", 60, 1), nullptr);
    EXPECT_EQ(Alpha(), 0);
    EXPECT_STREQ(MsgWinCurrent->name, "EfMsgWnd0Exec");
    EXPECT_EQ(Current()->canvas.texSlot, MSG_WINDOW_TEX_SLOT);
    EXPECT_EQ(Current()->canvas.panelColour, 0x60003090u);
    EXPECT_EQ(ExecsUntilReleased(400), 201);
}

TEST_F(Window, ADisplayTimeOfMinusOneWaitsForTheButtonAfterFifteenFrames) {
    ASSERT_NE(MsgWinOpen(1, "A\f:B", -1, 1), nullptr);
    for (s32 n = 0; n < 7 + 15; ++n)
        TaskRunLevel(3);
    EXPECT_EQ(Current()->pageTimer, 0);
    for (s32 n = 0; n < 50; ++n)
        TaskRunLevel(3);
    EXPECT_NE(Current()->nextPage, nullptr); // still on page one
    // Pad 0's own record: the per-player record may be idle while its controller is switched off.
    KZS_PAD pad{};
    KZS_PAD* const port = PortPad[0];
    PortPad[0] = &pad;
    pad.press = 0x4;
    TaskRunLevel(3);
    PortPad[0] = port;
    EXPECT_EQ(Current()->nextPage, nullptr);
    EXPECT_EQ(Current()->pageTimer, 15);
    EXPECT_EQ(Alpha(), 255);
}

TEST_F(Window, AHeaderTimeOverridesOnePage) {
    ASSERT_NE(MsgWinOpen(1, "\fW30 A\f B", 120, 1), nullptr);
    EXPECT_EQ(Current()->pageTimer, 30);
    for (s32 n = 0; n < 7 + 30 + 1; ++n)
        TaskRunLevel(3);
    EXPECT_EQ(Current()->pageTimer, 120);
    EXPECT_EQ(Current()->nextPage, nullptr);

    char text[] = "\fA12W9:x\fS3 y";
    s32 voice = -1, time = -1;
    char *start = nullptr, *next = nullptr;
    MsgPageHeaderParse(text, 100, &voice, &start, &time, &next);
    EXPECT_EQ(voice, 112); // A adds the voice offset
    EXPECT_EQ(time, 9);
    EXPECT_EQ(start, text + 7);
    ASSERT_EQ(next, text + 8);
    voice = time = -1;
    MsgPageHeaderParse(next, 100, &voice, &start, &time, &next);
    EXPECT_EQ(voice, 3); // S: the plain number
    EXPECT_EQ(time, -1);
    EXPECT_STREQ(start, "y");
    EXPECT_EQ(next, nullptr);
    // Numbers longer than a word holds stop at the largest word, the voice offset included.
    const struct {
        const char* text;
        s32 voice, time;
    } big[] = {{"\fW99999999999 x", -1, 2147483647},
               {"\fA2147483600 x", 2147483647, -1},
               {"\fS00000000000000000000000000042W4294967297 x", 42, 2147483647}};
    for (const auto& c : big) {
        char copy[64];
        std::strcpy(copy, c.text);
        voice = time = -1;
        MsgPageHeaderParse(copy, 100, &voice, &start, &time, &next);
        EXPECT_EQ(voice, c.voice) << c.text + 1;
        EXPECT_EQ(time, c.time) << c.text + 1;
        EXPECT_STREQ(start, "x") << c.text + 1;
    }
    EXPECT_EQ(MsgPageHeaderTestD("\fDA5 x"), 1);
    EXPECT_EQ(MsgPageHeaderTestD("\fA5 D"), 0);
    EXPECT_EQ(MsgPageHeaderTestD("\fD"), 0); // never ended
}

TEST_F(Window, BandsFollowTheWindowType) {
    const struct {
        s32 type;
        const char* text;
        s32 band, y;
    } cases[] = {
        {1, "A\nB", 56, 352}, {1, "A", 52, 352}, {3, "A", 28, 352}, {2, "A", 52, 352 + 24}, {0, "A", 52, 352},
    };
    for (const auto& c : cases) {
        ASSERT_NE(MsgWinOpen(c.type, c.text, 60, 1), nullptr);
        EXPECT_EQ(Current()->canvas.panelHeight, c.band) << c.type << c.text;
        EXPECT_EQ(Current()->canvas.y, c.y) << c.type << c.text;
        EXPECT_EQ(Alpha(), c.type == 0 || &c != &cases[0] ? 255 : 0) << c.type; // replaced: no fade-in
    }
    // Type 0 never counts down and is gone at once when closed.
    for (s32 n = 0; n < 100; ++n)
        TaskRunLevel(3);
    EXPECT_EQ(Current()->pageTimer, 60);
    Current()->pageTimer = -1;
    TaskRunLevel(3);
    EXPECT_EQ(MsgWinCurrent, nullptr);
}

TEST_F(Window, OpeningOverAnotherEndsItAndClearsItsOwnerSlot) {
    Task* first = nullptr;
    Task* second = nullptr;
    ASSERT_NE(MsgWinOpenEx(1, "first", 60, 1, &first, 0), nullptr);
    EXPECT_EQ(first, MsgWinCurrent);
    TaskRunLevel(3);
    ASSERT_NE(MsgWinOpenEx(1, "second", 60, 1, &second, 1), nullptr);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, MsgWinCurrent);
    EXPECT_STREQ(second->name, "EfMsgWnd0Exec_LevelUpDai");
    EXPECT_EQ(Alpha(), 255);
    TaskRelease(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(MsgWinCurrent, nullptr);
}
