// Thunder bolts and treasure-hunter sparks: a bolt shorter than a step removes its line and calls
// the stage's flash hook, a time stop freezes bolts and lines, a bolt ends at its life with the
// hook, the default flash of the hunt stages starts a flash burst, a strike makes five bolts, and
// the spark lives from its random start to 24 (none in two-player play).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/test_figure.h"

namespace {

struct StrikeCall {
    f32 x, y, z, size;
    s32 kind;
    f32 param;
};
std::vector<StrikeCall> g_strikes;
void RecordStrike(const KZS_VECTOR* p, f32 size, s32 kind, f32 param) {
    g_strikes.push_back({p->x, p->y, p->z, size, kind, param});
}

int Count(s32 level, const char* name) {
    return (int)TaskRingLive(TaskLevelHeads[level], name).size();
}

class Thunder : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerTablesReset();
        g_strikes.clear();
        StageHitHook = RecordStrike;
        TimeStopMask = 0;
        TwoPlayerMode = 0;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
        StageHitHook = nullptr;
        TimeStopMask = 0;
    }
};

TEST_F(Thunder, AShortBoltRemovesItsLineAndStrikes) {
    ScriptedRandom rnd({16384}); // no jitter, no branch
    const KZS_VECTOR from = {0, 0, 0}, to = {0.5f, 0, 0};
    ThunderBolt(&from, &to, 5);
    Task* bolt = TaskLevelHeads[3];
    ASSERT_NE(bolt, nullptr);
    bolt->exec(bolt);
    EXPECT_EQ(Count(1, "EffectThunderLightExecutor"), 0);
    ASSERT_EQ(g_strikes.size(), 1u);
    EXPECT_FLOAT_EQ(g_strikes[0].x, 1.0f);
    EXPECT_EQ(g_strikes[0].size, 9.0f);
    EXPECT_EQ(g_strikes[0].kind, 32);
    EXPECT_EQ(g_strikes[0].param, 6.0f);
    // It still lives out its life, and strikes again at its end.
    int execs = 1;
    while (bolt->exec != TaskRelease && execs < 20) {
        bolt->exec(bolt);
        execs++;
    }
    EXPECT_EQ(execs, 6);
    EXPECT_EQ(g_strikes.size(), 6u);

    StageHitHook = nullptr; // no hook: nothing is called
    ThunderBolt(&from, &to, 0);
    TaskLevelHeads[3]->exec(TaskLevelHeads[3]);
}

// The hunt stages install the flash slot's default: a bolt's end starts a flash burst there.
TEST_F(Thunder, ABoltStartsTheStagesFlash) {
    StageHitHook = nullptr;
    StageHooksInstall(STAGE_HOOKS_DIG);
    ScriptedRandom rnd({16384});
    const KZS_VECTOR from = {0, 0, 0}, to = {0.5f, 0, 0};
    ThunderBolt(&from, &to, 5);
    EXPECT_EQ(Count(3, "FlashManager"), 0);
    TaskLevelHeads[3]->exec(TaskLevelHeads[3]);
    EXPECT_EQ(Count(3, "FlashManager"), 1);
    StageHooksClear(STAGE_HOOKS_DIG);
    EXPECT_EQ(StageHitHook, nullptr);
}

TEST_F(Thunder, ATimeStopFreezesBoltsAndLines) {
    ScriptedRandom rnd({16384});
    const KZS_VECTOR from = {0, 0, 0}, to = {100.0f, 0, 0};
    ThunderBolt(&from, &to, 5);
    Task* bolt = TaskLevelHeads[3];
    bolt->exec(bolt);
    EXPECT_EQ(Count(1, "EffectThunderLightExecutor"), 32);
    Task* line = TaskLevelHeads[1];
    const u32 colour = *reinterpret_cast<const u32*>(line->work16);
    EXPECT_EQ(colour, 0xFFA0C0E0u);
    TimeStopMask = 2;
    for (int i = 0; i < 5; i++) {
        bolt->exec(bolt);
        line->exec(line);
    }
    EXPECT_EQ(Count(1, "EffectThunderLightExecutor"), 32);
    EXPECT_EQ(*reinterpret_cast<const u32*>(line->work16), colour);
    TimeStopMask = 0;
    line->exec(line);
    EXPECT_EQ(*reinterpret_cast<const u32*>(line->work16), 0xFF9ABBDCu);
    EXPECT_TRUE(g_strikes.empty());
}

TEST_F(Thunder, AStrikeMakesFiveBoltsAndSparksLiveToTwentyFour) {
    ASSERT_NE(TestFigureCreate(0, 4, PLBASE_HUNTER), nullptr);
    ASSERT_NE(TestFigureCreate(1, 4, PLBASE_HUNTER), nullptr);
    ThunderStrike(1);
    EXPECT_EQ(Count(3, "EffectThunderExecutor"), 5);
    ThunderStrike(6);
    EXPECT_EQ(Count(3, "EffectThunderExecutor"), 5);
    TaskReleaseStageLevels();

    const KZS_VECTOR at = {0, 0, 0};
    {
        ScriptedRandom rnd({3 * 8192 + 1});
        HunterSparkSpawn(&at, 0);
    }
    Task* s = TaskLevelHeads[3];
    ASSERT_NE(s, nullptr);
    int execs = 0;
    while (s->exec != TaskRelease && execs < 40) {
        s->exec(s);
        execs++;
    }
    EXPECT_EQ(execs, 21);
    TaskReleaseStageLevels();
    TwoPlayerMode = 1;
    HunterSparkSpawn(&at, 0);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
    TwoPlayerMode = 0;
}

} // namespace
