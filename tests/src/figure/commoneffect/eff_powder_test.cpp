// Dust, waves, gunfire flashes and speed lines: lives and colours by stage, the fall of the dust,
// the end with the player, the wave's splash frame, and the flashes' and lines' draw frames.
#include <gtest/gtest.h>

#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/land.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_figure.h"

namespace {

// The live tasks of a level with a given name, in ring order.
std::vector<Task*> Live(s32 level, const char* name) {
    return TaskRingLive(TaskLevelHeads[level], name);
}

// Each test starts on stage 12 with player 0 as the only player, so any other player number stands
// for a missing one. The loaded data library supplies the models that the effects draw.
class EffPowder : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerTablesReset();
        // The dust test expects an exact fall per frame, so gravity must not carry over from an
        // earlier test.
        LandGravityReset();
        StageNumber = 12;
        ASSERT_NE(TestFigureCreate(0, 0, PLBASE_HERO), nullptr);
        // The writers' data module gives the flash and splash models.
        StageFixtureWrite(res, stage);
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    void TearDown() override {
        // Tasks go first, while the player tables and the data library they may point into still
        // exist.
        TaskReleaseAll();
        PlayerTablesFree();
        StageNumber = 0;
        DataLibraryUnload();
    }
    ResourceFolder res;
    StageFixture stage;
    // One logic step of the effect level, then the draws of the effects that still show.
    size_t Frame(GpuFixture& h, const char* name, bool second = false) {
        TaskRunLevel(3);
        // Counted after the logic step, so the difference holds only what the display routines
        // below draw.
        size_t before = h.gpu.draws.size();
        for (Task* t : Live(3, name)) {
            TaskRoutine d = second ? t->disp2 : t->disp;
            // An effect hides by clearing its display routine while its task is still in the ring,
            // so null has to be skipped.
            if (d) d(t);
        }
        return h.gpu.draws.size() - before;
    }
};

TEST_F(EffPowder, DustLivesAndColoursByStage) {
    // Lives are listed in spawn order. Stage 52 adds 30 frames to each: 14, 30, 14, 60 become 44,
    // 60, 44, 90. Stages 3 and 4 keep the lives of stage 12 and change only the colours.
    struct Case {
        s16 stage;
        s16 lives[4];
        u32 colour0, colour3;
    } cases[] = {{12, {14, 30, 14, 60}, 0xFFFF9060, 0xFFFFA090},
                 {52, {44, 60, 44, 90}, 0xFFE0E0E0, 0xFFE0D8E8},
                 {3, {14, 30, 14, 60}, 0xFF046010, 0xFF003000},
                 {4, {14, 30, 14, 60}, 0xFF046010, 0xFF003000}};
    const KZS_VECTOR vel = {0.0f, 1.0f, 0.0f}, pos = {5.0f, 6.0f, 7.0f};
    for (const Case& c : cases) {
        StageNumber = c.stage;
        // A count of zero makes no task at all.
        PowderSpawn(&vel, 0, &pos, 0);
        EXPECT_TRUE(Live(3, "PowderExecute").empty());
        PowderSpawn(&vel, 4, &pos, 0);
        std::vector<Task*> dust = Live(3, "PowderExecute");
        ASSERT_EQ(dust.size(), 4u);
        for (int i = 0; i < 4; i++) {
            const PowderRecord* r = reinterpret_cast<PowderRecord*>(dust[i]->work16);
            EXPECT_EQ(r->life, c.lives[i]) << c.stage << " " << i;
            EXPECT_EQ(r->pl, 0);
            // The start is scattered by at most 0.25 in x, and the upward speed is never below the
            // one passed in.
            EXPECT_NEAR(r->pos.x, 5.0f, 0.25f);
            EXPECT_GE(r->vel.y, 1.0f);
        }
        EXPECT_EQ(reinterpret_cast<PowderRecord*>(dust[0]->work16)->colour, c.colour0);
        EXPECT_EQ(reinterpret_cast<PowderRecord*>(dust[3]->work16)->colour, c.colour3);
        // Without this the next stage would find these four still in the ring, and both its empty
        // check and its count would fail.
        TaskReleaseStageLevels();
    }
}

TEST_F(EffPowder, DustFallsAndEndsWithItsPlayer) {
    const KZS_VECTOR vel = {0.5f, 1.0f, 0.0f}, pos = {0.0f, 0.0f, 0.0f};
    ScriptedRandom rnd({16384});
    PowderSpawn(&vel, 1, &pos, 0);
    Task* t = Live(3, "PowderExecute").at(0);
    PowderRecord* r = reinterpret_cast<PowderRecord*>(t->work16);
    // A copy, because the step changes the record in place.
    const PowderRecord before = *r;
    TaskRunLevel(3);
    EXPECT_EQ(r->life, before.life - 1);
    // The position moves by the speed from before the step, and only then does the speed lose
    // 0.04. The sideways speed is not damped.
    EXPECT_FLOAT_EQ(r->pos.y, before.pos.y + before.vel.y);
    EXPECT_FLOAT_EQ(r->vel.y, before.vel.y - 0.04f);
    EXPECT_FLOAT_EQ(r->vel.x, before.vel.x);

    // Ending takes two steps: in the first the dust sees its player gone and sets its own exec to
    // TaskRelease, in the second it leaves the ring. After that second step t must not be used.
    TaskRelease(PlayerTaskTbl[0]);
    TaskRunLevel(3);
    EXPECT_EQ(t->exec, TaskRelease);
    TaskRunLevel(3);
    EXPECT_TRUE(Live(3, "PowderExecute").empty());
    EXPECT_EQ(TaskLevelHeads[3], nullptr);

    // Out-of-range player numbers follow nobody: the dust ends at its first step.
    PowderSpawn(&vel, 2, &pos, 9);
    TaskRunLevel(3);
    TaskRunLevel(3);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

TEST_F(EffPowder, AWaveLivesSevenFramesWithItsSplashInTheFirst) {
    GpuFixture h;
    // In front of the default view, which looks along -z.
    PlayerWorkTbl[0]->nodePos[2] = {-2.0f, 0.0f, -50.0f};
    PlayerWorkTbl[0]->nodePos[3] = {2.0f, 0.0f, -50.0f};
    for (s16 stage : {12, 3, 4}) {
        StageNumber = stage;
        WaveSpawn(0);
        ASSERT_EQ(Live(3, "WaveExecute").size(), 2u);
        std::vector<size_t> draws;
        // Nine frames cover the seven that draw and two more, which must draw nothing and leave
        // the level empty for the next stage.
        for (int f = 0; f < 9; f++)
            draws.push_back(Frame(h, "WaveExecute"));
        for (int f = 0; f < 9; f++) {
            // Two tasks with one strip each give 2 draws a frame. Only the first frame on stage 12
            // goes above that, through the splash; stages 3 and 4 stay at exactly 2.
            size_t strips = f < 7 ? 2u : 0u;
            if (f == 0 && stage == 12) {
                EXPECT_GT(draws[f], strips) << stage;
            } else {
                EXPECT_EQ(draws[f], strips) << stage << " frame " << f + 1;
            }
        }
        EXPECT_EQ(TaskLevelHeads[3], nullptr);
    }
    // No wave for a missing player.
    WaveSpawn(5);
    WaveSpawn(-3);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

TEST_F(EffPowder, FlashesAndLinesShowTheirFrames) {
    GpuFixture h;
    const KZS_VECTOR dir = {0.0f, 0.0f, 1.0f}, pos = {1.0f, 2.0f, -50.0f}, zero = {0.0f, 0.0f, 0.0f};
    struct Case {
        int kind; // 0 normal, 1 small, 2 burst
        // Frames with a display routine set, counting the spawn frame: a normal flash shows then
        // and after two steps, 1 + 2 = 3, while the other kinds are hidden by their first step.
        int shown;
    } cases[] = {{0, 3}, {1, 1}, {2, 1}};
    for (const Case& c : cases) {
        if (c.kind == 0) GunfireSpawn(&dir, &pos);
        if (c.kind == 1) GunfireSpawnSmall(&dir, &pos);
        if (c.kind == 2) GunfireSpawnBurst(&pos);
        ASSERT_EQ(Live(3, "GunfireExecute").size(), 1u);
        int shown = 0;
        // The frame of the spawn shows it before its first step.
        for (Task* t : Live(3, "GunfireExecute"))
            shown += t->disp != nullptr;
        for (int f = 0; f < 5; f++) {
            TaskRunLevel(3);
            for (Task* t : Live(3, "GunfireExecute"))
                shown += t->disp != nullptr;
        }
        EXPECT_EQ(shown, c.shown) << c.kind;
        EXPECT_EQ(TaskLevelHeads[3], nullptr);
    }
    {
        // The scripted values make the burst's random look exact: the scale comes to 0.5 * 0.4 +
        // 0.5 = 0.7.
        ScriptedRandom rnd({100, 200, 16384, 8192});
        GunfireSpawnBurst(&pos);
        const TaskData1* d = Live(3, "GunfireExecute").at(0)->data1;
        EXPECT_FLOAT_EQ(d->scale.z, 0.5f * 0.4f + 0.5f);
        // Only the low 16 bits are compared, so the sign of the stored angle does not matter.
        EXPECT_EQ(d->ang[1] & 0xFFFF, 0x8000);
        EXPECT_EQ(d->ang[0], 0x2000);
        EXPECT_EQ(d->index, 4);
        const size_t before = h.gpu.draws.size();
        Task* t = Live(3, "GunfireExecute").at(0);
        t->disp(t);
        EXPECT_GT(h.gpu.draws.size(), before);
        // This burst was never stepped to its end, and the last check of the test needs an empty
        // level.
        TaskReleaseStageLevels();
    }

    PlayerWorkTbl[0]->phys.dashSpeed = 8.0f;
    LineEffectSpawn(0, 2, &pos, &zero);
    std::vector<Task*> lines = Live(3, "LineExecute");
    ASSERT_EQ(lines.size(), 2u);
    const LineRecord* r = reinterpret_cast<LineRecord*>(lines[0]->work16);
    // Both ends share x and y, so the line can extend only along z.
    EXPECT_EQ(r->head.x, r->tail.x);
    EXPECT_EQ(r->head.y, r->tail.y);
    EXPECT_EQ(r->colour, 0x30B0B0B0u);
    int shown = 0;
    for (Task* t : lines)
        shown += t->disp2 != nullptr;
    for (int f = 0; f < 5; f++) {
        TaskRunLevel(3);
        for (Task* t : Live(3, "LineExecute"))
            shown += t->disp2 != nullptr;
    }
    // Two lines, each shown in its spawn frame and after two steps.
    EXPECT_EQ(shown, 2 * 3);
    LineEffectSpawn(0, 0, &pos, &zero);
    LineEffectSpawn(7, 3, &pos, &zero);
    // One check covers three things: the earlier lines are gone, a count of zero makes none, and
    // neither does a missing player, even with a count of 3.
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

} // namespace
