// Sound-effect table and sound manager: id routing, slot choice, timers, keeps and repeats,
// positional volume, pan and pitch, stage clear and pause rules, and the commands the manager
// hands to the (recording) cue-sheet kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/sound_mgr.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/sound_probe.h"

namespace {

using Lines = std::vector<std::string>;

// A table whose entry i plays cue i of the bank; changes by index.
struct TestTable {
    std::vector<SeParam> entries;
    SeParamTable table;
    TestTable(u8 bank, int count) : entries(count) {
        for (int i = 0; i < count; ++i)
            entries[i] = SeParam{bank, (s8)i, 0, 0, 0, 0};
        table = SeParamTable{(u8)count, entries.data()};
    }
};

class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SoundStartup();
        ASSERT_NE(SeTable, nullptr);
        ASSERT_NE(SoundManagerPtr, nullptr);
        StageCleared = 0;
        SoundPaused = 0;
        SoundMono = 0;
        TwoPlayerMode = 0;
        StageNumber = 1;
        for (CameraView*& v : CameraViewPtr)
            v = nullptr;
        t1_.entries[30].flags = SE_PARAM_LONG;
        t1_.entries[31].flags = SE_PARAM_AFTER_CLEAR;
        t1_.entries[32] = SeParam{1, 32, 0, SE_PARAM_AUDIBLE_ONLY, 0, 100};
        t1_.entries[33].cue = -1;
        t1_.entries[34].cls = 3;
        SeTable->tables[0] = &t0_.table;
        SeTable->tables[1] = &t1_.table;
        SeTable->tables[5] = &t5_.table;
        probe_.Take();
    }
    void TearDown() override {
        SoundShutdown();
        for (CameraView*& v : CameraViewPtr)
            v = nullptr;
        StageCleared = 0;
        SoundPaused = 0;
        TwoPlayerMode = 0;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            SeUpdate();
    }
    const SeSlot& Slot(int i) { return SeTable->slots[i]; }
    void Camera(KZS_VECTOR pos, KZS_VECTOR dir) {
        view_ = CameraView{};
        view_.pos = pos;
        view_.dir = dir;
        CameraViewPtr[0] = &view_;
    }

    SoundProbe probe_;
    TestTable t0_{0, 0x30};
    TestTable t1_{1, 40};
    TestTable t5_{5, 24};
    CameraView view_{};
    int owner_ = 0;
};

// A volume worked out from a distance is held at the ends of the slot's range, never wrapped.
TEST(SoundVolume, ALevelFromADistanceIsHeldAtTheEndsOfTheRange) {
    const struct {
        f32 level;
        s32 volume;
    } cases[] = {{0.0f, 0}, {25.9f, 25}, {-74.5f, -74}, {126.9f, 126}, {127.0f, 127}, {158.0f, 127},
                 {1.0e9f, 127}, {-128.0f, -128}, {-300.0f, -128}, {std::nanf(""), -128}};
    for (const auto& c : cases) EXPECT_EQ((s32)SeVolumeLevel(c.level), c.volume) << c.level;
}

TEST_F(SoundTest, IdsChooseTableAndEntry) {
    struct Case {
        SeId id;
        bool plays;
        int cue;
    } cases[] = {
        {0x6005, false, 0}, {0x5000, false, 0},      {0x9000, false, 0},
        {-1, false, 0},     {0x1000 + 40, false, 0}, // low byte equals the count
        {0x1027, true, 39}, {0x8123, true, 0x23},    // bits 8-11 ignored
        {0x1021, false, 0},                          // negative cue
    };
    for (const Case& c : cases) {
        const s32 slot = SeStart(c.id, &owner_, 0, 0);
        EXPECT_EQ(slot >= 0, c.plays) << std::hex << c.id;
        if (slot >= 0) {
            EXPECT_EQ(Slot(slot).cue, c.cue) << std::hex << c.id;
        }
    }
}

TEST_F(SoundTest, StartSendsOneBatchAndStopsAfterItsTimer) {
    ASSERT_EQ(SeStart(0x1003, &owner_, 0, 0), 0);
    SeUpdate();
    EXPECT_EQ(probe_.TakeFor(0),
              (Lines{"cue 1/3", "volume 0.65", "angle 0", "distance 0", "pitch 0", "stop", "stop", "start"}));
    Frames(118);
    EXPECT_EQ(Slot(0).id, 0x1003);
    EXPECT_TRUE(probe_.TakeFor(0).empty());
    SeUpdate(); // the 120th update after the start
    EXPECT_EQ(Slot(0).id, -1);
    EXPECT_EQ(probe_.TakeFor(0), (Lines{"stop"}));
}

TEST_F(SoundTest, KeepsAndRepeatsFollowTheirCallers) {
    // Called once: starts at the next update and is stopped at the one after.
    const s32 slot = SeKeep(0x1004, &owner_, 0, 0, 0);
    SeUpdate();
    EXPECT_EQ(Slot(slot).id, 0x1004);
    SeUpdate();
    EXPECT_EQ(Slot(slot).id, -1);
    // Called every frame (with one frame to spare: a timer of 1 runs out in the update) it
    // never stops and starts only once.
    probe_.Take();
    const s32 kept = SeKeep(0x1004, &owner_, 0, 0, 1);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(SeKeep(0x1004, &owner_, 0, 0, 1), kept);
        SeUpdate();
    }
    const Lines kept_lines = probe_.TakeFor(kept);
    EXPECT_EQ(std::count(kept_lines.begin(), kept_lines.end(), "start"), 1);
    EXPECT_EQ(std::count(kept_lines.begin(), kept_lines.end(), "stop"), 2); // the claim's and the start's

    // Sound 19 repeated with frames 29: a start every 30 updates.
    probe_.Take();
    std::vector<int> starts;
    for (int f = 0; f < 95; ++f) {
        const s32 s = SeRepeat19(&owner_, 29);
        SeUpdate();
        for (const std::string& l : probe_.TakeFor(s))
            if (l == "start") starts.push_back(f);
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 30, 60, 90}));
}

// Each renewing request once to claim a slot, then again (after the slot's flags, timer and
// period were changed) to renew it: timers and periods (frames 4 gives 5) and flags.
TEST_F(SoundTest, RenewingRequestsClaimThenRenewTheirSlot) {
    TaskData1 data{};
    Task task{};
    task.exec = NullRoutine;
    task.data1 = &data;
    KZS_VECTOR pos = {1, 2, 3};
    enum Kind { LOOP, LOOP_AT, KEEP, KEEP_OWNED, REPEAT19, REPEAT_AT, TASK_LOOP, TASK_KEEP, TASK_KEEP_AT };
    const auto request = [&](Kind k) -> s32 {
        switch (k) {
        case LOOP:
            return SeLoop(0x1005, &owner_, 9);
        case LOOP_AT:
            return SeLoopAt(0x1005, &owner_, &pos, 9);
        case KEEP:
            return SeKeep(0x1005, &owner_, 0, 9, 4);
        case KEEP_OWNED:
            return SeKeepOwned(0x1005, &owner_, &pos, 0, 9, 4);
        case REPEAT19:
            return SeRepeat19(&owner_, 4);
        case REPEAT_AT:
            return SeRepeatAt(0x1005, &owner_, &pos, 0, 9, 4);
        case TASK_LOOP:
            return SeOnTaskLoop(&task, 0x1005, 9);
        case TASK_KEEP:
            return SeOnTaskKeep(&task, 0x1005, 9);
        case TASK_KEEP_AT:
            return SeOnTaskKeepAt(&task, 0x1005, 9, 4);
        }
        return -1;
    };
    struct Case {
        Kind kind;
        s16 timer;       // after the claim
        s16 renewTimer;  // after the renewal
        s16 renewPeriod; // after the renewal (the test writes 3 before it)
        u16 claimFlags;
        u16 renewFlags; // the test writes SE_PAN_SET before the renewal
    } cases[] = {
        {LOOP, -1, -1, 3, 0x0001, 0x0000},       {LOOP_AT, -1, -1, 3, 0x0019, 0x0098},
        {KEEP, 5, 5, 3, 0x0005, 0x0084},         {KEEP_OWNED, 5, 5, 3, 0x001D, 0x009C},
        {REPEAT19, 5, 7, 5, 0x4001, 0x4080},     {REPEAT_AT, 5, 7, 5, 0x4019, 0x4098},
        {TASK_LOOP, -1, -1, 3, 0x1019, 0x1098},  {TASK_KEEP, 16, 16, 3, 0x1005, 0x1084},
        {TASK_KEEP_AT, 5, 5, 3, 0x101D, 0x109C},
    };
    for (const Case& c : cases) {
        SeStopAll();
        const s32 slot = request(c.kind);
        ASSERT_GE(slot, 0) << c.kind;
        EXPECT_EQ(Slot(slot).timer, c.timer) << c.kind;
        EXPECT_EQ(Slot(slot).flags, c.claimFlags) << c.kind;
        if (c.kind == REPEAT19 || c.kind == REPEAT_AT) {
            EXPECT_EQ(Slot(slot).period, 5) << c.kind;
        }
        SeTable->slots[slot].flags = SE_PAN_SET;
        SeTable->slots[slot].timer = 7;
        SeTable->slots[slot].period = 3;
        SeTable->slots[slot].volume = 0;
        EXPECT_EQ(request(c.kind), slot) << c.kind;
        EXPECT_EQ(Slot(slot).timer, c.renewTimer) << c.kind;
        EXPECT_EQ(Slot(slot).period, c.renewPeriod) << c.kind;
        EXPECT_EQ(Slot(slot).flags, c.renewFlags) << c.kind;
        EXPECT_EQ(Slot(slot).volume, c.kind == REPEAT19 ? 0 : 9) << c.kind;
    }
}

// Only positional requests are refused beyond an entry's audible distance.
TEST_F(SoundTest, RenewingRequestsHearingGate) {
    Camera({0, 0, 0}, {0, 0, -1});
    TaskData1 data{};
    data.pos = {0, 0, -500};
    Task task{};
    task.exec = NullRoutine;
    task.data1 = &data;
    const KZS_VECTOR far = {0, 0, -500};
    EXPECT_EQ(SeLoopAt(0x1020, &owner_, &far, 0), -1);
    EXPECT_EQ(SeKeepOwned(0x1020, &owner_, &far, 0, 0, 4), -1);
    EXPECT_EQ(SeRepeatAt(0x1020, &owner_, &far, 0, 0, 4), -1);
    EXPECT_EQ(SeOnTaskLoop(&task, 0x1020, 0), -1);
    EXPECT_EQ(SeOnTaskKeepAt(&task, 0x1020, 0, 4), -1);
    EXPECT_GE(SeOnTaskKeep(&task, 0x1020, 0), 0);
    EXPECT_GE(SeKeep(0x1020, &owner_, 0, 0, 4), 0);
}

TEST_F(SoundTest, LongSlotsTakeTheSmallestTimerOfTheirClass) {
    const s32 timers[5] = {50, 20, 90, 20, 70};
    for (int k = 0; k < 5; ++k) {
        const s32 slot = SeLoop(0x101E, reinterpret_cast<void*>(0x100 + k), 0);
        ASSERT_EQ(slot, SE_LONG_FIRST + k);
        SeTable->slots[slot].timer = (s16)timers[k];
    }
    EXPECT_EQ(SeTable->longCursor, SE_LONG_FIRST); // wrapped after slot 42
    EXPECT_EQ(SeLoop(0x101E, &owner_, 0), SE_LONG_FIRST + 3);
    // Five class-2 long sounds refuse a class-0 request.
    for (int k = 0; k < 5; ++k)
        SeTable->slots[SE_LONG_FIRST + k].cls = 2;
    EXPECT_EQ(SeSlotPick(0, 0x101E), -1);
}

TEST_F(SoundTest, ShortSlotsAndClasses) {
    for (int i = 0; i < SE_SHORT_SLOTS; ++i)
        ASSERT_EQ(SeStart(0x1001, &owner_, 2, 0), i);
    EXPECT_EQ(SeStart(0x1001, &owner_, 1, 0), -1); // all taken by a higher class
    EXPECT_EQ(SeStart(0x1001, &owner_, 2, 0), 0);  // same class: the first met from the cursor
    EXPECT_EQ(SeStart(0x1022, &owner_, 0, 0), 1);  // the entry's class 3 replaces the caller's
}

TEST_F(SoundTest, PausedSoundUsesItsOwnSlots) {
    const s32 running = SeLoop(0x1005, &owner_, 0);
    SeUpdate();
    SoundPauseAll();
    EXPECT_EQ(SeStart(0x8010, &owner_, 0, 0), -1);
    EXPECT_EQ(SeStart(0x8001, &owner_, 0, 0), SE_PAUSED_FIRST);
    EXPECT_EQ(SeStart(0x8002, &owner_, 0, 0), SE_PAUSED_FIRST + 1);
    const s16 timer = Slot(running).timer;
    Frames(3);
    EXPECT_EQ(Slot(running).timer, timer); // waits while paused
    EXPECT_EQ(Slot(SE_PAUSED_FIRST).timer, 117);
    SoundResumeAll();
    EXPECT_EQ(SoundPaused, 0);
}

TEST_F(SoundTest, StageClearStopsSoundsWithoutTheAfterClearFlag) {
    const s32 plain = SeLoop(0x1006, &owner_, 0);
    const s32 kept = SeLoop(0x101F, &owner_, 0);
    SeUpdate();
    StageCleared = 1;
    EXPECT_EQ(SeStart(0x1007, &owner_, 0, 0), -1);
    Frames(9);
    EXPECT_EQ(Slot(plain).id, 0x1006);
    SeUpdate();
    EXPECT_EQ(Slot(plain).id, -1);
    EXPECT_EQ(Slot(kept).id, 0x101F);
}

TEST_F(SoundTest, DistanceVolume) {
    Camera({0, 0, 0}, {0, 0, -1});
    struct Case {
        f32 distance;
        s8 volume;
        s8 expect;
    } cases[] = {
        {10.0f, 0, 0},    {20.0f, 0, 0},      {600.0f, 0, -127},
        {310.0f, 0, -63}, {5000.0f, 0, -127}, {10.0f, 20, 20},
    };
    for (const Case& c : cases) {
        KZS_VECTOR pos = {0.0f, 0.0f, -c.distance};
        const s32 slot = SeStartAt(0x1008, &pos, &owner_, 0, c.volume);
        ASSERT_GE(slot, 0);
        SeUpdate();
        EXPECT_EQ(Slot(slot).sentVolume, c.expect) << c.distance;
        SeStopAll();
        SeUpdate();
    }
    // An audible-only sound beyond its distance is not started; no listener at all neither.
    KZS_VECTOR far = {0.0f, 0.0f, -101.0f};
    EXPECT_EQ(SeStartAt(0x1020, &far, &owner_, 0, 0), -1);
    CameraViewPtr[0] = nullptr;
    KZS_VECTOR near = {0.0f, 0.0f, -10.0f};
    EXPECT_EQ(SeStartAt(0x1020, &near, &owner_, 0, 0), -1);
}

TEST_F(SoundTest, AutomaticPanAndPitch) {
    Camera({0, 0, 0}, {0, 0, -1});
    struct Case {
        KZS_VECTOR pos;
        int panSign; // 0 centred, else fully panned to one side
    } cases[] = {{{0, 0, -100}, 0}, {{30, 0, -100}, 0}, {{100, 0, 0}, 1}, {{-100, 0, 0}, -1}};
    std::vector<int> pans;
    for (const Case& c : cases) {
        const s32 slot = SeStartAt(0x1009, &c.pos, &owner_, 0, 0);
        SeAutoPan(&owner_, 0x1009);
        SeUpdate();
        SeUpdate();
        const s8 pan = Slot(slot).pan;
        pans.push_back(pan);
        if (c.panSign == 0)
            EXPECT_EQ(pan, 0);
        else
            EXPECT_GE(std::abs(pan), 126) << (int)pan;
        SeStopAll();
        SeUpdate();
    }
    EXPECT_EQ(pans[2], -pans[3]); // the two sides mirror

    // Approaching at 10 units a frame within 800 units: pitch 200; beyond 800 it stays.
    KZS_VECTOR pos = {0, 0, -500};
    const s32 slot = SeLoopAt(0x100A, &owner_, &pos, 0);
    SeSetPosition(&owner_, 0x100A, &pos);
    SeUpdate();
    pos.z += 10;
    SeSetPosition(&owner_, 0x100A, &pos);
    EXPECT_EQ(Slot(slot).pitch, 0); // the start only measures
    SeUpdate();
    EXPECT_EQ(Slot(slot).pitch, 200);
    pos = {0, 0, -900};
    SeSetPosition(&owner_, 0x100A, &pos);
    SeUpdate();
    EXPECT_EQ(Slot(slot).pitch, 200);
}

TEST_F(SoundTest, ASoundAtNoNumberPlaceKeepsItsPitch) {
    // An approach gives pitch 200; a position that is no number then keeps it, and the next real
    // place only measures again before the pitch follows the approach once more.
    Camera({0, 0, 0}, {0, 0, -1});
    KZS_VECTOR pos = {0, 0, -500};
    const s32 slot = SeLoopAt(0x100A, &owner_, &pos, 0);
    SeSetPosition(&owner_, 0x100A, &pos);
    SeUpdate();
    pos.z += 10;
    SeSetPosition(&owner_, 0x100A, &pos);
    SeUpdate();
    ASSERT_EQ(Slot(slot).pitch, 200);
    for (const f32 bad : {std::nanf(""), -std::nanf("")}) {
        pos.z = bad;
        SeSetPosition(&owner_, 0x100A, &pos);
        SeUpdate();
        EXPECT_EQ(Slot(slot).pitch, 200);
    }
    pos.z = -400;
    SeSetPosition(&owner_, 0x100A, &pos);
    SeUpdate();
    EXPECT_EQ(Slot(slot).pitch, 0); // measured afresh
    pos.z = -390;
    SeSetPosition(&owner_, 0x100A, &pos);
    SeUpdate();
    EXPECT_EQ(Slot(slot).pitch, 200);
}

TEST_F(SoundTest, RingCuePanAlternates) {
    SeTable->tables[0] = &SeCommonPlayerTable;
    Rings[0] = 3;
    const s32 a = SePlayerCue(0);
    Rings[0] = 4;
    const s32 b = SePlayerCue(0);
    EXPECT_EQ(Slot(a).pan, -64);
    EXPECT_EQ(Slot(b).pan, 64);
    TwoPlayerMode = 1;
    Rings[1] = 5;
    EXPECT_EQ(Slot(SePlayerCue(1)).pan, 64);
    EXPECT_EQ(Slot(SePlayerCue(0)).pan, -64);
    SoundPaused = 1;
    EXPECT_EQ(SePlayerCue(0), -1);
    SoundPaused = 0;
    Rings[0] = Rings[1] = 0;
}

TEST_F(SoundTest, StopsAndVolumeChanges) {
    const s32 slot = SeLoop(0x100B, &owner_, 5);
    SeUpdate();
    SeSetVolume(&owner_, -1, 5); // same volume: nothing
    EXPECT_EQ(Slot(slot).flags & (SE_VOLUME_SET | SE_DIST_VOLUME), 0);
    KZS_VECTOR pos = {0, 0, 0};
    const s32 positional = SeLoopAt(0x100C, &owner_, &pos, 0);
    SeSetVolume(&owner_, 0x100C, 0);
    EXPECT_TRUE(Slot(positional).flags & SE_DIST_VOLUME);
    SeSetVolume(&owner_, 0x100C, -20);
    EXPECT_EQ(Slot(positional).flags & (SE_VOLUME_SET | SE_DIST_VOLUME), SE_VOLUME_SET);

    SeStopAll();
    for (const SeSlot& s : SeTable->slots)
        EXPECT_EQ(s.id, -1);
    SeStop(&owner_, 0x100B);
    EXPECT_EQ(SeFind(&owner_, 0x100B), -1);
}

TEST_F(SoundTest, ManagerApplyPass) {
    SoundPlayerSetVolume(3, -128);
    SoundPlayerSetVolume(4, 0);
    SoundPlayerSetVolume(50, 0); // waits for a sequence
    SoundPlayerSetVolume(59, 0); // out of range: dropped
    SoundKitUpdate();
    EXPECT_EQ(probe_.volume[3], 0.0f);
    EXPECT_FLOAT_EQ(probe_.volume[4], 0.65f);
    EXPECT_EQ(SoundManagerPtr->command[50].commands, SOUND_CMD_VOLUME);
    SoundSequenceEnd(); // no sequence: nothing
    EXPECT_EQ(SoundManagerPtr->command[50].commands, SOUND_CMD_VOLUME);

    SoundManagerPtr->mono = 1;
    SoundPlayerSetPan(-128, 5);
    probe_.Take();
    SoundKitUpdate();
    EXPECT_EQ(probe_.TakeFor(5), (Lines{"angle 0", "distance 0"}));
    SoundManagerPtr->mono = 0;

    // Bank 4 cue 100 on a long player starts the event sequence and no cue.
    SoundPlayerStart(4, 100, 40);
    SoundKitUpdate();
    EXPECT_TRUE(probe_.TakeFor(40).empty());
}

TEST_F(SoundTest, BankSlotLoadEdges) {
    probe_.Take();
    const int attached = probe_.sheetsAttached;
    SoundBankSlotLoad("MLT/none/3.csb", 16);
    EXPECT_TRUE(probe_.Take().empty());
    probe_.busyPolls = 3;
    SoundBankSlotLoad("MLT/none/3.csb", 3); // missing file: reset, attached again
    EXPECT_EQ(probe_.Take(), (Lines{"stop all", "reset 3"}));
    EXPECT_EQ(probe_.busyPolls, 0);
    EXPECT_EQ(probe_.sheetsAttached, attached); // detached once, attached once
    EXPECT_TRUE(probe_.sheetLoads.empty());
}

TEST_F(SoundTest, TaskTiedSoundStopsWhenTheTaskRetires) {
    TaskData1 data{};
    data.pos = {1, 2, 3};
    Task task{};
    task.exec = NullRoutine;
    task.data1 = &data;
    const s32 slot = SeOnTaskLoop(&task, 0x100D, 0);
    ASSERT_GE(slot, 0);
    SeUpdate();
    data.pos = {4, 5, 6};
    SeUpdate();
    EXPECT_EQ(Slot(slot).position.x, 4.0f);
    task.exec = TaskRelease;
    EXPECT_EQ(SeOnTaskLoop(&task, 0x100D, 0), -1);
    SeUpdate();
    EXPECT_EQ(Slot(slot).id, -1);
}

// A task freed at once (a parent's release takes its children without a retiring frame): its
// tied sounds stop and no longer name the freed task or its position.
TEST_F(SoundTest, TaskTiedSoundForgetsAFreedTask) {
    Task* task = TaskSpawn(TASK_DATA1, 3, NullRoutine, "tied");
    ASSERT_NE(task, nullptr);
    const s32 loop = SeOnTaskLoop(task, 0x100D, 0);
    const s32 keep = SeOnTaskKeep(task, 0x100E, 0);
    ASSERT_GE(loop, 0);
    ASSERT_GE(keep, 0);
    SeUpdate();
    TaskRelease(task);
    for (s32 slot : {loop, keep}) {
        EXPECT_EQ(Slot(slot).flags & SE_TASK_TIED, 0) << slot;
        EXPECT_EQ(Slot(slot).positionSource, nullptr) << slot;
        EXPECT_EQ(Slot(slot).timer, 0) << slot;
    }
    SeUpdate();
    EXPECT_EQ(Slot(loop).id, -1);
    EXPECT_EQ(Slot(keep).id, -1);
}

} // namespace
