/*
 * Checks the enemy helpers one at a time: set-up and kind counting, player search, turning,
 * leashes, floor response, hits, defeat and the retiring of tasks. A test usually spawns a bare
 * task, lets EnemyInit or EnemyWorkNew attach the EnemyWork record, writes positions, probe
 * results or flags by hand, calls a helper once and compares the fields it changed. Players, the
 * hunt manager, the blast hook and the mode flags are globals, so whatever a test sets has to be
 * undone before the next one runs. Memory failures and random draws are scripted, which keeps the
 * allocation and drop tests repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/Enemy/enemy.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/minimal/minimal.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_request.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/memory_probe.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {
class EnemyTest : public ::testing::Test {
  protected:
    // Tasks go first, while the player table still points at valid records. The table is then
    // emptied because its entries may point into this fixture's own players array, which dies with
    // the fixture.
    void TearDown() override {
        TaskReleaseAll();
        for (s32 i = 0; i < PLAYER_MAX; i++)
            PlayerData1Tbl[i] = nullptr;
        MiniEventActive = 0;
        StageCleared = 0;
        TwoPlayerMode = 0;
    }
    // An enemy at the origin facing +x (y angle 0), made by EnemyInit.
    EnemyWork* Enemy(Task** out = nullptr, s16 rotY = 0x00ff) {
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, nullptr, "e");
        // The angle has to be in place before EnemyInit, which takes the radar kind from its low
        // byte and leaves the heading behind.
        t->data1->ang[1] = rotY;
        if (out) *out = t;
        return EnemyInit(t);
    }
    MemoryProbe probe;
    // Bare player records with no task behind them; a test puts them in PlayerData1Tbl to make a
    // player exist for the searches.
    TaskData1 players[2] = {};
};

// A point at the given distance and angle around the y axis, measured from +x towards +z: 0
// degrees is straight ahead of the default enemy, 180 straight behind, and At(100, 90) is (0, 0,
// 100).
KZS_VECTOR At(f32 dist, f32 degrees, f32 y = 0.0f) {
    const f32 r = degrees * 3.14159265f / 180.0f;
    return {dist * std::cos(r), y, dist * std::sin(r)};
}
} // namespace

TEST_F(EnemyTest, InitSplitsTheRadarKindAndCountsOnceUntilDefeat) {
    struct Case {
        s16 rotY;
        u8 kind;
    };
    // 0x12ff splits into heading 0x1200 and kind 0xff, 0x1203 into the same heading and kind 3.
    // Kind 255 has a counter like the others.
    for (const Case c : {Case{0x12ff, 255}, Case{0x1203, 3}}) {
        EnemyKindCountClear();
        Task* t = nullptr;
        EnemyWork* w = Enemy(&t, c.rotY);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->radarKind, c.kind);
        EXPECT_EQ(t->data1->ang[1], 0x1200);
        EXPECT_EQ(EnemyKindCount[c.kind], 1);
        // The saved slot is the kind plus one, so kind 3 gives 4, while 255 stays 255 instead of
        // becoming 256.
        EXPECT_EQ(EnemyPositionSave(w, t->data1), c.kind == 255 ? 255 : 4); // no hunt manager
        EnemyDefeat(t->data1, w);
        // The first defeat already takes the enemy out of the count. Neither a second defeat nor
        // the destructor may subtract again, or the counter would leave 0.
        EnemyDefeat(t->data1, w);
        EnemyTaskDestructor(t);
        EXPECT_EQ(EnemyKindCount[c.kind], 0);
        EXPECT_EQ(t->data1->status & 0x100, 0x100);
    }
}

TEST_F(EnemyTest, FindPlayerUsesTheNearSphereAndTheViewCone) {
    Task* t = nullptr;
    EnemyWork* w = Enemy(&t);
    PlayerData1Tbl[0] = &players[0];
    struct Case {
        KZS_VECTOR at;
        s32 found;
    };
    // The near sphere has radius 35 and works in any direction: 30 behind is found, 40 behind is
    // not. The cone reaches 150 ahead and about 80 degrees to either side, so 70 is inside and 90
    // outside. The last point is only 20 away in the plane but about 36 in 3D, and it lies behind,
    // so both tests miss it.
    const Case cases[] = {
        {At(30, 180), 1},  {At(40, 180), 0},  {At(100, 0), 1},     {At(100, 70), 1},
        {At(100, -70), 1}, {At(100, 90), 0},  {At(149, 0), 1},     {At(151, 0), 0},
        {At(0, 0, 34), 1}, {At(0, 0, 36), 0}, {At(-20, 0, 30), 0}, // height counts in 3D
    };
    for (const Case& c : cases) {
        players[0].pos = c.at;
        EXPECT_EQ(EnemyFindPlayer(w, t->data1), c.found) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    // Ten units behind lies well inside the near sphere, so the zeros below come from the event
    // and stage flags alone.
    players[0].pos = At(10, 180);
    MiniEventActive = 1;
    EXPECT_EQ(EnemyFindPlayer(w, t->data1), 0);
    EXPECT_EQ(EnemyPlayerNearFlat(w, t->data1), 0);
    // Cleared so that StageCleared is tested by itself.
    MiniEventActive = 0;
    StageCleared = 1;
    EXPECT_EQ(EnemyFindPlayer(w, t->data1), 0);
    EXPECT_EQ(EnemyPlayerNearHome(w), 0);
}

TEST_F(EnemyTest, NearFlatPrefersPlayerOneWhileFindPlayerTakesTheFirst) {
    Task* t = nullptr;
    EnemyWork* w = Enemy(&t);
    PlayerData1Tbl[0] = &players[0];
    PlayerData1Tbl[1] = &players[1];
    players[0].pos = {10.0f, 500.0f, 0.0f}; // height does not count in the flat queries
    players[1].pos = {0.0f, 0.0f, -20.0f};
    // The queries return the player index plus one, 0 meaning nobody. Both players are in flat
    // range here, and index 1 wins although index 0 is nearer (10 against 20).
    EXPECT_EQ(EnemyPlayerNearFlat(w, t->data1), 2);
    EXPECT_EQ(EnemyPlayerNearHome(w), 2);
    EXPECT_EQ(EnemyFindPlayer(w, t->data1), 2); // player 0 is 500 units up
    players[0].pos.y = 0.0f;
    // With both players now within 35 in 3D, this search stops at index 0, the opposite preference
    // to the flat queries.
    EXPECT_EQ(EnemyFindPlayer(w, t->data1), 1);
    // The zone centre moves with the fraction of scale z along the heading.
    t->data1->scale.z = 7.1f;
    // The fraction 0.1 becomes an offset of 100 units along heading 0, which is +x, and is removed
    // from the scale, leaving 7.0.
    EnemyZoneOffset(t->data1, w);
    EXPECT_EQ(t->data1->scale.z, 7.0f);
    EXPECT_NEAR(w->zoneOffset.x, 100.0f, 0.01f);
    EXPECT_NEAR(w->zoneOffset.z, 0.0f, 0.01f);
    // Player 0 is now 5 from the zone centre at x 100, and player 1 is 195 from it.
    players[0].pos = {95.0f, 0.0f, 0.0f};
    players[1].pos = {-95.0f, 0.0f, 0.0f};
    EXPECT_EQ(EnemyPlayerNearZone(w), 1);
    // The first call used up the fraction, so it is set again. The Back variant puts the zone
    // behind the enemy, where player 1 stands.
    t->data1->scale.z = 7.1f;
    EnemyZoneOffsetBack(t->data1, w);
    EXPECT_EQ(EnemyPlayerNearZone(w), 2);
}

TEST_F(EnemyTest, TurningMovesByTheStepAndAHalfTurnTakes128Calls) {
    Task* t = nullptr;
    EnemyWork* w = Enemy(&t);
    PlayerData1Tbl[0] = &players[0];
    players[0].pos = {-100.0f, 0.0f, 0.0f}; // straight behind
    // The result is the angle that was left before this call's step, a full half turn of 32768.
    EXPECT_EQ(EnemyTurnToPlayer(t->data1, 0, w), 32768);
    // Starts at 1 because the call above has already turned the enemy once. Steps of 256 cover
    // 32768 in 128 calls; the limit of 1000 ends the loop if the heading never lands exactly on
    // 0x8000.
    int calls = 1;
    while ((u16)t->data1->ang[1] != 0x8000 && calls < 1000) {
        EnemyTurnToPlayer(t->data1, 0, w);
        calls++;
    }
    EXPECT_EQ(calls, 128);
    // Home at (0, 0, 100): a quarter turn to the other side, the heading toward +z is -0x4000.
    w->home = {0.0f, 0.0f, 100.0f};
    t->data1->ang[1] = 0;
    // The return value is the size of the turn without its sign; the direction is kept in
    // wantAngle, where 0xc000 is -0x4000 in 16 bits.
    EXPECT_EQ(EnemyAngleToHome(t->data1, w), 0x4000);
    EXPECT_EQ((u16)w->wantAngle, 0xc000);
    EnemyTurnToHome(t->data1, w);
    EXPECT_EQ(t->data1->ang[1], -256);
}

TEST_F(EnemyTest, LeashesPullBackToTheirRadius) {
    Task* t = nullptr;
    EnemyWork* w = Enemy(&t);
    t->data1->pos = {30.0f, 40.0f, 0.0f}; // 50 from home in 3D, 30 in the plane
    // Home is the origin, where the enemy was made. The distance counts height, so x shrinks by
    // 25/50 from 30 to 15, yet y itself is left alone.
    EnemyLeashSphere(w, t->data1, 25.0f);
    EXPECT_NEAR(t->data1->pos.x, 15.0f, 1e-4f);
    EXPECT_EQ(t->data1->pos.y, 40.0f);
    t->data1->pos = {30.0f, 40.0f, 0.0f};
    EnemyLeashCircle(t->data1, w, 35.0f); // inside the cylinder: unchanged
    EXPECT_EQ(t->data1->pos.x, 30.0f);
    // Here only the 30 units in the plane count, so x goes to 20 whatever the height.
    EnemyLeashCircle(t->data1, w, 20.0f);
    EXPECT_NEAR(t->data1->pos.x, 20.0f, 1e-4f);
}

// A negative radius (a SET number below the kind's offset) is a leash of its size: the enemy is
// pulled back to it from beyond and left alone within it, never put through home.
TEST_F(EnemyTest, ANegativeLeashIsALeashOfItsSize) {
    Task* t = nullptr;
    EnemyWork* w = Enemy(&t);
    struct Case {
        bool sphere;
        f32 r, x;
    };
    // Using the sign as given would scale x by -25/50 and put the enemy at -15, on the far side of
    // home; the expected 15 shows that only the size counts.
    const Case cases[] = {
        {true, -25.0f, 15.0f},  // 50 from home in 3D: pulled to 25
        {true, -60.0f, 30.0f},  // within 60: unchanged
        {false, -20.0f, 20.0f}, // 30 in the plane: pulled to 20
        {false, -35.0f, 30.0f}, // within the cylinder: unchanged
    };
    for (const Case& c : cases) {
        t->data1->pos = {30.0f, 40.0f, 0.0f};
        if (c.sphere)
            EnemyLeashSphere(w, t->data1, c.r);
        else
            EnemyLeashCircle(t->data1, w, c.r);
        EXPECT_NEAR(t->data1->pos.x, c.x, 1e-4f) << (c.sphere ? "sphere " : "circle ") << c.r;
        EXPECT_EQ(t->data1->pos.y, 40.0f);
    }
}

TEST_F(EnemyTest, LandingReflectsAndTheCliffGuardPutsTheEnemyBack) {
    Task* t = nullptr;
    EnemyWork* w = Enemy(&t);
    TaskData1* d = t->data1;
    // The probe result is filled in by hand, so the floor check runs without any collision
    // geometry.
    w->probe.pos = {0.0f, 5.0f, 0.0f};
    w->probe.yBelow.hit = 1;
    w->probe.yBelow.height = 5.0f; // the feet (4) are 1 below the floor
    w->probe.yBelow.normal = {0.0f, 1.0f, 0.0f};
    w->vel = {1.0f, -2.0f, 0.5f};
    // The fall of -2 comes back as 1.8 through the default floor bounce of 0.9, and the sideways
    // speed keeps 0.8 of itself. The enemy is lifted by 0.3 in this call, not by the whole unit it
    // is sunk.
    EnemyFloorCheck(w, d);
    EXPECT_FLOAT_EQ(w->vel.y, 1.8f);
    EXPECT_FLOAT_EQ(w->vel.x, 0.8f);
    EXPECT_FLOAT_EQ(w->vel.z, 0.4f);
    EXPECT_FLOAT_EQ(d->pos.y, 0.3f);
    EXPECT_EQ(w->flags & (ENEMY_FALLING | ENEMY_ON_FLOOR), ENEMY_ON_FLOOR);

    // A drop of 60 with the guard on: back to the saved position less 0.4 of the velocity.
    w->flags |= ENEMY_CLIFF_GUARD;
    d->pos = {3.0f, 0.0f, 3.0f};
    // The save must come before the move to (5, 0, 5), since (3, 3) is the place the guard returns
    // to.
    EnemyPositionSave(w, d);
    d->pos = {5.0f, 0.0f, 5.0f};
    w->vel = {2.0f, 0.0f, -1.0f};
    w->probe.yBelow.height = 4.0f - 60.0f;
    EnemyFloorCheck(w, d);
    // On x, 0.4 of velocity 2 is 0.8, giving 2.2; on z, 0.4 of -1 is subtracted, giving 3.4. The
    // enemy thus ends a little behind the saved point, seen along its movement.
    EXPECT_FLOAT_EQ(d->pos.x, 3.0f - 0.8f);
    EXPECT_FLOAT_EQ(d->pos.z, 3.0f + 0.4f);
    EXPECT_EQ(w->vel.x, 0.0f);
    EXPECT_EQ(w->flags & 0x280, 0x280);
}

TEST_F(EnemyTest, SpinningPlayersReboundByBaseCharacterAndAction) {
    struct Case {
        s8 baseChar;
        u8 action;
        bool rebounds;
    };
    // Which action counts as spinning depends on the base character: 1 for the hero and the rival,
    // 6 for the hunter, 76 for the heroine. The hunter in action 1 shows that the number alone is
    // not enough.
    const Case cases[] = {{PLBASE_HERO, 1, true},    {PLBASE_RIVAL, 1, true},
                          {PLBASE_HUNTER, 6, true},  {PLBASE_HEROINE, 76, true},
                          {PLBASE_HUNTER, 1, false}, {PLBASE_FOX_WALKER, 6, false},
                          {PLBASE_VILLAIN, 1, false}};
    for (const Case& c : cases) {
        ASSERT_NE(TestCharacterCreate(0, 0, c.baseChar), nullptr);
        TaskData1* pd = PlayerData1Tbl[0];
        pd->status = 0x400;
        pd->action = c.action;
        // Static, so the shape outlives the tasks that are given its address.
        static const ColliShape shape = ColliTestShape(0, 10.0f);
        Task* e = ColliTestObject(3, &shape, 1);
        ASSERT_NE(e, nullptr);
        EnemyWork* w = EnemyInit(e);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(ColliInjectHit(e, 0, PlayerTaskTbl[0], 0), 1);
        e->data1->status |= 0x4;
        // The enemy is hit and squashed in every case; only the player's upward speed of 2 depends
        // on the table.
        EXPECT_EQ(EnemyCheckHit(e->data1, w), 1);
        EXPECT_EQ(w->flags & ENEMY_WAS_HIT, ENEMY_WAS_HIT);
        EXPECT_EQ(w->squashVel, 0.35f);
        EXPECT_EQ(PlayerMove(PlayerWork64Tbl[0])->velocity.y, c.rebounds ? 2.0f : 0.0f)
            << (int)c.baseChar << " " << (int)c.action;
        // Released inside the loop so that the next case starts with player slot 0 and the enemy
        // made afresh.
        TaskReleaseAll();
    }
}

TEST_F(EnemyTest, CheckHitAsksTheBlastHookOnlyWithoutACollisionHit) {
    Task* t = nullptr;
    EnemyWork* w = Enemy(&t);
    EXPECT_EQ(EnemyCheckHit(t->data1, w), 0);
    // The enemy stands at x 0, inside this blast. Such a hit is reported like a collision but
    // starts no squash, so squashVel stays 0 instead of 0.35.
    EnemyHitHook = [](const KZS_VECTOR* p) -> s32 { return p->x < 1.0f; };
    EXPECT_EQ(EnemyCheckHit(t->data1, w), 1);
    EXPECT_EQ(w->squashVel, 0.0f);
    // This fixture's TearDown does not touch the hook, so it has to be cleared here or later tests
    // would still see the blast.
    EnemyHitHook = nullptr;
}

TEST_F(EnemyTest, DefeatDropsADriveAndAnAnimalInOnePlayerPlayOnly) {
    for (u8 twoPlayers : {0, 1}) {
        // Made anew in each pass, so both passes draw the same scripted values and differ only in
        // the number of players.
        ScriptedRandom random({0});
        TwoPlayerMode = twoPlayers;
        Task* t = nullptr;
        EnemyWork* w = Enemy(&t);
        w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_ANIMAL | ENEMY_DEFEAT_DRIVE;
        EnemyDefeat(t->data1, w);
        EXPECT_EQ(t->data1->status & 0x100, 0x100);
        Task* dmy = TaskFindByName("dmyEnemy");
        ASSERT_NE(dmy, nullptr);
        // The dummy task appears in both modes; only the drive and the animal are held back in two
        // player play.
        EXPECT_EQ(dmy->data1->timer, 4);
        EXPECT_EQ(dmy->data1->index, 1);
        EXPECT_EQ(TaskCountByName("VendraDrive"), twoPlayers ? 0 : 1);
        Task* animal = TaskFindByName("Minimal_Exec");
        EXPECT_EQ(animal != nullptr, !twoPlayers);
        if (animal) {
            EXPECT_EQ(animal->data1->status & MINIMAL_UNCOUNTED, MINIMAL_UNCOUNTED);
            EXPECT_EQ(MinimalWorkOf(animal)->mode, MINIMAL_FLYING);
        }
        // Without this the second pass would find the drive and the animal left by the first.
        TaskReleaseAll();
    }
}

TEST_F(EnemyTest, SquashSpringStepsAndClamps) {
    Task* t = nullptr;
    EnemyWork* w = Enemy(&t);
    t->data1->scale = {1.0f, 1.0f, 1.0f};
    w->squashVel = 0.35f;
    // From rest, 0.35 is damped to 0.28 and then added to y and taken from x, so the two scales
    // keep a sum of 2.
    EnemySquashSpring(w, t->data1);
    EXPECT_FLOAT_EQ(w->squashVel, 0.28f);
    EXPECT_FLOAT_EQ(t->data1->scale.y, 1.28f);
    EXPECT_FLOAT_EQ(t->data1->scale.x, 0.72f);
    // Far more than the spring allows: y stops at 1.7 and x follows to 0.3.
    w->squashVel = 2.0f;
    EnemySquashSpring(w, t->data1);
    EXPECT_EQ(t->data1->scale.y, 1.7f);
    EXPECT_FLOAT_EQ(t->data1->scale.x, 0.3f);
}

TEST_F(EnemyTest, WorkNewFillsTheDefaultsAndReplacesTheSlot) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, nullptr, "e");
    t->data1->pos = {1.0f, 2.0f, 3.0f};
    // Counted after the spawn, so the task's 64-byte record is included. One block freed and one
    // allocated leave the total unchanged.
    const int live = MemLiveBlockCount();
    EnemyWork* w = EnemyWorkNew(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(EnemyWorkOf(t), w);
    EXPECT_EQ(MemLiveBlockCount(), live); // the task's own 64-byte record was freed
    EXPECT_EQ(w->holder, 255);
    EXPECT_EQ(w->radarKind, 255);
    EXPECT_EQ(w->flags, ENEMY_FALLING);
    EXPECT_EQ(w->home.y, 2.0f);
    EXPECT_EQ(w->probeOffset.y, 5.0f);
    EXPECT_EQ(w->floorBounce, 0.9f);
    EXPECT_EQ(w->wallTurn, 1024);
    // Angles use 65536 per turn, so this is about 80 degrees to each side. The near range below is
    // stored squared: 35 times 35 is 1225.
    EXPECT_EQ(w->viewHalfAngle, 14563);
    EXPECT_EQ(w->nearRangeSq, 1225.0f);
}

TEST_F(EnemyTest, WorkNewWithoutMemoryRetiresTheTask) {
    Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "e");
    // Refuses the very next allocation. It is set after the spawn, so the task itself exists and
    // only its enemy record fails.
    probe.failAfter(0);
    EXPECT_EQ(EnemyWorkNew(t), nullptr);
    probe.failAfter(1000000);
    // The task is not freed on the spot; its routine is swapped for the release, which is why t
    // can still be read here.
    EXPECT_EQ(t->exec, TaskRelease);
}

TEST_F(EnemyTest, DummyTaskCountsDownItsCyclesThenRetires) {
    ScriptedRandom random({0}); // reload 6 frames each time
    Task* t = TaskSpawn(TASK_DATA1, 3, DmyEnemyExec, "dmyEnemy");
    t->data1->timer = 2;
    t->data1->index = 1;
    int frames = 0;
    // Level 3 is the level the task was spawned on, so its list empties when the task is released.
    // The limit ends the loop if that never happens.
    while (TaskLevelHeads[3] && frames < 100) {
        TaskRunLevels();
        frames++;
    }
    // 2 countdown frames, a reload, 6 frames, a reload that finds no cycle left, and the release.
    EXPECT_EQ(frames, 2 + 1 + 6 + 1 + 1);
}

TEST_F(EnemyTest, DestructorUncountsTheRadarKindOnce) {
    Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "e");
    EnemyWork* w = EnemyWorkNew(t);
    ASSERT_NE(w, nullptr);
    EnemyKindCountClear();
    // EnemyWorkNew does not count the enemy, so the count and its flag are set by hand. Starting
    // from 2 makes a second subtraction visible as 0, where the test expects 1.
    w->radarKind = 7;
    EnemyKindCount[7] = 2;
    w->flags |= ENEMY_COUNTED;
    EnemyTaskDestructor(t);
    EnemyTaskDestructor(t);
    EXPECT_EQ(EnemyKindCount[7], 1);
    EXPECT_EQ(w->flags & ENEMY_COUNTED, 0);
}

// An enemy counted at its set-up and retired there (its collision or another record could not be
// had) gives its count back when it goes: the rocket and the turtle that wait for a kind's count
// to fall to 0 wait no longer than its last living enemy.
TEST_F(EnemyTest, AnEnemyRetiredInItsSetUpGivesItsCountBack) {
    const struct {
        const char* what;
        TaskRoutine exec;
    } cases[] = {{"E EMI", EmiExec},
                 {"E 1000", E1000Exec},
                 {"E KUMI", EKumiExec},
                 {"E SARU", ESaruExec},
                 {"E AI", AiExec}};
    for (const auto& c : cases) {
        for (int ok = 1; ok <= 4; ok++) { // the enemy record made, then each later record refused
            SCOPED_TRACE(std::string(c.what) + ", allocations that succeed: " + std::to_string(ok));
            EnemyKindCountClear();
            Task* t = TaskSpawn(TASK_DATA1, 2, c.exec, c.what);
            ASSERT_NE(t, nullptr);
            t->data1->ang[1] = 0x0005; // radar kind 5
            // Armed after the spawn, so the budget is spent by the set-up alone.
            probe.failAfter(ok);
            TaskRunLevels();
            // Allocation works again before the clean-up, so the limit applies to the set-up frame
            // only.
            probe.failAfter(1000000);
            TaskReleaseAll();
            probe.flushAll();
            // Holds whether or not the set-up got all its records, since an enemy that completed
            // it is released above as well.
            EXPECT_EQ(EnemyKindCount[5], 0);
        }
    }
}

TEST_F(EnemyTest, HuntTableTakesAtMost127Enemies) {
    std::vector<HuntCandidate> table(HUNT_ENEMY_CAPACITY);
    HuntManagerWork manager = {};
    manager.state = 1;
    manager.table[HUNT_TABLE_ENEMY] = table.data();
    // One place is left below the limit: the first enemy takes index 126, the second finds the
    // table full.
    manager.count[HUNT_TABLE_ENEMY] = 126;
    EnemyKindCountClear();
    HuntManager = &manager;
    EXPECT_NE(Enemy(nullptr, 0x1205), nullptr);
    EXPECT_EQ(manager.count[HUNT_TABLE_ENEMY], 127);
    EXPECT_EQ(table[126].id, 5);
    EXPECT_NE(Enemy(nullptr, 0x1206), nullptr); // logged and left out; still counted
    EXPECT_EQ(manager.count[HUNT_TABLE_ENEMY], 127);
    EXPECT_EQ(EnemyKindCount[6], 1);
    // The manager and its table are locals of this test. The global must be cleared before they
    // go, as TearDown releases the enemies only afterwards.
    HuntManager = nullptr;
}
