// A missile salvo in two-player play through the program's own path: the direct start brings up
// the synthetic stage through the game-mode machine and the stage frame loop in two-player play;
// two test walkers stand 150 apart on its floor. Player 0's action button calls MissileSalvo on
// player 1: missile n launches n frames later from salvo point n mod 6, each ends by reaching
// player 1 or with one spark, trail segments live 13 frames, and nothing of the salvo is left.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzpad.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "src/stage_play.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/test_figure.h"

namespace {

// Stands in for the walker's special-attack button: the action button of player 0 fires the
// salvo at player 1, once.
bool g_fired;
void SalvoButtonExec(Task*) {
    if (g_fired || !PadActionPressed[0] || !PlayerTaskTbl[0]) return;
    g_fired = true;
    MissileSalvo(PlayerTaskTbl[0], 1);
}

std::vector<Task*> Ring(Task* head) {
    return TaskRingLive(head);
}

class SalvoScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        StageFixtureWrite(res, stage);
        GameModeInit();
        ASSERT_EQ(LoadDataLibrary(), 1);
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        pads.input.SetPadConnected(0, true);
        pads.input.SetPadConnected(1, true);
        pads.Start();
        GameModeState = GM_START;
        Progress.currentStory = 0;
        DemoKind = 0;
        TwoPlayerMode = 0;
        StageLoopState = 0;
        g_fired = false;
    }
    void TearDown() override {
        StageFixtureReset();
        ModuleEnd();
        TaskReleaseAll();
        StageSessionEnd();
        DataLibraryUnload();
        GameShutdown();
        VertexBatchBufferFree();
        DirectStart = {0, 0, 0};
        TwoPlayerMode = 0;
    }
    void Frame() {
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
        VertexBatchReset();
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }
    ResourceFolder res;
    StageFixture stage;
    ScriptedPads pads;
};

TEST_F(SalvoScenario, EighteenMissilesLeaveInTurnAndEndAtTheirTarget) {
    DirectStart = {12, 6, 0};
    ASSERT_GE(Until(10, [] { return DirectStart.stage == 0; }), 0);
    // The session starts in the next step: make it a two-player walker match.
    TwoPlayerMode = 1;
    Player1Char = 6;
    Player2Char = 7;
    ASSERT_GE(Until(600, [] { return StageLoopState == 16; }), 0);
    ASSERT_NE(PlayerTaskTbl[1], nullptr);
    // The two-player start poses hold play first.
    ASSERT_GE(Until(300, [] { return FrozenPlayer == 0 && !TaskFindByName("PoseEffect2PStartMan"); }), 0);

    // The test walkers take the places of the two players.
    const KZS_VECTOR at[2] = {{0.0f, -20.0f, 0.0f}, {150.0f, -20.0f, 0.0f}};
    for (s32 p = 0; p < 2; p++) {
        TaskRelease(PlayerTaskTbl[p]);
        ASSERT_NE(TestFigureCreate(p, (s8)(6 + p), (s8)(6 + p)), nullptr);
        PlayerData1Tbl[p]->pos = at[p];
        for (s32 i = 0; i < PLAYER_HISTORY_LEN; i++)
            PlayerHistoryPos[p][i] = at[p];
    }
    WalkerWork* shooter = reinterpret_cast<WalkerWork*>(PlayerWorkTbl[0]);
    // Six launch points on a small ring round (0, 10, 0), launching toward the target's feet.
    for (s32 i = 0; i < 6; i++)
        shooter->salvoPoints[i] = {0.0f, 10.0f + 1.5f * std::cos(1.0472f * i), 1.5f * std::sin(1.0472f * i)};
    shooter->salvoDir = {0.980581f, -0.196116f, 0.0f};
    ASSERT_NE(TaskNewLinked(1, SalvoButtonExec, "SalvoButton"), nullptr);
    // The stage's damaged-walker smoke would puff on its own level-5 tasks: taken out.
    if (Task* smoke = FootstepTasks[FOOTSTEP_BLACKSMOKE][0]) TaskRelease(smoke);
    const size_t effectsBefore = Ring(TaskLevelHeads[3]).size() + Ring(TaskLevelHeads[5]).size();

    int frame = 0;
    int blocks = -1;
    std::map<int, int> launchFrame;      // missile index -> frame of its launch
    std::map<int, KZS_VECTOR> launchPos; // missile index -> where it started
    std::set<Task*> sparksSeen, ended;
    int sparks = 0, reached = 0;
    int trailLife = 0;
    Task* trail = nullptr;
    bool trailDone = false;
    int fired = -1;
    while (frame < 600) {
        const bool press = frame == 30;
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, press);
        if (press) blocks = MemLiveBlockCount();
        Frame();
        frame++;
        if (g_fired && fired < 0) fired = frame;
        Task* kids = PlayerTaskTbl[0] ? PlayerTaskTbl[0]->child : nullptr;
        for (Task* t = kids; t; t = t->next == kids ? nullptr : t->next) {
            if (t->exec == TaskRelease && !ended.count(t)) {
                // A missile that ended this frame: at its target, or it made a spark.
                ended.insert(t);
                const KZS_VECTOR& aim =
                    *reinterpret_cast<const KZS_VECTOR*>(reinterpret_cast<const u8*>(t->work16) + 16);
                const f32 dx = aim.x - t->data1->pos.x, dy = aim.y - t->data1->pos.y,
                          dz = aim.z - t->data1->pos.z;
                reached += dx * dx + dy * dy + dz * dz < 16.0f;
            }
        }
        for (Task* t : Ring(kids)) {
            const int n = t->data1->index;
            if ((t->exec == MissileStep || t->exec == MissileStepArena) && !launchFrame.count(n)) {
                EXPECT_EQ(t->exec, MissileStep); // not the arena stage
                launchFrame[n] = frame;
                launchPos[n] = t->data1->pos;
            }
        }
        std::set<Task*> sparksNow;
        for (Task* t : Ring(TaskLevelHeads[5])) {
            if (reinterpret_cast<const u8*>(t->work16)[0] != 33) continue;
            sparksNow.insert(t);
            if (!sparksSeen.count(t)) sparks++;
        }
        sparksSeen = sparksNow;
        if (!trail && !trailDone) {
            for (Task* t : Ring(TaskLevelHeads[3]))
                if (t->exec == LaserTrailExec) trail = t;
        }
        if (trail && trail->disp2 == LaserTrailDisplay) trailLife++;
        if (trail && trail->exec == TaskRelease) trail = nullptr, trailDone = true;
        if (frame == 500) {
            EXPECT_TRUE(Ring(PlayerTaskTbl[0]->child).empty());
        }
    }
    ASSERT_EQ(fired, 31);
    ASSERT_EQ(launchFrame.size(), 18u);
    for (int n = 0; n < 18; n++) {
        EXPECT_EQ(launchFrame[n], fired + 1 + n) << n;
        EXPECT_EQ(launchPos[n].y, shooter->salvoPoints[n % 6].y) << n;
        EXPECT_EQ(launchPos[n].z, shooter->salvoPoints[n % 6].z) << n;
    }
    const TestFigureState& target = TestFigureStateOf(1);
    EXPECT_GT(target.hits, 0);
    EXPECT_LE(target.hits, reached); // missiles arriving together set the one bit together
    EXPECT_EQ(reached + sparks, 18);
    EXPECT_EQ(ended.size(), 18u);
    EXPECT_TRUE(trailDone);
    EXPECT_EQ(trailLife, 13);
    EXPECT_EQ(Ring(TaskLevelHeads[3]).size() + Ring(TaskLevelHeads[5]).size(), effectsBefore);
    EXPECT_EQ(MemLiveBlockCount(), blocks);
}

// A one-player stage with the hero: the hero's effect textures are held and its bubbles run.
TEST_F(SalvoScenario, TheHeroStartsWithItsEffectTexturesAndBubbles) {
    DirectStart = {12, 0, 0};
    ASSERT_GE(Until(600, [] { return StageLoopState == 16; }), 0);
    EXPECT_NE(EffTexHolder[EFFTEX_TARVO], nullptr);
    Task* bubbles = TaskFindByName("ObjectMizuiki");
    ASSERT_NE(bubbles, nullptr);
    Until(2, [] { return false; });
    EXPECT_EQ(bubbles->exec, ObjectMizuikiExec);
    EXPECT_EQ(SlotAs<const BubbleParam*>(bubbles->work56), &BubbleParamTable[3]);
}

} // namespace
