// Object movement over a small synthetic land: coming to rest, landing and bouncing, walls,
// turning, and the small angle and float helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/c_colli.h"
#include "src/move.h"
#include "src/task.h"
#include "tests/support/land_builder.h"

namespace {

class Move : public LandTestBase {
  protected:
    // Ground of half size 100 at y = 0, a wall in the plane x = 50 facing +x, and a slope whose
    // normal has y 0.7 (rising toward -x) around x = 300.
    void SetUp() override {
        LandTestBase::SetUp();
        ground = MakeObject(FlatGround(groundM, 100.0f), {0, 0, 0});
        wall = MakeObject(Wall(wallM, 50.0f, 50.0f), {50, 0, 0});
        const f32 k = sqrtf(1.0f - 0.49f) / 0.7f, h = 40.0f;
        slopeM.Quad({-h, k * h, -h}, {-h, k * h, h}, {h, -k * h, -h}, {h, -k * h, h});
        slope = MakeObject(slopeM.Finish({0, 0, 0}, 90.0f), {300, 0, 0});
        entries = {MakeEntry(&ground, {0, 0, 0}, 142.0f, 1), MakeEntry(&wall, {50, 25, 0}, 100.0f, 1),
                   MakeEntry(&slope, {300, 0, 0}, 90.0f, 1)};
        table = MakeTable(entries, 0);
        Use(&table);
        task = TaskSpawn(TASK_DATA1, 2, NullRoutine, "ball");
        ASSERT_NE(task, nullptr);
        w = MoveWorkCreate(task);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        task->data1->colli = nullptr;
        LandTestBase::TearDown();
    }
    // Puts the object (and player 1, around whom the land working set is built) at p.
    void At(KZS_VECTOR p) {
        task->data1->pos = p;
        PlayerAt(p);
        LandPolyCacheUpdate();
    }
    void Step() {
        MoveWorkApply(task);
        MoveWorkLandStep(task);
    }

    TestColliModel groundM, wallM, slopeM;
    KZS_OBJECT ground{}, wall{}, slope{};
    std::vector<LandEntry> entries;
    LandTable table{};
    Task* task = nullptr;
    MoveWork* w = nullptr;
};

TEST_F(Move, DefaultsAndRecordSlot) {
    EXPECT_EQ((void*)task->work64, (void*)w);
    EXPECT_EQ(w->turnSpeed, 256);
    EXPECT_FLOAT_EQ(w->probeHeight, 3.0f);
    EXPECT_FLOAT_EQ(w->sideRadius, 2.2f);
    EXPECT_FLOAT_EQ(w->footOffset, -3.0f);
    EXPECT_FLOAT_EQ(w->wallBounce, 0.8f);
    EXPECT_FLOAT_EQ(w->groundBounce, 0.9f);
    EXPECT_FLOAT_EQ(w->groundFriction, 0.8f);
}

// Gravity does not wake a resting object: were it added before the rest test, the object would
// wake, drop into its floor and land again every second step, and go on probing the land.
TEST_F(Move, SlowObjectComesToRestAndWakesWhenHit) {
    At({0, 0, 0});
    w->flags = MOVE_MAY_REST;
    MoveWorkSetGravity(task, -0.2f);
    w->velocity = {0.005f, 0.0f, 0.0f};
    Step(); // falls 0.2 and lands: y 0, velocity y 0.16, x 0.004
    EXPECT_NEAR(task->data1->pos.y, 0.0f, 1e-4f);
    EXPECT_NEAR(w->velocity.y, 0.16f, 1e-4f);
    EXPECT_NEAR(w->velocity.x, 0.004f, 1e-6f);
    EXPECT_TRUE(w->flags & MOVE_ON_GROUND);
    Step(); // on the ground and slower than 0.01 horizontally
    EXPECT_TRUE(w->flags & MOVE_RESTING);
    EXPECT_EQ(w->velocity.x, 0.0f);
    EXPECT_EQ(w->velocity.y, 0.0f);
    const KZS_VECTOR rest = task->data1->pos;
    for (s32 i = 0; i < 5; i++) {
        w->landStepWord = 7;
        Step();
        EXPECT_TRUE(w->flags & MOVE_RESTING);
        EXPECT_EQ(w->landStepWord, 7) << "a resting object does not probe";
    }
    EXPECT_EQ(task->data1->pos.y, rest.y);
    ColliInfo colli{};
    colli.flags = 0x10;
    task->data1->colli = &colli;
    MoveWorkApply(task);
    EXPECT_FALSE(w->flags & MOVE_RESTING);
    EXPECT_NEAR(task->data1->pos.y, rest.y - 0.2f, 1e-4f);
}

TEST_F(Move, FloorResponses) {
    const f32 nx = sqrtf(1.0f - 0.49f);
    struct Case {
        const char* name;
        KZS_VECTOR pos, vel;
        u16 flags;
        bool lands;
        KZS_VECTOR wantVel;
    } cases[] = {
        {"straight bounce", {0, 2, 0}, {1, -4, 1}, 0, true, {0.8f, 3.2f, 0.8f}},
        {"floor 0.5 below the feet", {0, 0.5f, 0}, {0, 0, 0}, 0, false, {0, 0, 0}},
        // v = (0, -4, 0), n = (nx, 0.7, 0): v + n x (-2 x (v . n) x 0.9) = v + n x 5.04, undamped.
        {"reflect on a slope",
         {300, 2, 0},
         {0, -4, 0},
         MOVE_REFLECT_NEXT,
         true,
         {nx * 5.04f, -4.0f + 0.7f * 5.04f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        At(c.pos);
        w->velocity = c.vel;
        w->flags = c.flags;
        task->data1->status = 0;
        Step();
        EXPECT_EQ((w->flags & MOVE_ON_GROUND) != 0, c.lands);
        EXPECT_EQ((task->data1->status & 1) != 0, c.lands);
        EXPECT_FALSE(w->flags & MOVE_REFLECT_NEXT && c.lands);
        EXPECT_NEAR(w->velocity.x, c.wantVel.x, 1e-3f);
        EXPECT_NEAR(w->velocity.y, c.wantVel.y, 1e-3f);
        EXPECT_NEAR(w->velocity.z, c.wantVel.z, 1e-3f);
    }
}

TEST_F(Move, WallsPushByDepth) {
    struct Case {
        const char* name;
        f32 x;
        f32 wantX;
        bool touching;
    } cases[] = {
        {"in front, within the radius", 51.0f, 51.0f + 1.2f * 0.95f, true},
        {"in front, clear", 53.0f, 53.0f, false},
        {"behind, within 8", 45.0f, 45.0f + 7.2f * 0.95f, true},
        {"behind, farther", 40.0f, 40.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        At({c.x, 10, 0});
        w->velocity = {0, 0, 0};
        w->flags = 0;
        MoveWorkLandStep(task);
        EXPECT_NEAR(task->data1->pos.x, c.wantX, 1e-3f);
        EXPECT_EQ((w->flags & MOVE_AT_WALL) != 0, c.touching);
    }
    // Moving into the wall from the front reflects the velocity with the wall bounce.
    At({51, 10, 0});
    w->velocity = {-2, 0, 0};
    MoveWorkLandStep(task);
    EXPECT_NEAR(w->velocity.x, 1.2f, 1e-4f);
}

TEST_F(Move, TurningTowardGoal) {
    struct Case {
        s32 start;
        s32 result;
        s32 angle;
    } cases[] = {{0xFFFF & -100, 0, 0}, {0xFFFF & -1000, 744, 0xFFFF & -744}, {1000, 744, 744}};
    for (const Case& c : cases) {
        At({0, 0, 0});
        w->goal = {0, 0, 100};
        task->data1->ang[1] = c.start;
        EXPECT_EQ(MoveWorkTurnToGoal(task, 256), c.result);
        EXPECT_EQ(task->data1->ang[1], c.angle);
        EXPECT_EQ(w->goalAngle, 0);
    }
    EXPECT_FLOAT_EQ(MoveWorkGoalDistance(task), 100.0f);
}

TEST(MoveHelpers, FloatStepAngleLerpAndDirections) {
    f32 v = 5.0f;
    EXPECT_EQ(FloatStepToward(&v, 6.0f, 2.0f), 1);
    EXPECT_EQ(v, 6.0f);
    EXPECT_EQ(FloatStepToward(&v, 6.0f, 2.0f), 0);
    v = 5.0f;
    EXPECT_EQ(FloatStepToward(&v, 0.0f, 2.0f), 1);
    EXPECT_EQ(v, 3.0f);

    EXPECT_EQ(AngleLerpRatio(1000, 0, 1, 1), 500);
    EXPECT_EQ(AngleLerpRatio(65036, 0, 1, 1), -250); // the backward turn of 500, half of it
    EXPECT_EQ(AngleLerpRatio(1000, 0, 0, 0), 0);

    s32 x = 1, y = 1;
    DirToAngles(&x, 1.0f, 0.0f, 0.0f, &y);
    EXPECT_EQ(y, 16384);
    EXPECT_EQ(x, 0);
    DirToAngles(&x, 0.0f, -1.0f, 1.0f, &y);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(x, 8192);

    KZS_MATRIX m = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    kzRotateZ(&m, 0x1000);
    s32 ax = 9, ay = 9, az = 0;
    MatrixEulerA(&m, &ax, &ay, &az);
    EXPECT_NEAR(az, 0x1000, 2);
    EXPECT_NEAR(ay, 0, 2);
    EXPECT_NEAR(ax, 0, 2);

    const MoveSegment seg = {{0, 0, 0}, {10, 0, 0}};
    const KZS_VECTOR p1 = {5, 3, 0}, p2 = {-4, 3, 0}, p3 = {14, 0, 3};
    EXPECT_FLOAT_EQ(PointSegmentDistSq(&seg, &p1), 9.0f);
    EXPECT_FLOAT_EQ(PointSegmentDistSq(&seg, &p2), 25.0f);
    EXPECT_FLOAT_EQ(PointSegmentDistSq(&seg, &p3), 25.0f);
    const KZS_PLANE plane = {{0, 2, 0}, {0, 2, 0}};
    KZS_VECTOR foot;
    EXPECT_FLOAT_EQ(PlaneDistanceSigned(&plane, &foot, &p1), 1.0f);
    EXPECT_FLOAT_EQ(foot.y, 2.0f);
}

} // namespace
