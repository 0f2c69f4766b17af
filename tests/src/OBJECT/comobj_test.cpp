// Common object framework: the physics step and its land responses on hand-filled probes, the
// set-ups of simple and liftable objects, stacking, dynamic-collision size classes, box
// colliders, hittable parts and the SET float conversion.
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_colliprim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/scripted_random.h"

namespace {
// Shared state for the tests built on it: the collision system, its per-frame lists, the time stop
// mask, the task lists and the player tables are globals, so what one test leaves there would
// change the next. A typical test makes a task, sets its fields by hand, calls one step or exec
// routine directly and reads the result back.
class ComObj : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliSystemReset();
        ColliListsClear();
        TimeStopMask = 0;
    }
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        // Tests point these tables at players on their own stack, so an entry left in place would
        // dangle once the test body returns.
        PlayerData1Tbl[0] = nullptr;
        PlayerWorkTbl[0] = nullptr;
    }
    // Makes a body with physics and no exec routine, so it moves when a test calls ComObjPhysStep
    // and not by itself. The attach is checked with EXPECT because the ASSERT macros return
    // without a value and cannot be used in a function that returns one.
    Task* Physical(KZS_VECTOR at) {
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, nullptr, "phys");
        t->data1->pos = at;
        t->dest = ComObjPhysFree;
        EXPECT_NE(ComObjPhysAttach(t), nullptr);
        return t;
    }
    // The speed lies as three floats in the first three words of the task's 64-byte work block. It
    // is copied out rather than read through a cast pointer, because the block is declared as
    // integer words.
    static KZS_VECTOR Vel(Task* t) {
        KZS_VECTOR v;
        std::memcpy(&v, t->work64->word, sizeof(v));
        return v;
    }
    static void SetVel(Task* t, KZS_VECTOR v) { std::memcpy(t->work64->word, &v, sizeof(v)); }
    MemoryProbe probe;
};

// A land probe result for one side, all other fields zero. The height is a world coordinate along
// the probed axis, so it means y for yBelow, x for xAbove and z for zBelow.
LandRayResult Slot(f32 height, KZS_VECTOR normal) {
    LandRayResult r{};
    r.hit = 1;
    r.height = height;
    r.normal = normal;
    return r;
}
} // namespace

// Fractions are dropped toward zero, so -2.9 gives -2 and not -3. Values outside the s32 range
// stop at its ends, and NaN gives 0; a bare C++ cast of any of these would be undefined.
TEST(SetParamInt, TruncatesAndClampsAndMapsNaNToZero) {
    const struct {
        f32 in;
        s32 out;
    } cases[] = {{2.9f, 2},
                 {-2.9f, -2},
                 {std::numeric_limits<f32>::quiet_NaN(), 0},
                 {1e20f, 0x7fffffff},
                 {-1e20f, (s32)0x80000000u},
                 {std::numeric_limits<f32>::infinity(), 0x7fffffff}};
    for (const auto& c : cases)
        EXPECT_EQ(SetParamInt(c.in), c.out) << c.in;
}

TEST_F(ComObj, FreeFallLosesEightHundredthsThenDragAndStopsAtTheSpeedLimit) {
    Task* t = Physical({0.0f, 1000.0f, 0.0f});
    ComObjPhys* p = ComObjPhysOf(t);
    EXPECT_EQ(p->physFlags, 0x500u);
    EXPECT_EQ(p->floorBounce, 0.7f);
    ComObjPhysStep(t);
    // The order within a step shows in the numbers: gravity takes 0.08 from the speed, drag scales
    // the result by 0.997, and the position then moves by the new speed, 0.07976 down. Moving
    // first would leave the height at 1000.
    EXPECT_FLOAT_EQ(Vel(t).y, -0.08f * 0.997f);
    EXPECT_FLOAT_EQ(t->data1->pos.y, 1000.0f - 0.08f * 0.997f);
    for (int i = 0; i < 60; i++)
        ComObjPhysStep(t);
    // Without a limit 61 steps would reach about -4.45. The limit is applied after the drag: the
    // other way round the speed would settle at -2.45 x 0.997, about -2.443.
    EXPECT_FLOAT_EQ(Vel(t).y, -2.45f);
    EXPECT_EQ(p->physFlags & COMOBJ_ON_FLOOR, 0u);
}

TEST_F(ComObj, FloorBouncesWithSevenTenthsThenRestsBelowTheLimit) {
    Task* t = Physical({0.0f, 0.0f, 0.0f});
    ComObjPhys* p = ComObjPhysOf(t);
    KZS_VECTOR v = {1.0f, -2.0f, 0.5f};
    p->sideQuery.pos = {0.0f, 5.0f, 0.0f};
    p->sideQuery.yBelow = Slot(1.0f, {0.0f, 1.0f, 0.0f}); // 1 above the foot at 0
    ComObjPhysFloor(p, &v, t->data1->ang, &t->data1->pos);
    // The fall of -2 returns as 2 x 0.7 = 1.4, and the speed along the floor drops to 0.7 of
    // itself as well. The foot, 1 below the surface, is raised by 0.3 in this call and not by the
    // full depth.
    EXPECT_FLOAT_EQ(v.y, 1.4f);
    EXPECT_FLOAT_EQ(v.x, 0.7f);
    EXPECT_FLOAT_EQ(v.z, 0.35f);
    EXPECT_FLOAT_EQ(t->data1->pos.y, 0.3f);
    // Landing sets the floor flag and clears the guard-off flag, which arms the ledge guard again.
    EXPECT_EQ(p->physFlags & (COMOBJ_ON_FLOOR | COMOBJ_GUARD_OFF), (u32)COMOBJ_ON_FLOOR);

    // Standing: an upward speed of 0.24 or less becomes rest; more bounces on.
    for (const f32 vy : {0.24f, 0.3f}) {
        p->physFlags |= COMOBJ_ON_FLOOR;
        SetVel(t, {0.0f, vy, 0.0f});
        ComObjPhysStep(t);
        // Gravity and drag alone would turn 0.24 into (0.24 - 0.08) x 0.997, about 0.16 and still
        // upward. A result of zero or less therefore shows the rest rule at work.
        EXPECT_EQ(Vel(t).y <= 0.0f, vy <= 0.24f) << vy;
    }
}

// The guard treats a deep drop under a landed object as a ledge. It returns the object to its last
// position, less 0.4 of its speed: x is 8 - 0.4 x 2 = 7.2 and z is 0 - 0.4 x 1 = -0.4. It then
// stops the x speed and suspends itself, so that an object still over the drop can fall on the
// next call.
TEST_F(ComObj, LedgeGuardStepsBackOnceUntilTheObjectLands) {
    Task* t = Physical({10.0f, 0.0f, 0.0f});
    ComObjPhys* p = ComObjPhysOf(t);
    p->physFlags = COMOBJ_LEDGE_GUARD; // landed: the guard is on
    p->lastPos = {8.0f, 0.0f, 0.0f};
    KZS_VECTOR v = {2.0f, 0.0f, 1.0f};
    p->sideQuery.pos = {10.0f, 5.0f, 0.0f};
    p->sideQuery.yBelow = Slot(-51.0f, {0.0f, 1.0f, 0.0f}); // 51 below the foot
    ComObjPhysFloor(p, &v, t->data1->ang, &t->data1->pos);
    EXPECT_FLOAT_EQ(t->data1->pos.x, 8.0f - 0.8f);
    EXPECT_FLOAT_EQ(t->data1->pos.z, -0.4f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(p->physFlags & (COMOBJ_ON_FLOOR | COMOBJ_GUARD_OFF), (u32)(COMOBJ_ON_FLOOR | COMOBJ_GUARD_OFF));
    // Suspended: the next drop is not guarded.
    t->data1->pos.x = 10.0f;
    ComObjPhysFloor(p, &v, t->data1->ang, &t->data1->pos);
    // The last position is still x = 8, so staying at 10 shows that the suspended guard left the
    // object alone.
    EXPECT_EQ(t->data1->pos.x, 10.0f);
    EXPECT_EQ(p->physFlags & COMOBJ_ON_FLOOR, 0u);
}

// Two cases, told apart by the side of the surface the probe point is on. In front of the wall but
// nearer than the radius of 10, the body is pushed out by part of the overlap; behind it, the body
// is put straight onto the plane.
TEST_F(ComObj, WallsPushOrSnapAndReflect) {
    Task* t = Physical({0.0f, 0.0f, 0.0f});
    ComObjPhys* p = ComObjPhysOf(t);
    // A wall on the +x side 4 away, facing -x: pushed out by 0.35 of (10 - 4), the x speed
    // reflected at -(2 x 0.8 - 1) and the yaw turned.
    KZS_VECTOR v = {1.0f, 0.0f, 0.0f};
    p->sideQuery = {};
    p->sideQuery.pos = {0.0f, 5.0f, 0.0f};
    p->sideQuery.xAbove = Slot(4.0f, {-1.0f, 0.0f, 0.0f});
    ComObjPhysWalls(p, &v, t->data1->ang, &t->data1->pos);
    EXPECT_FLOAT_EQ(t->data1->pos.x, -0.35f * 6.0f);
    EXPECT_FLOAT_EQ(v.x, -0.6f);
    EXPECT_NE(t->data1->ang[1], 0);
    EXPECT_NE(p->physFlags & COMOBJ_WALL, 0u);

    // The probe 3 behind a wall surface (less than the radius): the position snaps onto the plane.
    t->data1->pos = {0.0f, 0.0f, 0.0f};
    v = {0.0f, 0.0f, 0.0f};
    // The first wall is removed so that the z wall alone acts on the second call.
    p->sideQuery.xAbove = {};
    p->sideQuery.zBelow = Slot(-3.0f, {0.0f, 0.0f, 1.0f}); // on the -z side, facing +z
    p->sideQuery.pos = {0.0f, 5.0f, -6.0f};
    ComObjPhysWalls(p, &v, t->data1->ang, &t->data1->pos);
    // The snap starts from the probe point (0, 5, -6) and not from the object's position. Moving
    // it 3 along the normal gives z = -3, and the y of 5 comes from the probe too.
    EXPECT_FLOAT_EQ(t->data1->pos.z, -3.0f);
    EXPECT_FLOAT_EQ(t->data1->pos.y, 5.0f);
}

TEST_F(ComObj, RollingBallTurnsATenthOfADegreePerTenthOfAUnit) {
    Task* t = Physical({0.0f, 1000.0f, 0.0f});
    ComObjPhys* p = ComObjPhysOf(t);
    p->physFlags |= COMOBJ_ROLLING | COMOBJ_ON_FLOOR;
    SetVel(t, {0.0f, 0.0f, 0.628f});
    ComObjPhysStep(t);
    // 0.628 a frame on a body of radius 10: 3.6 degrees (655 angle units) about x.
    const f32 c = std::cos(655.0f * 6.2831853f / 65536.0f);
    // 0.628 over a circumference of 62.83 is a hundredth of a turn, 655 of 65536 units. One unit
    // is about 0.0001 radian, so the tolerance allows an error of about two units in the sine.
    // After a single step from no turn, the step matrix and the accumulated one agree.
    EXPECT_NEAR(p->rollStep.m[5], c, 2e-4f);
    EXPECT_NEAR(p->rollMatrix.m[5], c, 2e-4f);
    // The sign depends on the direction of the turn and the matrix convention, and the test leaves
    // it open.
    EXPECT_NEAR(std::fabs(p->rollStep.m[6]), std::sin(655.0f * 6.2831853f / 65536.0f), 2e-4f);
}

// Status bit 0x8000 marks an object as carried. While it is set the step clears the speed, takes a
// tenth off the two tilt angles and keeps the object's collider out of the frame list; clearing
// the bit enlists it again on the next step.
TEST_F(ComObj, CarriedObjectHasNoSpeedLevelsOutAndIsNotEnlisted) {
    Task* t = Physical({0.0f, 0.0f, 0.0f});
    const ColliShape shape = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 0, 0}, 5.0f, 0, 0, 0, {0, 0, 0}};
    ASSERT_EQ(ColliAttach(t, &shape, 1, 9), 1);
    SetVel(t, {1.0f, 2.0f, 3.0f});
    t->data1->status |= 0x8000;
    t->data1->ang[0] = 1000;
    t->data1->ang[2] = 0xFC18; // -1000 as a 16-bit angle
    ComObjPhysStep(t);
    EXPECT_EQ(Vel(t).x, 0.0f);
    EXPECT_EQ(Vel(t).y, 0.0f);
    EXPECT_EQ(t->data1->ang[0], 900);
    // The angle must be read as a signed 16-bit value: -1000 shrinks to -900, whereas 0xFC18 taken
    // as 64536 would shrink to about 58082 and tilt the object the wrong way.
    EXPECT_EQ(t->data1->ang[2], -900);
    EXPECT_EQ(ColliFrameLists[9].count, 0);
    t->data1->status &= ~0x8000;
    ComObjPhysStep(t);
    EXPECT_EQ(ColliFrameLists[9].count, 1);
}

TEST_F(ComObj, ATimeStopFreezesAFreeObjectButKeepsItsCollisionAndLandResponse) {
    const ColliShape shape = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 0, 0}, 5.0f, 0, 0, 0, {0, 0, 0}};
    Task* frozen = Physical({10.0f, 100.0f, 0.0f});
    ASSERT_EQ(ColliAttach(frozen, &shape, 1, 9), 1);
    SetVel(frozen, {1.0f, 0.5f, 0.0f});
    Task* held = Physical({0.0f, 100.0f, 0.0f});
    held->data1->status |= 0x8000;

    TimeStopMask = 1;
    ComObjPhysStep(held); // carried when the stop begins: it keeps moving afterwards
    held->data1->status &= ~0x8000;
    // An impossible probe point, so that the 105 checked below can only come from a probe made
    // during the stopped step.
    ComObjPhysOf(frozen)->sideQuery.pos = {-1.0f, -1.0f, -1.0f};
    ComObjPhysStep(frozen);
    ComObjPhysStep(held);

    EXPECT_FLOAT_EQ(frozen->data1->pos.x, 10.0f);
    EXPECT_FLOAT_EQ(frozen->data1->pos.y, 100.0f);
    // The speed is kept, not cleared, so the object can go on with it when the stop ends.
    EXPECT_FLOAT_EQ(Vel(frozen).x, 1.0f);
    EXPECT_EQ(ColliFrameLists[9].count, 1);
    // The land response probed from the frozen position (probe point 5 above it).
    EXPECT_FLOAT_EQ(ComObjPhysOf(frozen)->sideQuery.pos.y, 105.0f);
    // This equals a first free-fall step from rest, because the earlier carried step left no speed
    // behind.
    EXPECT_FLOAT_EQ(Vel(held).y, -0.08f * 0.997f);
    EXPECT_FLOAT_EQ(held->data1->pos.y, 100.0f - 0.08f * 0.997f);

    TimeStopMask = 0;
    ComObjPhysStep(held);
    // The permission to run lasts for one time stop; the first step after the stop ends takes it
    // away.
    EXPECT_EQ(ComObjPhysOf(held)->physFlags & COMOBJ_RUN_IN_TIMESTOP, 0u);
}

TEST_F(ComObj, ALeaningRollerDriftsAwayFromItsLeanWhileItsUpPointsUp) {
    struct Case {
        f32 upX, upY; // the body's up vector (unit length, in the xy plane)
        f32 driftX;   // expected speed along x after one step from rest
    };
    const Case cases[] = {
        {0.6f, 0.8f, -0.06f},  // leaning toward +x: drifts toward -x
        {-0.6f, 0.8f, 0.06f},  // leaning toward -x: drifts toward +x
        {0.6f, -0.8f, 0.06f},  // upside down: drifts toward its lean
    };
    for (const Case& c : cases) {
        Task* t = Physical({0.0f, 1000.0f, 0.0f});
        ComObjPhys* p = ComObjPhysOf(t);
        p->physFlags |= COMOBJ_ROLLING | COMOBJ_ON_FLOOR;
        // Columns are the turned axes: the second column is where the body's up points.
        p->rollMatrix = {{c.upY, c.upX, 0, 0, -c.upX, c.upY, 0, 0, 0, 0, 1, 0}};
        ComObjPhysStep(t);
        // One step from rest gives 0.06 and then the usual drag, 0.06 x 0.997 = 0.05982. The
        // position moves by the same amount, since it uses the speed after drag.
        EXPECT_NEAR(Vel(t).x, c.driftX * 0.997f, 1e-6f) << c.upX << " " << c.upY;
        EXPECT_NEAR(t->data1->pos.x, c.driftX * 0.997f, 1e-6f);
        EXPECT_EQ(Vel(t).z, 0.0f);
        TaskRelease(t);
    }
}

// The two low flag bits choose the display: with both clear the object is drawn with its yaw
// alone, with either set it gets the full draw. COMOBJ_CULL has no effect on that choice. The
// flags are kept in the action field.
TEST_F(ComObj, SimpleSetupChoosesTheDisplayAndTheTimerPausesEnlisting) {
    KZS_CHUNK_MODEL model{};
    KZS_TEXTURE_LIST list{};
    const struct {
        u8 flags;
        TaskRoutine disp;
    } cases[] = {{COMOBJ_CULL, ComObjSimpleDrawYaw},
                 {0, ComObjSimpleDrawYaw},
                 {0x01, ComObjSimpleDraw},
                 {0x02 | COMOBJ_CULL, ComObjSimpleDraw}};
    TaskData1 player{};
    PlayerData1Tbl[0] = &player; // keeps the cull test from deleting the objects
    const ColliShape shape = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 0, 0}, 5.0f, 0, 0, 0, {0, 0, 0}};
    for (const auto& c : cases) {
        Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "simple");
        ASSERT_EQ(ComObjSimpleSetup(c.flags, t, &list, &model, &shape, 1), 1);
        EXPECT_EQ(t->disp, c.disp) << (int)c.flags;
        EXPECT_EQ(t->data1->action, c.flags);
    }
    Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "paused");
    ComObjSimpleSetup(0, t, nullptr, nullptr, &shape, 1);
    // Empties the lists after the set-ups, so that the counts below come from ComObjSimpleExec
    // alone.
    ColliListsClear();
    t->data1->timer = 3;
    ComObjSimpleExec(t);
    EXPECT_EQ(ColliFrameLists[4].count, 0);
    t->data1->timer = 0;
    ComObjSimpleExec(t);
    EXPECT_EQ(ColliFrameLists[4].count, 1);
}

// The cases bracket both limits: a box 7 away sideways is taken and one 8 away is not, 12 above is
// taken and 11 is not. A box 40 above still counts, so a whole stack comes down together. The drop
// of 20 is left in scale.y.
TEST_F(ComObj, StackDropMovesOnlyBoxesAboveAndClose) {
    const struct {
        f32 x, y;
        f32 drop;
    } cases[] = {{7.0f, 12.0f, 20.0f}, {8.0f, 12.0f, 0.0f}, {0.0f, 11.0f, 0.0f}, {0.0f, 40.0f, 20.0f}};
    for (const auto& c : cases) {
        Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "box");
        t->data1->pos = {c.x, c.y, 0.0f};
        // The registry holds task pointers, so a box must take itself out when it is released; the
        // loop at the end checks that no slot still points at one.
        t->dest = ComObjUnregister;
        ASSERT_EQ(ComObjRegister(t), 1);
        const KZS_VECTOR base = {0.0f, 0.0f, 0.0f};
        ComObjStackDrop(&base);
        EXPECT_EQ(t->data1->scale.y, c.drop) << c.x << " " << c.y;
        TaskRelease(t);
    }
    for (Task* slot : ComObjRegistry)
        EXPECT_EQ(slot, nullptr);
}

TEST_F(ComObj, HoldableSetupMakesPhysicsAnAttackChildAndATableEntry) {
    KZS_MESH_MODEL model{};
    KZS_TEXTURE_LIST list{};
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, nullptr, "crate");
    ASSERT_EQ(ComObjHoldableSetup(t, &list, &model, 77, COMOBJ_SETUP_ROLLING | COMOBJ_HIGH_BOUNCE), 1);
    ComObjPhys* p = ComObjPhysOf(t);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->floorBounce, 0.6f);
    EXPECT_EQ(p->physFlags & (COMOBJ_MAY_REST | COMOBJ_ROLLING), (u32)(COMOBJ_MAY_REST | COMOBJ_ROLLING));
    // The id given to the set-up goes into word 12, clear of the speed in words 0 to 2.
    EXPECT_EQ(t->work64->word[12], 77u);
    // The table holds the address of the live position and not a copy, which is why the release at
    // the end has to empty the entry.
    EXPECT_EQ(HoldablePosTable[0], &t->data1->pos);
    ASSERT_NE(t->child, nullptr);
    EXPECT_EQ(t->child->data1->kind, 6);

    // Carried: the child is switched off and the object faces with its holder.
    PlayerWork holder{};
    TaskData1 holderData{};
    holderData.ang[1] = 0x1000;
    holder.held = t;
    PlayerWorkTbl[0] = &holder;
    PlayerData1Tbl[0] = &holderData;
    t->data1->status |= 0x8000;
    // The holder is found through its held pointer in the work table, and its yaw is read from the
    // data table, so both must be filled first. The object's yaw is derived and not copied: 0x1000
    // gives 0x3000.
    HoldableExec(t);
    EXPECT_EQ(t->child->data1->action, 1);
    EXPECT_EQ(t->data1->ang[1], 0x3000);
    TaskRelease(t);
    EXPECT_EQ(HoldablePosTable[0], nullptr);
}

TEST(ComObjSizeClass, RadiusBands) {
    const struct {
        f32 radius;
        u32 cls;
    } cases[] = {{15.0f, 0x60000000u}, {15.01f, 0x40000000u}, {185.0f, 0x20000000u}, {186.0f, 0u}};
    for (const auto& c : cases)
        EXPECT_EQ(ComObjSizeClass(c.radius), c.cls) << c.radius;
}

// The collider is aligned to the axes, so the turned size has to be converted to extents along
// them. A quarter turn (16384 units) swaps x and z: 10, 5, 30 becomes 30, 5, 10. The box lies one
// z size in front of the parent, at 100 - 30 = 70.
TEST_F(ComObj, BoxColliderEnclosesTheTurnedSize) {
    Task* parent = TaskSpawn(TASK_DATA1, 2, nullptr, "parent");
    parent->data1->pos = {100.0f, 0.0f, 0.0f};
    const KZS_ANGLE angles[3] = {0, 16384, 0};
    const KZS_VECTOR size = {10.0f, 5.0f, 30.0f};
    Task* box = ComObjBoxColliChildCreate(parent, angles, &size);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->data1->scale.x, 30.0f, 1e-4f);
    EXPECT_NEAR(box->data1->scale.y, 5.0f, 1e-4f);
    EXPECT_NEAR(box->data1->scale.z, 10.0f, 1e-4f);
    // 30 along the parent's turned -z axis: a quarter turn about y takes -z to -x.
    EXPECT_NEAR(box->data1->pos.x, 70.0f, 1e-3f);
    EXPECT_NEAR(box->data1->pos.z, 0.0f, 1e-3f);
    EXPECT_EQ(box->data1->kind, 23);
    EXPECT_NE(EnemyWorkOf(box), nullptr);
    // The child owns an enemy work block, so its destructor must be the enemy one.
    EXPECT_EQ(box->dest, EnemyTaskDestructor);
}

// The position and angles come from the arguments and the scale from the parent; the parent's own
// position (1, 2, 3) plays no part. The registered object has its own evaluation flags, 0x10, in
// place of the template's 0x3.
TEST_F(ComObj, SolidChildAtAPointRegistersThereFullyTurnedWithTheParentsScale) {
    LandBuffersAlloc();
    const LandColliModel model = LandBoundsModel(0.0f, 5.0f, 0.0f, 40.0f);
    KZS_OBJECT templ{};
    templ.evalFlags = 0x3;
    templ.model = const_cast<LandColliModel*>(&model);
    Task* parent = TaskSpawn(TASK_DATA1, 2, nullptr, "parent");
    parent->data1->pos = {1.0f, 2.0f, 3.0f};
    parent->data1->scale = {2.0f, 2.0f, 2.0f};
    const KZS_VECTOR at = {10.0f, 73.0f, -4.0f};
    const KZS_ANGLE angles[3] = {0x1000, 0x2000, 0x3000};
    const s16 before = DynColliCount;
    Task* child = ComObjDynColliChildAt(&at, angles, parent, &templ);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(child->data1->scale.x, 2.0f);
    EXPECT_EQ(child->data1->action, COMOBJ_FULL_ROTATION);
    ASSERT_EQ(DynColliCount, before + 1);
    const DynColliEntry& e = DynColliList[DynColliCount - 1];
    EXPECT_EQ(e.owner, child);
    EXPECT_EQ(e.flags, 1u | 0x40000000u); // radius 40 + 15 is in the 30..100 band
    EXPECT_EQ(e.object->pos[0], 10.0f);
    EXPECT_EQ(e.object->pos[1], 73.0f);
    EXPECT_EQ(e.object->pos[2], -4.0f);
    EXPECT_EQ(e.object->ang[0], 0x1000);
    EXPECT_EQ(e.object->ang[1], 0x2000);
    EXPECT_EQ(e.object->ang[2], 0x3000);
    EXPECT_EQ(e.object->evalFlags, 0x10u);
    TaskRelease(child);
    EXPECT_EQ(DynColliCount, before);
    // No template (its name missing from the data): no child.
    EXPECT_EQ(ComObjDynColliChildAt(&at, angles, parent, nullptr), nullptr);
    EXPECT_EQ(parent->child, nullptr);
    // Tasks are released here because the fixture's TearDown would do it only after the land
    // buffers are gone.
    TaskReleaseAll();
    LandBuffersFree();
}

// A missing template makes the set-up return 0 with nothing half done: no collision entry and no
// display routine.
TEST_F(ComObj, FixedSolidObjectWithoutItsTemplateIsNotSetUp) {
    Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "fixed");
    EXPECT_EQ(ComObjDynColliSetupFixed(t, nullptr), 0);
    EXPECT_EQ(ComObjDynColliOf(t), nullptr);
    EXPECT_EQ(t->disp, nullptr);
}

// A single part sets the bit numbered by byte3: 2 gives 0x04. A dual part uses two bits from 2 x
// byte3: bit 4 (0x10) for the hit and bit 5 (0x20) for the holder. The parent starts with 0x20
// set, so the cases show it being cleared as well as kept.
TEST_F(ComObj, HitPartsSetTheirBitsInTheParentMask) {
    const struct {
        bool dual;
        u8 holder;
        u8 mask;
    } cases[] = {{false, 255, 0x04}, {true, 0, 0x10}, {true, 1, 0x30}, {true, 255, 0x10}};
    for (const auto& c : cases) {
        Task* parent = TaskSpawn(TASK_DATA1, 2, nullptr, "parent");
        // The holder bit is cleared when the holder is player 1 or none (255).
        if (c.dual) parent->data1->index = 0x20;
        const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
        Task* part = c.dual ? HitPartCreateDual(parent, &at) : HitPartCreate(parent, &at);
        ASSERT_NE(part, nullptr);
        part->data1->byte3 = 2;
        HitPartInit(part);
        ASSERT_NE(EnemyWorkOf(part), nullptr);
        EnemyWorkOf(part)->holder = c.holder;
        part->data1->status |= 0x4;
        HitPartExec(part);
        EXPECT_EQ(parent->data1->index, c.mask);
        // A part that was hit has done its work, so its next run releases it.
        EXPECT_EQ(part->exec, TaskRelease);
        TaskRelease(parent);
    }
}

// The first run attaches the collider without enlisting it, and the second run enlists it.
TEST_F(ComObj, CollisionPrimitiveCollidesFromItsSecondFrame) {
    TaskData1 player{};
    PlayerData1Tbl[0] = &player;
    Task* t = TaskSpawn(TASK_DATA1, 2, ColliSphereExec, "SPHERE");
    ColliListsClear();
    TaskRunLevel(2);
    ASSERT_NE(t->data1->colli, nullptr);
    EXPECT_EQ(t->data1->colli->shapes[0].a, 10.0f);
    EXPECT_EQ(ColliFrameLists[4].count, 0);
    TaskRunLevel(2);
    EXPECT_EQ(ColliFrameLists[4].count, 1);
}

TEST_F(ComObj, BreakSoundStartsTheDummyCountdownTask) {
    ScriptedRandom random({32767, 32767});
    const KZS_VECTOR at = {0, 0, 0};
    ComObjSePlay(5, &at);
    Task* t = TaskLevelHeads[3];
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "ComObjDmySe");
    EXPECT_EQ(t->exec, DmyEnemyExec);
    // The scripted draws give the offsets 7 and 1. Both scripted values are the same, so the test
    // does not fix which draw feeds which field.
    EXPECT_EQ(t->data1->timer, 11); // 4 + 7
    EXPECT_EQ(t->data1->index, 2);  // 1 + 1
    ComObjSePlay(6, &at);           // a plain sound makes no task
    // A level's tasks form a ring, so a task that is its own neighbour is the only one there.
    EXPECT_EQ(t->next, t);
}
