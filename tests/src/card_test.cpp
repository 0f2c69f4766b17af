// Progress save: records and unlocks in the image, the file image, immediate and queued writes,
// reading back, damaged and truncated files, failed writes and the save indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recording_gpu.h"
#include "port/achievements.h"
#include "platform/system.h"
#include "src/Kzutil/kzfile.h"
#include "src/card.h"
#include "src/Text.h"
#include "src/score.h"
#include "src/OBJECT/ef_message.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/memory_probe.h"
#include "tests/support/temp_folder.h"

namespace {

// The time in milliseconds that the code under test sees. It is a global so that the lambda
// installed in SetUp can read it without a capture; a test moves time by assigning to it.
f64 g_now;

// Fixture that makes a temporary folder the current directory, so the relative save path lands
// there, and starts from a new game with slot 0 and the file ending in S01. Progress, image, slot
// and busy state are globals that would otherwise carry over between tests.
class CardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = plat::CurrentDirectory();
        plat::CurrentDirectorySet(folder_.Path());
        GameModeState = GM_MENU_RUN;
        StageNumber = 0;
        Mission = 0;
        UnlockNoticePending = 0;
        CardBusy = CARD_IDLE;
        SaveSlot = 0;
        SavePathSlot(1);
        ProgressReset();
        CardClockMs = [] { return g_now; };
    }
    void TearDown() override {
        // Releasing the tasks can still write a pending save, so it happens while the temporary
        // folder is current. The old directory comes back last, before the folder member is
        // destroyed.
        TaskReleaseAll();
        CardRelease();
        // Lifts the write limit that the failed-write test sets, or later tests could not save.
        KzFileWriteLimit = -1;
        SaveSlot = -1;
        CardBusy = CARD_IDLE;
        probe_.flushAll();
        plat::CurrentDirectorySet(old_);
    }
    std::string SaveFile() const { return FileText(folder_ / "resource/gd_PC/SAVEDATA/TARVO2B__S01"); }

    MemoryProbe probe_;
    TempFolder folder_;
    std::string old_;
};

TEST_F(CardTest, NewGameDefaultsAndResultLists) {
    EXPECT_EQ(EmblemCountOf(SaveImageBuf), 0);
    const StageResultEntry* e = SaveImageBuf.stages[5].best[0];
    EXPECT_EQ(e[0].minutes, 30);
    EXPECT_EQ(e[2].minutes, 50);
    EXPECT_EQ(SaveImageBuf.bossAttack[1].best[0][0].minutes, 60);
    EXPECT_TRUE(ProgressFlagGet(27) && ProgressFlagGet(144) && !ProgressFlagGet(28));

    StageNumber = 35; // records into stage 34
    Mission = 2;
    ResultRank = 2;
    Rings[0] = 40;
    TimeMinutes = 2, TimeSeconds = 3, TimeFrames = 37;
    ASSERT_EQ(StageRecordUpdate(1000), 1);
    const StageRecord& r = SaveImageBuf.stages[34];
    // The stored grade is the rank plus one, which leaves 0 for a stage without a result.
    EXPECT_EQ(r.grades[2], 3);
    EXPECT_EQ(r.best[2][0].minutes, 2);
    EXPECT_EQ(r.best[2][0].seconds, 3);
    // 37 frames at 60 a second are 61.67 hundredths, and the fraction is dropped.
    EXPECT_EQ(r.best[2][0].hundredths, 61);
    // The new time took first place and pushed the default 30-minute entry down to second instead
    // of overwriting it.
    EXPECT_EQ(r.best[2][1].minutes, 30);
    // The last stage is kept as the stage number, 35, and not as the record index, 34.
    EXPECT_EQ(SaveImageBuf.lastStage, 35);

    ASSERT_EQ(StageRecordUpdate(1000), 1); // equal score goes below the first entry
    EXPECT_EQ(r.best[2][0].score, 1000);
    EXPECT_EQ(r.best[2][1].score, 1000);
    ASSERT_EQ(StageRecordUpdate(500), 1);
    EXPECT_EQ(r.best[2][2].score, 500);
    // Exact arithmetic would give 5 for three frames; the expected 4 pins down the rounding of the
    // conversion, which a rewrite must keep for times to stay comparable.
    EXPECT_EQ(FramesToHundredths(3), 4);

    StageNumber = 65;
    EXPECT_EQ(StageRecordUpdate(1), 0);
    // Stage numbers and records do not match one to one: stages 33 and 38 share record 34, and
    // stage 70 uses record 60. A stage without a record gives -1, as does a number out of range.
    struct Case {
        s32 stage, record;
    } cases[] = {{0, 0}, {33, 34}, {38, 34}, {59, 59}, {60, -1}, {70, 60}, {71, -1}, {-3, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(StageRecordIndex(c.stage), c.record) << c.stage;
}

TEST_F(CardTest, UnlocksAndEmblemCount) {
    // Six stages with five grades each make the 30 emblems expected below.
    for (s16 s : {13, 10, 3, 28, 22, 30})
        std::memset(SaveImageBuf.stages[s].grades, 1, 5);
    ProgressUnlockCheck();
    EXPECT_EQ(UnlockNoticeList[0], 6);
    EXPECT_EQ(UnlockNoticePending, 1);
    EXPECT_EQ(Progress.setCleared[0], 1);
    EXPECT_EQ(SaveImageBuf.emblemCount, 30);

    // The rules do not run while a notice is pending, so it has to be cleared first; otherwise the
    // second check would prove nothing.
    UnlockNoticePending = 0;
    ProgressUnlockCheck(); // fires once only
    EXPECT_EQ(UnlockNoticeList[0], 0);

    ProgressUnlockAll();
    EXPECT_EQ(EmblemCountOf(SaveImageBuf), 180);
    ProgressUnlockCheck();
    EXPECT_EQ(SaveImageBuf.emblemCount, 180);
    EXPECT_EQ(Progress.allEmblemsNoticed, 1);
}

// The store achievements each save queues, by the image's state (numbers 1-15).
TEST_F(CardTest, SavesQueueTheAchievementsWhoseConditionsHold) {
    // The records that must all be perfect for number 12. Stage 31 is not among them, which its
    // own case checks. Records 13, 11 and 61 are, so the full case also queues number 1 twice and
    // number 7.
    static const s16 kCounted[31] = {13, 10, 3,  28, 22, 30, 9,  17, 23, 24, 16, 5,  7,  25, 32, 14,
                              4,  6,  40, 11, 21, 27, 12, 43, 18, 26, 8,  44, 34, 60, 61};
    struct Case {
        const char* what;
        void (*set)();
        std::vector<s32> all;    // the menus' and the garden's save
        std::vector<s32> result; // the saves after a result or an upgrade (no 13 and 14)
    } cases[] = {
        {"new game", [] {}, {}, {}},
        {"stages 13 and 11 cleared",
         [] { SaveImageBuf.stages[13].grades[0] = SaveImageBuf.stages[11].grades[0] = 2; }, {1, 1}, {1, 1}},
        {"emblems 28, 131 and 210 rewarded",
         [] { SaveImageBuf.completion[6] = SaveImageBuf.completion[7] = SaveImageBuf.completion[8] = 1; },
         {4, 5, 9}, {4, 5, 9}},
        {"two boss-attack times entered",
         [] {
             // A boss-attack list counts as entered once any of its times differs from the default
             // of 60 minutes. Two of the three lists are touched here, and number 6 needs all
             // three.
             SaveImageBuf.bossAttack[0].best[0][0].seconds = 12;
             SaveImageBuf.bossAttack[2].best[0][2].minutes = 79;
         },
         {}, {}},
        {"three boss-attack times entered",
         [] {
             SaveImageBuf.bossAttack[0].best[0][0].seconds = 12;
             SaveImageBuf.bossAttack[1].best[0][1].hundredths = 1;
             SaveImageBuf.bossAttack[2].best[0][2].minutes = 79;
         },
         {6}, {6}},
        {"record 61 perfect", [] { std::memset(SaveImageBuf.stages[61].grades, 5, 5); }, {7}, {7}},
        {"stage 31 perfect only", [] { std::memset(SaveImageBuf.stages[31].grades, 5, 5); }, {}, {}},
        {"every counted record perfect",
         [] {
             for (s16 r : kCounted)
                 std::memset(SaveImageBuf.stages[r].grades, 5, 5);
         },
         {1, 1, 7, 12}, {1, 1, 7, 12}},
        {"89 emblems", [] { SaveImageBuf.emblemCount = 89; }, {}, {}},
        {"90 emblems", [] { SaveImageBuf.emblemCount = 90; }, {11}, {11}},
        {"180 emblems", [] { SaveImageBuf.emblemCount = 180; }, {11, 15}, {11, 15}},
        {"five two-player stages played",
         [] {
             // Each byte holds two stages, one per half: 0x11, 0x11 and 0x01 make five. The next
             // case fills the last half for the sixth.
             SaveImageBuf.twoPlayerPlayed[0] = 0x11;
             SaveImageBuf.twoPlayerPlayed[1] = 0x11;
             SaveImageBuf.twoPlayerPlayed[2] = 0x01;
         },
         {}, {}},
        {"six two-player stages played",
         [] { std::memset(SaveImageBuf.twoPlayerPlayed, 0x11, 3); }, {13}, {}},
        {"stage record 1 at grade 1", [] { SaveImageBuf.stages[1].grades[0] = 1; }, {14}, {}},
    };
    SaveSlot = -1; // nothing is written: only the rules run
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kind 0 runs the check used by the menus and the garden, kind 1 a save after an upgrade,
        // which leaves out 13 and 14. Each run starts from a reset image and an empty queue, since
        // the queue is a singleton and would keep the last case's requests.
        for (int kind = 0; kind < 2; ++kind) {
            ProgressReset();
            c.set();
            const u8 emblems = SaveImageBuf.emblemCount;
            QELWAchievement::Instance()->queue.clear();
            if (kind == 0)
                SaveAchievementsCheck();
            else
                ASSERT_EQ(SaveUpgradesCommit(), 1);
            // The rules read the stored emblem count and must not recount it, or the cases that
            // set 89, 90 or 180 by hand would lose their value.
            EXPECT_EQ(SaveImageBuf.emblemCount, emblems);
            std::vector<s32> queued;
            // Requests hold an index from 0, while the achievements are numbered from 1.
            for (const AchievementRequest& r : QELWAchievement::Instance()->queue)
                queued.push_back(r.index + 1);
            EXPECT_EQ(queued, kind == 0 ? c.all : c.result);
        }
    }
    QELWAchievement::Instance()->queue.clear();
}

// Emblem 210 opens every progress flag but 111 when it is first rewarded; a save read back
// with the reward opens them again and keeps flag 111 as it was saved.
TEST_F(CardTest, TheEmblem210RewardOpensEveryFlagButOne) {
    Emblems[210] = 1;
    ProgressUnlockCheck();
    EXPECT_EQ(SaveImageBuf.completion[8], 1);
    EXPECT_EQ(UnlockNoticeList[0], 3);
    for (s32 f : {0, 27, 110, 112, 200, 255})
        EXPECT_EQ(ProgressFlagGet(f), 1) << f;
    EXPECT_EQ(ProgressFlagGet(111), 0);

    for (s32 saved111 : {0, 1}) {
        SCOPED_TRACE(saved111);
        // Flag 40, and 111 in the second round, are the ones saved. After the read, flags 39 and
        // 41 can then be set by the reward alone.
        std::memset(Progress.flags, 0, sizeof(Progress.flags));
        ProgressFlagSet(111, saved111);
        ProgressFlagSet(40, 1);
        UnlockNoticePending = 1; // the rules do not fire again before the read
        ASSERT_EQ(SaveImageBuild(), 1);
        std::memset(Progress.flags, 0, sizeof(Progress.flags));
        ASSERT_EQ(SaveRead(0), 1);
        for (s32 f : {0, 39, 40, 41, 110, 112, 255})
            EXPECT_EQ(ProgressFlagGet(f), 1) << f;
        EXPECT_EQ(ProgressFlagGet(111), saved111);
    }
    // Without the reward the flags come back as saved.
    SaveImageBuf.completion[8] = 0;
    std::memset(Progress.flags, 0, sizeof(Progress.flags));
    ProgressFlagSet(40, 1);
    ASSERT_EQ(SaveImageBuild(), 1);
    // Every flag starts set, so a cleared flag 41 afterwards must have come from the file.
    std::memset(Progress.flags, 0xFF, sizeof(Progress.flags));
    ASSERT_EQ(SaveRead(0), 1);
    EXPECT_EQ(ProgressFlagGet(40), 1);
    EXPECT_EQ(ProgressFlagGet(41), 0);
}

TEST_F(CardTest, FileImageTitleLine) {
    // The count takes three places from offset 39, so " Emblem" ends at 49 and the plural at 50,
    // where the terminator goes. Both 0 and 1 use the singular. The rest of the 64 bytes is filled
    // with spaces after the terminator.
    struct Case {
        s32 count;
        const char* text;
        int nul;
    } cases[] = {
        {1, "  1 Emblem", 49}, {12, " 12 Emblems", 50}, {0, "  0 Emblem", 49}, {180, "180 Emblems", 50}};
    for (const Case& c : cases) {
        char title[64];
        CardTitleFill(title, c.count, 1);
        EXPECT_EQ(std::string(title, 16), "ZELVARO 2 BATTLE");
        EXPECT_EQ(std::string(title + 32, 7), "EMBLEM:");
        EXPECT_EQ(std::string(title + 39), c.text);
        EXPECT_EQ(title[c.nul], '\0');
        for (int i = c.nul + 1; i < 64; ++i)
            EXPECT_EQ(title[i], ' ') << i;
    }
    char jp[64];
    CardTitleFill(jp, 7, 0);
    EXPECT_EQ(std::string(jp + 48, 3), "  7");
    // The cast is needed because plain char may be signed, and the byte would then compare as a
    // negative number.
    EXPECT_EQ(static_cast<u8>(jp[51]), 0x96);
    EXPECT_EQ(jp[53], '\0');
}

TEST_F(CardTest, WriteAndReadBack) {
    Progress.currentStory = 2;
    Progress.storyPos = 4;
    Emblems[28] = 1;
    Lives[0] = 7;
    TotalRings = 1234;
    ASSERT_EQ(SaveImageBuild(), 1);
    EXPECT_EQ(CardBusy, CARD_IDLE);
    const std::string file = SaveFile();
    ASSERT_EQ(file.size(), CARD_FILE_SIZE);
    EXPECT_EQ(file.compare(0, 16, "ZELVARO 2 BATTLE"), 0);
    SaveImage written;
    std::memcpy(&written, file.data() + CARD_IMAGE_OFFSET, SAVE_IMAGE_SIZE);
    EXPECT_EQ(SaveImageChecksum(written), written.checksum);
    // The position is stored per story, and as one more than storyPos: story 2 goes to index 1,
    // and position 4 becomes 5.
    EXPECT_EQ(written.storyReached[1], 5);
    EXPECT_EQ(written.saveCount, 1u);

    // Wipes the live state and the image, so that the values checked below can come from the file
    // alone.
    ProgressClear();
    Lives[0] = 1;
    TotalRings = 0;
    std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
    ASSERT_EQ(SaveRead(0), 1);
    EXPECT_EQ(std::memcmp(&SaveImageBuf, &written, SAVE_IMAGE_SIZE), 0);
    EXPECT_EQ(Progress.currentStory, 2);
    EXPECT_EQ(Emblems[28], 1);
    EXPECT_EQ(Lives[0], 7);
    EXPECT_EQ(TotalRings, 1234u);

    // skip 7: the file is checked, nothing else is touched
    ProgressClear();
    Lives[0] = 3;
    ASSERT_EQ(SaveRead(7), 1);
    EXPECT_EQ(Progress.currentStory, 0);
    EXPECT_EQ(Lives[0], 3);
}

TEST_F(CardTest, DamagedMissingAndTruncatedFiles) {
    ASSERT_EQ(SaveWrite(0), 1);
    const std::string good = SaveFile();
    // A marker value that is not in the saved file; if a rejected read applied any progress, the 9
    // would be gone.
    Progress.currentStory = 9;
    const SaveImage before = SaveImageBuf;

    // The length is checked before the image is copied in, so a file of the wrong size leaves
    // SaveImageBuf alone. The checksum can be tested only once the image is loaded, so a changed
    // byte is found after the buffer is overwritten. An empty file gives 0, like a missing one,
    // and not 2.
    struct Case {
        const char* what;
        std::string contents;
        s32 result;
        bool imageKept;
    } cases[] = {
        {"one byte changed",
         [&] {
             std::string s = good;
             s[CARD_IMAGE_OFFSET + 500] ^= 1;
             return s;
         }(),
         2, false},
        {"truncated", good.substr(0, 20000), 2, true},
        {"too long", good + "x", 2, true},
        {"empty", "", 0, true},
    };
    for (const Case& c : cases) {
        SaveImageBuf = before;
        folder_.Write("resource/gd_PC/SAVEDATA/TARVO2B__S01", c.contents);
        EXPECT_EQ(SaveRead(0), c.result) << c.what;
        EXPECT_EQ(Progress.currentStory, 9) << c.what;
        if (c.imageKept) {
            EXPECT_EQ(std::memcmp(&SaveImageBuf, &before, SAVE_IMAGE_SIZE), 0) << c.what;
        }
    }
    SavePathSlot(5);
    EXPECT_EQ(SaveRead(0), 0);
    SaveSlot = 2;
    EXPECT_EQ(SaveRead(0), 0);
    EXPECT_EQ(CardSaveWriteNow(SaveFileName, &SaveImageBuf, 2), -1);
    EXPECT_EQ(CardSaveWriteQueued(SaveFileName, &SaveImageBuf, 2), -1);
    EXPECT_EQ(CardSlotReset(2), -1);
}

TEST_F(CardTest, FailedWriteKeepsTheOldSave) {
    ASSERT_EQ(SaveWrite(0), 1);
    const std::string good = SaveFile();
    const SaveImage prev = SaveImagePrev;

    TotalRings = 999;
    // The limit lies well below the size of a save file, so the write breaks off partway.
    KzFileWriteLimit = 4000; // the disk fills during the write
    EXPECT_EQ(SaveWrite(0), 0);
    EXPECT_EQ(CardBusy, CARD_ENDED_WRITE);
    EXPECT_EQ(SaveFile(), good);
    // SaveImagePrev stands for what is on disk, so it may change only after a write has succeeded.
    EXPECT_EQ(std::memcmp(&SaveImagePrev, &prev, SAVE_IMAGE_SIZE), 0);

    // the same for a queued write
    CardBusy = CARD_IDLE;
    // A queued write returns 1 for being accepted. Its failure shows up later in CardBusy, once
    // the write task has run.
    EXPECT_EQ(SaveWrite(1), 1);
    for (int i = 0; i < 62; ++i)
        TaskRunLevels();
    EXPECT_EQ(CardBusy, CARD_ENDED_WRITE);
    EXPECT_EQ(SaveFile(), good);
    EXPECT_EQ(std::memcmp(&SaveImagePrev, &prev, SAVE_IMAGE_SIZE), 0);
    EXPECT_EQ(SaveRead(0), 1);
}

TEST_F(CardTest, QueuedWriteWaitsSixtyOneRuns) {
    ASSERT_EQ(SaveWrite(0), 1);
    const std::string old = SaveFile();
    TotalRings = 4321;
    ASSERT_EQ(SaveWrite(1), 1);
    EXPECT_EQ(CardBusy, CARD_WRITING);
    EXPECT_EQ(CardSlots[0].state, CARD_STATE_QUEUED);
    // The first 61 runs only wait, and the file must stay as it was. The 62nd run, after the
    // checks, does the writing.
    for (int i = 0; i < 61; ++i)
        TaskRunLevels();
    EXPECT_EQ(SaveFile(), old);
    EXPECT_EQ(CardBusy, CARD_WRITING);
    TaskRunLevels();
    EXPECT_NE(SaveFile(), old);
    EXPECT_EQ(CardBusy, CARD_IDLE);
    EXPECT_EQ(CardSlots[0].state, CARD_STATE_WRITTEN);
    EXPECT_EQ(CardCurrentTask, nullptr);

    // a pending write is not lost when its task is removed early
    TotalRings = 77;
    ASSERT_EQ(SaveWrite(1), 1);
    TaskReleaseAll();
    TotalRings = 0;
    ASSERT_EQ(SaveRead(0), 1);
    EXPECT_EQ(TotalRings, 77u);
}

TEST_F(CardTest, AQueuedWriteIsWrittenBeforeAReadOrResetOfItsSlot) {
    struct Case {
        const char* what;
        void (*operation)();
    } cases[] = {
        {"read", [] { EXPECT_EQ(SaveRead(0x1), 1); }},
        {"slot reset", [] { EXPECT_EQ(CardSlotReset(0), 0); }},
        {"slot finish", [] { CardSlotFinish(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TotalRings = 10;
        ASSERT_EQ(SaveWrite(0), 1);
        TotalRings = 555;
        ASSERT_EQ(SaveWrite(1), 1);
        // Ten of the 61 waiting runs, so the write is still pending when the operation comes.
        for (int i = 0; i < 10; ++i)
            TaskRunLevels();
        c.operation();
        EXPECT_EQ(CardCurrentTask, nullptr);
        EXPECT_EQ(CardSlots[0].block, nullptr);
        SaveImage written;
        const std::string file = SaveFile();
        ASSERT_EQ(file.size(), CARD_FILE_SIZE);
        std::memcpy(&written, file.data() + CARD_IMAGE_OFFSET, SAVE_IMAGE_SIZE);
        // The pending value is on disk whichever operation came: each one finishes the queued
        // write before doing its own work. A read that went first would bring back the old 10.
        EXPECT_EQ(written.totalRings, 555u);
        // The write task is gone: the frames that follow write nothing more.
        for (int i = 0; i < 62; ++i)
            TaskRunLevels();
        EXPECT_EQ(SaveFile(), file);
        CardBusy = CARD_IDLE;
    }
}

// A reset marks its slot (the stage loop's save retry then waits); the slot's next read or
// write clears the mark, so a later retry in the same run finds the slot usable again.
TEST_F(CardTest, AResetMarksItsSlotUntilTheNextOperation) {
    auto status = [] {
        CardSlotInfo info{};
        EXPECT_EQ(CardSlotQuery(&info, 0), 0);
        return info.status;
    };
    ASSERT_EQ(CardSlotReset(0), 0);
    EXPECT_EQ(status(), 1);
    ASSERT_EQ(SaveWrite(0), 1);
    EXPECT_EQ(status(), 0);
    ASSERT_EQ(CardSlotReset(0), 0);
    // The mark is a state in memory; resetting a slot does not remove its file.
    EXPECT_EQ(SaveRead(0), 1); // the save just written reads back whole
    EXPECT_EQ(status(), 0);
}

TEST_F(CardTest, NoSlotChosenWritesNothing) {
    SaveSlot = -1;
    // Having no slot chosen is not an error: the call still reports success to its caller, and the
    // missing file is the sign that it wrote nothing.
    EXPECT_EQ(SaveImageBuild(), 1);
    EXPECT_FALSE(PathExists(folder_ / "resource/gd_PC/SAVEDATA/TARVO2B__S01"));
}

TEST_F(CardTest, IndicatorShowsForASecond) {
    CardIndicatorTask = TaskSpawn(0, 0, CardIndicatorExec, "CardIndicatorExec");
    CardIndicatorTask->dest = CardIndicatorDestructor;
    TextLanguage = 2;
    TaskRunLevels();
    EXPECT_STREQ(CardIndicator.text, "Sauvegarde en cours...");
    ASSERT_NE(CardIndicatorTask->disp, nullptr);

    g_now = 5000.0;
    CardBusy = CARD_WRITING;
    CardSlots[0].state = CARD_STATE_QUEUED;
    // The draw routine is called directly, so the clock can be set for each call. The write is
    // only pretended through the two state values, with no write task behind them.
    CardIndicatorTask->disp(CardIndicatorTask);
    EXPECT_EQ(CardIndicator.shown, 1);
    g_now = 5999.0;
    CardIndicatorTask->disp(CardIndicatorTask);
    EXPECT_EQ(CardIndicator.shown, 1);
    EXPECT_EQ(CardIndicator.drawCount, 2);
    // Exactly 1000 ms after the first draw the indicator goes away, and it is the indicator that
    // sets CardBusy back to idle, even though the slot still says queued.
    g_now = 6000.0;
    CardIndicatorTask->disp(CardIndicatorTask);
    EXPECT_EQ(CardIndicator.shown, 0);
    EXPECT_EQ(CardBusy, CARD_IDLE);
    CardSlots[0].state = CARD_STATE_IDLE;

    CardBusy = CARD_ENDED_WRITE; // ended values draw nothing
    const s32 draws = CardIndicator.drawCount;
    CardIndicatorTask->disp(CardIndicatorTask);
    EXPECT_EQ(CardIndicator.drawCount, draws);
    TaskReleaseAll();
    EXPECT_EQ(CardIndicatorTask, nullptr);
}

// Reads one 4-byte word of a vertex. The record is a plain byte buffer, so the value is copied out
// instead of read through a cast pointer.
float VertexFloat(const plat::GpuDrawRecord& d, size_t vertex, size_t word) {
    float f;
    std::memcpy(&f, d.vertices.data() + vertex * d.stride + word * 4, 4);
    return f;
}
// The colour follows the first three floats, at byte 12 of each vertex.
u32 VertexColour(const plat::GpuDrawRecord& d, size_t vertex) {
    u32 c;
    std::memcpy(&c, d.vertices.data() + vertex * d.stride + 12, 4);
    return c;
}

TEST_F(CardTest, TheIndicatorDrawsItsCanvasOnTheDeviceAndFreesIt) {
    GpuFixture fx;
    const int live = MemLiveBlockCount();
    CardIndicatorTask = TaskSpawn(0, 0, CardIndicatorExec, "CardIndicatorExec");
    CardIndicatorTask->dest = CardIndicatorDestructor;
    TextLanguage = 1;
    TaskRunLevels();
    ASSERT_NE(CardIndicator.canvas, nullptr);
    EXPECT_EQ(CardIndicator.canvas->scaleX, 0.7f);
    EXPECT_EQ(CardIndicator.canvas->textColour, 0xffb0b0ffu);
    EXPECT_EQ(CardIndicator.canvas->shadowColour, 0xff204f60u);

    g_now = 100.0;
    CardBusy = CARD_WRITING;
    CardSlots[0].state = CARD_STATE_QUEUED;
    // Drops whatever was drawn during setup, so the two draws counted below are the indicator's
    // own.
    fx.gpu.draws.clear();
    CardIndicatorTask->disp(CardIndicatorTask);
    // The backing first with its text's right edge at 610 and its top at 50, then the text 2
    // up-left; the quad is the canvas's whole texture at scale 0.7.
    ASSERT_EQ(fx.gpu.draws.size(), 2u);
    struct Want {
        u32 colour;
        float right, top;
    } want[2] = {{0xff204f60u, 610.0f, 50.0f}, {0xffb0b0ffu, 608.0f, 48.0f}};
    const MsgCanvas* c = CardIndicator.canvas;
    // Nine letters of 24 pixels plus one make 217, while the texture is 256 wide. The quad covers
    // the whole texture and so runs on past the end of the text.
    EXPECT_EQ(c->width, 24 * 9 + 1); // "Saving..." measured before the fonts: 24 pixels a letter
    EXPECT_EQ(c->texWidth, 256);
    for (int i = 0; i < 2; ++i) {
        const plat::GpuDrawRecord& d = fx.gpu.draws[i];
        ASSERT_EQ(d.vertices.size(), 4u * d.stride);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f;
        for (size_t v = 0; v < 4; ++v) {
            EXPECT_EQ(VertexColour(d, v), want[i].colour) << i;
            const float q = VertexFloat(d, v, 2);
            // Positions are stored multiplied by q, so they have to be divided by it to get screen
            // pixels.
            const float x = VertexFloat(d, v, 0) / q, y = VertexFloat(d, v, 1) / q;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y);
        }
        // The left edge is placed from the text's width and not the texture's: 610 - 217 * 0.7 =
        // 458.1 for the backing and 456.1 for the text.
        EXPECT_NEAR(minX, want[i].right - c->width * 0.7f, 1e-3f) << i;
        EXPECT_NEAR(maxX - minX, c->texWidth * 0.7f, 1e-3f) << i;
        EXPECT_NEAR(minY, want[i].top, 1e-3f) << i;
    }
    // The pretended write is taken back before the tasks end, since there is no real block behind
    // the queued state.
    CardSlots[0].state = CARD_STATE_IDLE;
    CardBusy = CARD_IDLE;

    // The task's end frees the canvas.
    TaskReleaseAll();
    EXPECT_EQ(CardIndicator.canvas, nullptr);
    probe_.flushAll();
    EXPECT_EQ(MemLiveBlockCount(), live);
}

} // namespace
