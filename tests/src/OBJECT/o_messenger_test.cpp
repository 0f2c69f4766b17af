// The messenger's texts: loading both tables or none, the spoken line with its speaker and its
// placeholder, replacing a spoken line, and the system lines with their random pick; a flier's
// fly-to point when its player has no common record.
#include <gtest/gtest.h>

#include <cstring>

#include "port/launch_config.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/o_messenger.h"
#include "src/memmgr.h"
#include "src/Text.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/message_writer.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"

namespace {
class Messenger : public ::testing::Test {
  protected:
    void SetUp() override {
        TaskReleaseAll();
        TextLanguage = 1;
        PlayerInputWay[0] = 0;
        res.Put("MessageK/mh0012e.prs", MessageTablePrs({"l0", "l1", std::nullopt, "l3", "l4"}));
        res.Put("MessageK/mhsyse.prs", MessageTablePrs({"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"}));
    }
    void TearDown() override {
        TaskReleaseAll();
        MessengerFree();
        probe.flushAll();
    }
    static const char* WindowText() { return MsgWinRecord(MsgWinCurrent)->textCopy; }
    MemoryProbe probe;
    ResourceFolder res;
};
} // namespace

TEST_F(Messenger, BothTablesLoadOrNone) {
    EXPECT_EQ(MessengerLoad("mh0012"), 5 + 8);
    EXPECT_EQ(MessengerLoad("mh0012"), -1); // loaded already: kept
    EXPECT_STREQ(MessengerText(4), "l4");
    EXPECT_EQ(MessengerText(5), nullptr);
    MessengerFree();
    EXPECT_EQ(MessengerStageCount, -1);
    EXPECT_EQ(MessengerLoad("mh0099"), -1); // no stage table: the system table goes too
    EXPECT_EQ(MessengerSysTable, nullptr);
    EXPECT_EQ(MessengerSysCount, -1);
}

TEST_F(Messenger, SpokenLinesHaveASpeakerAndAPlaceholder) {
    ASSERT_EQ(MessengerLoad("mh0012"), 13);
    Task* first = MessengerShow(1, nullptr, nullptr, 0, 7); // past the five entries
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "MsgerDmyTaskExec");
    MsgWindow* w = MsgWinRecord(MsgWinCurrent);
    EXPECT_STREQ(w->textCopy, MessengerNoText);
    EXPECT_EQ(w->windowType, 1);
    EXPECT_EQ(w->pageTimer, 600);
    Task* second = MessengerShow(0, nullptr, nullptr, 0, 2); // a null entry: the placeholder too
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(MsgWinRecord(MsgWinCurrent)->windowType, 5);
    TaskRunLevel(2); // the first speaker's window has gone: it leaves
    EXPECT_EQ(TaskRingLive(TaskLevelHeads[2], "MsgerDmyTaskExec").size(), 1u);
    // Kind 2 is a flying messenger that rises at the point to speak stage text 3 for player 1.
    const f32 at[3] = {5.0f, 6.0f, 7.0f};
    Task* flier = MessengerShow(2, nullptr, at, 1, 3);
    ASSERT_NE(flier, nullptr);
    EXPECT_STREQ(flier->name, "ObjectMessenger");
    EXPECT_EQ(flier->exec, MsgerExec);
    EXPECT_EQ(flier->data1->action, 6);
    EXPECT_EQ(flier->data1->scale.x, 3.0f);
    EXPECT_EQ(flier->data1->pos.y, 6.0f);
    EXPECT_EQ(SlotAs<MsgerWork*>(flier->work16)->owner, 1);
    TaskRelease(flier);
    EXPECT_EQ(MessengerShow(3, nullptr, nullptr, 0, 0), nullptr);
    TaskRelease(second); // releasing the speaker closes its window
    EXPECT_EQ(MsgWinCurrent, nullptr);
}

TEST_F(Messenger, SystemLines) {
    ASSERT_EQ(MessengerLoad("mh0012"), 13);
    ASSERT_NE(MessengerSysShow(3, nullptr), nullptr);
    EXPECT_STREQ(WindowText(), "s3");
    EXPECT_EQ(MsgWinRecord(MsgWinCurrent)->windowType, 5);
    MessengerSysShow(8, nullptr);
    EXPECT_STREQ(WindowText(), MessengerOutOfRangeText);
    TaskReleaseAll();
    // r = trunc(rand / 32768 x 100) mod 4: 0, 3 and 1 for these values.
    const struct {
        s32 rand;
        const char* line;
    } cases[] = {{0, "s4"}, {32767, "s7"}, {8200, "s5"}};
    Task* slot = nullptr; // a window of the caller's own may be replaced
    for (const auto& c : cases) {
        ScriptedRandom random({c.rand});
        ASSERT_NE(MessengerSysShowRandom(&slot, 4), nullptr);
        EXPECT_STREQ(WindowText(), c.line) << c.rand;
        EXPECT_EQ(slot, MsgWinCurrent);
    }
    ScriptedRandom random({0});
    EXPECT_EQ(MessengerSysShowRandom(nullptr, 4), nullptr); // another window is open
    TaskReleaseAll(); // the window names this test's slot: it goes while the slot is here
}

// A flying messenger whose player has its work record but no common record (the player is being
// made or ended) takes the fly-to offsets of a small player.
TEST_F(Messenger, AFlierWhosePlayerHasNoCommonRecordTakesTheSmallOffsets) {
    ASSERT_EQ(MessengerLoad("mh0012"), 13);
    PlayerWork work = {};
    for (s32 p = 0; p < 2; p++) {
        PlayerWorkTbl[p] = &work;
        PlayerData1Tbl[p] = nullptr;
    }
    const f32 at[3] = {5.0f, 6.0f, 7.0f};
    Task* flier = MessengerShow(2, nullptr, at, 1, 3); // follows its player from the start
    ASSERT_NE(flier, nullptr);
    const MsgerWork* w = SlotAs<MsgerWork*>(flier->work16);
    ASSERT_NE(w, nullptr);
    const KZS_VECTOR point = {10.0f, 20.0f, 30.0f};
    MsgerFollowPoint(flier, &point);
    for (s32 p = 0; p < 2; p++)
        PlayerWorkTbl[p] = nullptr;
    // Up by 13 to 14 above the point followed (a big player's would be 30 to 31).
    EXPECT_GE(w->flyTo.y - point.y, 13.0f);
    EXPECT_LE(w->flyTo.y - point.y, 14.0f);
    EXPECT_EQ(w->anchor.x, point.x);
    TaskRelease(flier);
}

// The fly-to point beside a walker (character 6 or 7 in the player's work record) is farther out
// and higher than beside any other character.
TEST_F(Messenger, AFlierKeepsFartherFromAWalker) {
    ASSERT_EQ(MessengerLoad("mh0012"), 13);
    const struct {
        s8 character;
        f32 rise; // the least rise above the point followed
    } cases[] = {{6, 30.0f}, {7, 30.0f}, {0, 13.0f}, {5, 13.0f}};
    for (const auto& c : cases) {
        PlayerWork work = {};
        work.charId = c.character;
        TaskData1 common = {};
        common.kind = 1;
        for (s32 p = 0; p < 2; p++) {
            PlayerWorkTbl[p] = &work;
            PlayerData1Tbl[p] = &common;
        }
        const f32 at[3] = {5.0f, 6.0f, 7.0f};
        Task* flier = MessengerShow(2, nullptr, at, 1, 3);
        ASSERT_NE(flier, nullptr);
        const MsgerWork* w = SlotAs<MsgerWork*>(flier->work16);
        ASSERT_NE(w, nullptr);
        const KZS_VECTOR point = {10.0f, 20.0f, 30.0f};
        MsgerFollowPoint(flier, &point);
        for (s32 p = 0; p < 2; p++) {
            PlayerWorkTbl[p] = nullptr;
            PlayerData1Tbl[p] = nullptr;
        }
        EXPECT_GE(w->flyTo.y - point.y, c.rise) << (int)c.character;
        EXPECT_LE(w->flyTo.y - point.y, c.rise + 1.0f) << (int)c.character;
        TaskRelease(flier);
    }
}

// A boss's hint messenger is its child: it appears at the point given and unturned, whatever the
// boss's own angles and position.
TEST_F(Messenger, AFlierUnderAParentStartsUnturnedAtItsPoint) {
    ASSERT_EQ(MessengerLoad("mh0012"), 13);
    Task* boss = TaskSpawn(TASK_DATA1, 2, NullRoutine, "boss");
    ASSERT_NE(boss, nullptr);
    boss->data1->pos = {100.0f, 200.0f, 300.0f};
    boss->data1->ang[0] = 0x1000;
    boss->data1->ang[1] = 0x2000;
    boss->data1->ang[2] = 0x3000;
    const f32 at[3] = {5.0f, 6.0f, 7.0f};
    Task* flier = MessengerShow(2, boss, at, 0, 1);
    ASSERT_NE(flier, nullptr);
    EXPECT_EQ(flier->parent, boss);
    EXPECT_EQ(flier->data1->pos.x, 5.0f);
    EXPECT_EQ(flier->data1->pos.z, 7.0f);
    for (s32 i = 0; i < 3; i++)
        EXPECT_EQ(flier->data1->ang[i], 0) << "angle " << i;
    TaskRelease(boss); // the flier goes with its parent
}

// A flier made and ended gives back every block it took: its record lives in the 16-byte slot
// itself, so making it takes no 16-byte record as well (a boss's hint messenger comes and goes
// at every try, a placed one every time it comes into range).
TEST_F(Messenger, AFlierMadeAndEndedKeepsNoBlock) {
    ASSERT_EQ(MessengerLoad("mh0012"), 13);
    const int before = MemLiveBlockCount();
    const f32 at[3] = {5.0f, 6.0f, 7.0f};
    for (s32 i = 0; i < 3; i++) {
        Task* flier = MessengerShow(2, nullptr, at, 0, 1);
        ASSERT_NE(flier, nullptr);
        ASSERT_NE(SlotAs<MsgerWork*>(flier->work16), nullptr);
        TaskRelease(flier);
        EXPECT_EQ(MemLiveBlockCount(), before) << "after flier " << i;
    }
}
