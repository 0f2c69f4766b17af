// The test stage through the program's own path: the direct start of stage 0, the game-mode
// machine and the stage frame loop, with its gravity cylinders and a MODMOD placed by SET name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_ring.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_hooks.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg00_test/o_gcyl.h"
#include "src/stg00_test/stg00.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/game_scenario.h"
#include "tests/support/task_find.h"

namespace {

class TestStage : public GameScenario {
  protected:
    // A cylinder record: priority in the low byte of rotation y, carry angle in rotation x.
    static StageFixtureSetObject Cylinder(f32 x, f32 z, s16 priority, s16 carry = 0) {
        return {0, {carry, priority, 0}, {x, -20.0f, z}, {50.0f, 100.0f, 200.0f}, "G CYL"};
    }
    // Starts stage 0 directly with these SET objects and plays until play has begun.
    void Play(std::vector<StageFixtureSetObject> objects, const SetObjList* list = &Stg00Objects) {
        stage.stage = 0;
        stage.objectList = list;
        stage.setObjects = std::move(objects);
        Start();
        DirectStart = {0, 0, 0, 1};
        ASSERT_GE(Until(400,
                        [] {
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0];
                        }),
                  0)
            << "state " << StageLoopState << " mode " << GameModeState << " stage " << StageNumber;
    }
    // Puts player 0 so that the centre of its first collision shape lies at c.
    static void PutCentre(KZS_VECTOR c) {
        TaskData1* d = PlayerData1Tbl[0];
        ASSERT_TRUE(d->colli && d->colli->shapeCount > 0);
        ColliShape& s = d->colli->shapes[0];
        if (s.attr & COLLI_ATTR_WORLD) {
            d->pos = c;
            s.centre = c;
        } else {
            d->pos = {c.x - s.centre.x, c.y - s.centre.y, c.z - s.centre.z};
        }
    }
    // Player 0 put at a point, standing still.
    static void Hold(KZS_VECTOR at) {
        PlayerData1Tbl[0]->pos = at;
        PlayerWorkTbl[0]->spd = {0.0f, 0.0f, 0.0f};
    }
    // The gravity direction (the player's own step moves it a little within a frame: tolerance).
    static void ExpectGravity(KZS_VECTOR g, f32 tolerance = 1e-4f) {
        EXPECT_NEAR(GravityDir.x, g.x, tolerance);
        EXPECT_NEAR(GravityDir.y, g.y, tolerance);
        EXPECT_NEAR(GravityDir.z, g.z, tolerance);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        LandGravityReset();
    }
};

// The stage is the module itself (not the stand-in), the cylinder turns gravity towards its axis
// by the second frame of the player inside its zone, gravity is normal again within two frames
// of leaving it, and leaving the stage takes down what the init made.
TEST_F(TestStage, CylinderTurnsGravityAndTheStageEndsClean) {
    Play({Cylinder(0.0f, 100.0f, 1), {0, {0, 0, 0}, {0.0f, -20.0f, 50.0f}, {0, 0, 0}, "MODMOD"}});
    ASSERT_NE(CurrentMode, nullptr);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "STG00   ", 8), 0);
    EXPECT_EQ(CurrentMode->init, Stg00Init);
    EXPECT_EQ(StageNumber, 0);
    EXPECT_NE(Stg00SetBlock, nullptr);
    EXPECT_EQ(LandMeshMode, 0);
    EXPECT_EQ(PlayerDamageHook, RingScatter);
    EXPECT_EQ(HuntPieceTouchHook, HuntPieceCreate);
    EXPECT_EQ(TaskCountByName("ManGCylExecutor"), 1);
    EXPECT_EQ(TaskCountByName("ParticleCoreTask"), 1);
    EXPECT_EQ(TaskCountByName("FogtaskManExec"), 0); // no fog, music or messenger on this stage
    Task* frame = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->exec, static_cast<TaskRoutine>(NullRoutine));

    for (int frame = 0; frame < 2; frame++) {
        Hold({150.0f, -20.0f, 100.0f});
        Frame();
    }
    ExpectGravity({-1.0f, 0.0f, 0.0f}, 0.05f);
    EXPECT_NEAR(GravityAngX, 0, 500);            // asin(-d.z)
    EXPECT_NEAR(GravityAngZ, -0x4000, 500);      // -atan2(-d.x, -d.y) in 16-bit units

    for (int frame = 0; frame < 2; frame++) {
        Hold({400.0f, -20.0f, 100.0f});
        Frame();
    }
    ExpectGravity({0.0f, -1.0f, 0.0f});

    // MODMOD holds its placement and does nothing else.
    Task* modmod = TaskFindByName("MODMOD");
    ASSERT_NE(modmod, nullptr);
    EXPECT_EQ(modmod->exec, ObjectDeleteOutOfRange);
    EXPECT_EQ(modmod->disp, ModModMatrix);
    EXPECT_EQ(modmod->data1->colli, nullptr);
    KZS_MATRIX* const top = kzMatrixStack.current;
    ModModMatrix(modmod); // builds its transform and draws nothing
    EXPECT_EQ(kzMatrixStack.current, top);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(PlayerDamageHook, nullptr);
    EXPECT_EQ(HuntPieceTouchHook, nullptr);
    EXPECT_EQ(GCylManager, nullptr);
    EXPECT_EQ(TaskCountByName("ManGCylExecutor"), 0);
    EXPECT_EQ(Stg00SetBlock, nullptr);
    EXPECT_EQ(GardenHooks[0], nullptr);
}

// Two overlapping zones: the cylinder of the smaller priority acts, and only one frame after the
// player entered; a player standing where both claim ends up pulled towards that one's axis.
// Sizes that are no number or infinite read as 0: such a cylinder has a shape of no size and no
// zone, so a player far from it keeps the plain gravity (an infinite zone turned it everywhere).
TEST_F(TestStage, ACylinderWithDamagedSizesHasNoZone) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    Play({{0, {0, 1, 0}, {0.0f, -20.0f, 100.0f}, {nan, inf, inf}, "G CYL"},
          {0, {0, 2, 0}, {0.0f, -20.0f, -100.0f}, {inf, nan, -inf}, "G CYL"}});
    for (int frame = 0; frame < 3; frame++) {
        Hold({400.0f, -20.0f, 400.0f});
        Frame();
    }
    ExpectGravity({0.0f, -1.0f, 0.0f});
    s32 seen = 0;
    for (s32 i = 0; i < SetStatusCount; i++) {
        Task* t = SetStatusTask(i);
        if (!t || !t->data1 || !t->data1->colli || t->exec == TaskRelease) continue;
        const ColliShape& s = t->data1->colli->shapes[0];
        EXPECT_TRUE(s.a == 0.0f && s.b == 0.0f) << i << ": " << s.a << " " << s.b;
        seen++;
    }
    EXPECT_EQ(seen, 2);
}

TEST_F(TestStage, SmallerPriorityActsOneFrameAfterEntry) {
    Play({Cylinder(300.0f, 600.0f, 2), Cylinder(0.0f, 600.0f, 1)});
    ExpectGravity({0.0f, -1.0f, 0.0f});
    Hold({150.0f, -20.0f, 600.0f});
    Frame(); // both claim; none acts yet
    ExpectGravity({0.0f, -1.0f, 0.0f});
    EXPECT_EQ(GCylManager->userWord & 0xFFFF, 1u);
    Hold({150.0f, -20.0f, 600.0f});
    Frame(); // the winner of the last frame acts
    ExpectGravity({-1.0f, 0.0f, 0.0f}, 0.05f);
}

// The zone test and the carry, one cylinder step at a time on the running stage: the zone's
// radius is outside and its half height inside; a player on the axis leaves gravity as it was;
// rotation x 0 adds only a tenth of the direction to the acceleration of a touching player, a
// quarter turn also the carry about the axis.
TEST_F(TestStage, ZoneEdgesAxisAndCarry) {
    Play({Cylinder(0.0f, 600.0f, 1)});
    Task* cylinder = TaskFindByName("G CYL");
    ASSERT_NE(cylinder, nullptr);
    ASSERT_NE(GCylManager, nullptr);
    const u32 none = (GCYL_NONE << 16) | GCYL_NONE, won = (1u << 16) | GCYL_NONE;
    struct Case {
        const char* what;
        KZS_VECTOR centre;
        bool claims;
    };
    const Case cases[] = {
        {"at the zone radius", {200.0f, -20.0f, 600.0f}, false},
        {"just inside it", {199.9f, -20.0f, 600.0f}, true},
        {"at the half height", {150.0f, 80.0f, 600.0f}, true},
        {"above it", {150.0f, 80.5f, 600.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutCentre(c.centre);
        GCylManager->userWord = none;
        GCylExec(cylinder);
        EXPECT_EQ(GCylManager->userWord & 0xFFFF, c.claims ? 1u : GCYL_NONE);
    }

    // On the axis: no direction to turn to.
    LandGravityReset();
    PutCentre({0.0f, -20.0f, 600.0f});
    GCylManager->userWord = won;
    GCylExec(cylinder);
    ExpectGravity({0.0f, -1.0f, 0.0f});
    EXPECT_FALSE(std::isnan(GravityDir.x));

    struct Carry {
        s16 angle;
        KZS_VECTOR added; // (cos a - 1) q.x - sin a q.z, 0, sin a q.x + (cos a - 1) q.z, plus 0.1 d
    };
    const Carry carries[] = {{0, {-0.1f, 0.0f, 0.0f}}, {0x4000, {-150.1f, 0.0f, 150.0f}}};
    for (const Carry& c : carries) {
        SCOPED_TRACE(c.angle);
        cylinder->data1->timer = c.angle;
        PutCentre({150.0f, -20.0f, 600.0f});
        ColliInfo* ci = cylinder->data1->colli;
        for (ColliHit& h : ci->hits) // as the collision pass leaves a record before filling it
            h = {0, 255, 0, nullptr};
        ci->hitCount = 0;
        ci->lastOwnShape = ci->lastOtherShape = -1;
        ci->lastOther = nullptr;
        ColliHitCursorReset();
        ASSERT_EQ(ColliInjectHit(cylinder, 0, PlayerTaskTbl[0], 0), 1);
        PlayerWorkTbl[0]->accel = {0.0f, 0.0f, 0.0f};
        GCylManager->userWord = won;
        GCylExec(cylinder);
        EXPECT_NEAR(PlayerWorkTbl[0]->accel.x, c.added.x, 1e-3f);
        EXPECT_NEAR(PlayerWorkTbl[0]->accel.y, c.added.y, 1e-3f);
        EXPECT_NEAR(PlayerWorkTbl[0]->accel.z, c.added.z, 1e-3f);
    }
}

// A tilted cylinder touches the player along its tilted axis in the collision pass, so that the
// player it pulls is carried: a quarter turn of rotation z lays it along x; the player beside
// that axis, 80 units out along x from its centre (beyond an upright cylinder's radius), is hit.
TEST_F(TestStage, TiltedCylinderTouchesAlongItsAxis) {
    StageFixtureSetObject tilted = Cylinder(0.0f, 600.0f, 1);
    tilted.rot[2] = 0x4000;
    Play({tilted});
    Task* cylinder = TaskFindByName("G CYL");
    ASSERT_NE(cylinder, nullptr);
    const KZS_VECTOR at = {80.0f, 10.0f, 600.0f}; // 30 above the axis, within its half length
    bool touched = false;
    for (int frame = 0; frame < 3 && !touched; frame++) {
        PutCentre(at);
        PlayerWorkTbl[0]->spd = {0.0f, 0.0f, 0.0f};
        Frame();
        ColliHitCursorReset();
        touched = ColliHitByPlayerTask(cylinder) == PlayerTaskTbl[0];
    }
    EXPECT_TRUE(touched);
}

// A stage module runs its own init, and a test's own object list puts even a built stage on the
// plain stage world's init (one seam).
TEST_F(TestStage, OwnObjectListPutsTheStageOnTheStandIn) {
    SetObjListEntry entry = {TASK_DATA1, 2, 0, 0.0f, ModModCreate, "MODMOD"};
    SetObjList list = {1, &entry};
    StageFixtureObjects(&list);
    Play({{0, {0, 0, 0}, {0.0f, -20.0f, 50.0f}, {0, 0, 0}, "MODMOD"}}, &list);
    EXPECT_NE(CurrentMode->init, Stg00Init);
    EXPECT_EQ(Stg00SetBlock, nullptr);
    EXPECT_EQ(GCylManager, nullptr);
    EXPECT_NE(TaskFindByName("MODMOD"), nullptr);
}

} // namespace
