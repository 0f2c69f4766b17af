// Ghosts and liquid creatures through the program's own path: the direct start plays the
// synthetic stage 12 with them placed from its SET file and the test character walking, spinning
// and being frightened, grabbed and thrown back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/enemy.h"
#include "src/card.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/game_scenario.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

const f32 kGround = -20.0f;
// The objects stand this far along x, out of reach of where the stage starts the character.
const f32 kX = 300.0f;

enum : u16 { OBJ_GHOST = 0 };
SetObjListEntry g_objects[1] = {{TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EGhostExec, "E GHOST"}};
SetObjList g_objectList = {1, g_objects};

class SpiritScenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        VibrationOn = 0;
    }
    // Plays stage 12 with these objects, the test character standing at the point.
    void Play(const std::vector<StageFixtureSetObject>& objects, KZS_VECTOR at = {0.0f, kGround, 0.0f}) {
        stage.setObjects = objects;
        StageFixtureObjects(&g_objectList);
        pads.input.SetPadConnected(0, true);
        Start();
        GameModeState = GM_START;
        Progress.currentStory = 0;
        DemoKind = 0;
        TwoPlayerMode = 0;
        DirectStart = {12, 0, 0};
        TestCharacterTakesOver(at);
        VibrationOn = 1;
    }
    static TaskData1* Hero() { return PlayerData1Tbl[0]; }
    // The character stands at the point (guard up: it takes no damage).
    static void Place(f32 x, f32 y, f32 z) {
        Hero()->pos = {x, y, z};
        Hero()->timer = 100;
    }
    // Strength of the running rumble of player 0's pad, 0 when none.
    static int Rumble() {
        Task* t = VibTasks[0];
        if (!t || !t->work16) return 0;
        const VibRecord* r = SlotAs<VibRecord*>(t->work16->word[VIB_WORK_RECORD]);
        return r ? r->strength : 0;
    }
    static void RumbleStop() {
        if (VibTasks[0]) TaskRelease(VibTasks[0]);
    }
    // Sound requests of an id still in the table (taken out when counted).
    static int Sounds(SeId id) {
        int n = 0;
        if (!SeTable) return 0;
        for (SeSlot& s : SeTable->slots)
            if (s.id == id) n++, s.id = -1, s.cls = -1, s.cue = -1;
        return n;
    }
    void Fright(f32 height, bool request);
    // The character spins where it stands and the frames run until it lands again.
    void SpinOnce() {
        TestCharacterSpin(0);
        Until(80, [] {
            Hero()->timer = 100;
            return Hero()->action != TESTCHAR_SPIN;
        });
    }
};

// A lurker (type 1), range 0 + 50, invisible and untouchable until it frightens the character
// that comes near at the height above the floor.
void SpiritScenario::Fright(f32 height, bool request) {
    Play({{OBJ_GHOST, {0, 0x00ff, 0}, {kX, kGround, 0.0f}, {1.0f, 0.0f, 0.0f}}});
    Task* ghost = SetStatusTbl[0].task;
    ASSERT_NE(ghost, nullptr);
    TaskData1* d = ghost->data1;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->action, GHOST_LURK);
    EXPECT_EQ(d->colli, nullptr);
    RumbleStop();
    Place(kX + 25.0f, kGround + height, 0.0f);
    Frame();
    ASSERT_EQ(d->action, GHOST_FRIGHT);
    const bool posted = (Hero()->status & PLST_REQUEST) && Hero()->index == GHOST_REQ_FRIGHT;
    EXPECT_EQ(posted, request);
    if (request) {
        EXPECT_EQ(PlayerWorkTbl[0]->requestArg, GHOST_FRIGHT_ARG);
    }
    EXPECT_EQ(Sounds(0x300D), request ? 1 : 0); // the scream of character 0
    EXPECT_EQ(Rumble(), 7);
    if (request) {
        Frame();
        EXPECT_EQ(Hero()->action, 53); // the test character takes the fright
    }
    // It dashes off, fades and, a lurker, spends its SET entry.
    ASSERT_GE(Until(100, [&] { return SetStatusTbl[0].task != ghost || d->action == GHOST_GONE; }), 0);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(SpiritScenario, FrightRequestForAGroundedPlayer) {
    Fright(0.0f, true);
}

TEST_F(SpiritScenario, FrightOnlyRumblesForAPlayerInTheAir) {
    Fright(30.0f, false);
}

TEST_F(SpiritScenario, LargeGhostTakesThreeHitsIgnoringHitsSixtyFramesAfterTheFirstTwo) {
    // Type 4, range 20 + 50, radar kind 255; the character waits beside it.
    Play({{OBJ_GHOST, {0, 0x00ff, 0}, {kX, kGround, 0.0f}, {4.0f, 20.0f, 0.0f}}},
         {kX - 40.0f, kGround, 0.0f});
    Task* ghost = SetStatusTbl[0].task;
    ASSERT_NE(ghost, nullptr);
    TaskData1* d = ghost->data1;
    EnemyWork* w = EnemyWorkOf(ghost);
    EXPECT_EQ(d->action, GHOST_LARGE1);
    EXPECT_EQ(EnemyKindCount[255], 1);
    // One spin from beside it until it is hit; then the character steps well away.
    auto spinHit = [&] {
        w->flags &= (u16)~ENEMY_WAS_HIT;
        Place(d->pos.x - 10.0f, kGround, d->pos.z);
        TestCharacterSpin(0);
        const int n = Until(40, [&] {
            Hero()->timer = 100;
            return (w->flags & ENEMY_WAS_HIT) != 0;
        });
        Place(d->pos.x - 100.0f, kGround, d->pos.z);
        return n >= 0;
    };
    // The first hit takes it to its second stage.
    ASSERT_TRUE(spinHit());
    ASSERT_EQ(d->action, GHOST_LARGE2);
    EXPECT_EQ(d->colli->shapes[0].attr & COLLI_ATTR_DISABLED, COLLI_ATTR_DISABLED);
    EXPECT_EQ(d->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(GhostCountdown(w), 59);
    // A second hit at once is ignored.
    ASSERT_TRUE(spinHit());
    EXPECT_EQ(d->action, GHOST_LARGE2);
    // Once the countdown has run out, the next hit takes it to the third stage.
    ASSERT_GE(Until(70, [&] { return GhostCountdown(w) == 0; }), 0);
    ASSERT_TRUE(spinHit());
    ASSERT_EQ(d->action, GHOST_LARGE3);
    EXPECT_EQ(d->colli->shapes[1].attr & COLLI_ATTR_DISABLED, COLLI_ATTR_DISABLED);
    EXPECT_EQ(d->colli->shapes[2].attr & COLLI_ATTR_DISABLED, 0u);
    ASSERT_TRUE(spinHit());
    EXPECT_EQ(d->action, GHOST_LARGE3);
    ASSERT_GE(Until(70, [&] { return GhostCountdown(w) == 0; }), 0);
    // A hit ignored in the last stage is not kept for later.
    Frame();
    EXPECT_EQ(d->action, GHOST_LARGE3);
    // The third counted hit ends it: 300, doubled for the spin.
    const s32 before = Score;
    ASSERT_TRUE(spinHit());
    EXPECT_EQ(d->action, GHOST_FADE_AWAY);
    EXPECT_EQ(Score - before, 600);
    EXPECT_EQ(EnemyKindCount[255], 0);
    ASSERT_GE(Until(80, [] { return TaskFindByName("E GHOST") == nullptr; }), 0);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(SpiritScenario, GrabberRidesATouchedPlayerAndFadesHomeAfterLettingGo) {
    // Type 3, range 30 + 50, 60 units ahead of the character.
    Play({{OBJ_GHOST, {0, 0x0000, 0}, {kX + 60.0f, kGround, 0.0f}, {3.0f, 30.0f, 0.0f}}},
         {kX, kGround, 0.0f});
    Task* ghost = SetStatusTbl[0].task;
    ASSERT_NE(ghost, nullptr);
    TaskData1* d = ghost->data1;
    const KZS_VECTOR home = EnemyWorkOf(ghost)->home;
    ASSERT_GE(Until(10,
                    [&] {
                        Hero()->timer = 100;
                        return d->action == GHOST_GRAB_CHASE;
                    }),
              0);
    // It flies at the character and grabs it, even while it spins.
    RumbleStop();
    ASSERT_GE(Until(200,
                    [&] {
                        Hero()->timer = 100;
                        if (Hero()->action != TESTCHAR_SPIN && Hero()->action != 38 &&
                            std::fabs(d->pos.x - Hero()->pos.x) < 20.0f)
                            TestCharacterSpin(0);
                        return d->action == GHOST_HOLD;
                    }),
              0);
    EXPECT_EQ(Hero()->index, GHOST_REQ_GRABBED);
    EXPECT_EQ(d->colli->shapes[0].attr & COLLI_ATTR_DISABLED, COLLI_ATTR_DISABLED);
    EXPECT_EQ(d->byte3, 0);
    Frame();
    EXPECT_EQ(Hero()->action, GHOST_PLAYER_HELD);
    EXPECT_EQ(Rumble(), 2); // the hold rumbles at once
    // It rides on the character: 2.1 wide, beside its body.
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(d->action, GHOST_HOLD);
    EXPECT_FLOAT_EQ(d->scale.x, 2.1f);
    EXPECT_LT(std::fabs(d->pos.y - (Hero()->pos.y)), 15.0f);
    // The character breaks free: the ghost lets go, fades and is back at home, invisible.
    Hero()->action = TESTCHAR_STAND;
    Frame();
    EXPECT_EQ(d->action, GHOST_LET_GO);
    ASSERT_GE(Until(60, [&] { return d->action == GHOST_WANDER; }), 0);
    EXPECT_FLOAT_EQ(d->pos.x, home.x);
    EXPECT_FLOAT_EQ(d->pos.z, home.z);
    EXPECT_LE(GhostAlpha(EnemyWorkOf(ghost)), -1.0f);
}

TEST_F(SpiritScenario, ChaserGivesUpAfterSixHundredFramesAndFadesHome) {
    // Type 2, range 100 + 50, 100 units beside the character's walk.
    Play({{OBJ_GHOST, {0, 0x00ff, 0}, {kX, kGround, 100.0f}, {2.0f, 100.0f, 0.0f}}}, {kX, kGround, 0.0f});
    Task* ghost = SetStatusTbl[0].task;
    ASSERT_NE(ghost, nullptr);
    TaskData1* d = ghost->data1;
    const KZS_VECTOR home = EnemyWorkOf(ghost)->home;
    ASSERT_GE(Until(10,
                    [&] {
                        Hero()->timer = 100;
                        return d->action == GHOST_CHASE;
                    }),
              0);
    // The character keeps moving away at the chaser's own speed.
    int chase = Until(800, [&] {
        Hero()->timer = 100;
        Place(d->pos.x + 40.0f, kGround, d->pos.z);
        return d->action != GHOST_CHASE;
    });
    EXPECT_EQ(d->action, GHOST_WANDER);
    // 600 frames of chase, then 50 of fading.
    EXPECT_GE(chase, 640);
    EXPECT_LE(chase, 660);
    EXPECT_FLOAT_EQ(d->pos.x, home.x);
    EXPECT_FLOAT_EQ(d->pos.z, home.z);
}

} // namespace
