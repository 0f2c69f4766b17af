// The land queries over a small synthetic land: a flat ground, a wall facing +x and a water
// surface. Spheres, rays, side probes and the segment move.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/log.h"
#include "platform/system.h"
#include "src/land.h"
#include "src/task.h"
#include "tests/support/land_builder.h"
#include "tests/support/log_count.h"

namespace {

void ExpectVec(const KZS_VECTOR& v, KZS_VECTOR want, f32 tol = 1e-3f) {
    EXPECT_NEAR(v.x, want.x, tol);
    EXPECT_NEAR(v.y, want.y, tol);
    EXPECT_NEAR(v.z, want.z, tol);
}

class LandQuery : public LandTestBase {
  protected:
    // Ground of half size 100 at y = 0, a wall at x = 50 (half width 50, height 50) facing +x,
    // and optionally a water surface at y = 5.
    void Build(bool water = false) {
        ground = MakeObject(FlatGround(groundM, 100.0f), {0, 0, 0});
        wall = MakeObject(Wall(wallM, 50.0f, 50.0f), {50, 0, 0});
        pool = MakeObject(FlatGround(waterM, 100.0f), {0, 5, 0});
        entries = {MakeEntry(&ground, {0, 0, 0}, 142.0f, 1), MakeEntry(&wall, {50, 25, 0}, 100.0f, 1)};
        if (water) entries.push_back(MakeEntry(&pool, {0, 5, 0}, 142.0f, 0x2002));
        table = MakeTable(entries, 0);
        Use(&table);
        PlayerAt({0, 10, 0});
        LandPolyCacheUpdate();
    }
    LandSphereQuery Sphere(KZS_VECTOR pos, KZS_VECTOR move, f32 radius) {
        LandSphereQuery q{};
        q.radius = radius;
        q.pos = pos;
        q.move = move;
        LandPolyGather(&q);
        return q;
    }

    TestColliModel groundM, wallM, waterM;
    KZS_OBJECT ground{}, wall{}, pool{};
    std::vector<LandEntry> entries;
    LandTable table{};
};

TEST_F(LandQuery, SphereAgainstGroundAndWall) {
    Build();
    struct Case {
        const char* name;
        bool onWall;
        KZS_VECTOR pos, move;
        f32 radius;
        s32 vertexMode;
        s32 hit;
        KZS_VECTOR plane, pushed, normal;
        f32 start, end;
    } cases[] = {
        {"resting", false, {10, 3, 10}, {0, 0, 0}, 4, 0, 1, {10, 0, 10}, {10, 4, 10}, {0, 1, 0}, 3, 3},
        // Falling 10 with radius 4: tested at 10, 8, 6, 4 (touches), not further.
        {"falling", false, {10, 10, 10}, {0, -10, 0}, 4, 0, 1, {10, 0, 10}, {10, 4, 10}, {0, 1, 0}, 10, 0},
        {"rising", false, {10, 10, 10}, {0, 5, 0}, 4, 0, 0, {}, {}, {}, 0, 0},
        // Sweeping 10 in x: 0, 2, 4, 6, 8 lie outside the edge, the end point 10 inside.
        {"end point", false, {-109, 3, 10}, {10, 0, 0}, 4, 0, 1, {-99, 0, 10}, {-99, 4, 10}, {0, 1, 0}, 3, 3},
        {"beside", false, {105, 2, 10}, {0, 0, 0}, 4, 0, 0, {}, {}, {}, 0, 0},
        {"beside, vertex mode",
         false,
         {102, 2, 102},
         {0, 0, 0},
         4,
         1,
         1,
         {102, 0, 102},
         {102, 4, 102},
         {0, 1, 0},
         2,
         2},
        {"wall", true, {53, 10, 10}, {-1, 0, 0}, 4, 0, 1, {50, 10, 10}, {54, 10, 10}, {1, 0, 0}, 3, 2},
        {"behind the wall",
         true,
         {47, 10, 10},
         {0, 0, 0},
         4,
         0,
         1,
         {50, 10, 10},
         {54, 10, 10},
         {1, 0, 0},
         -3,
         -3},
        {"past the wall's end", true, {53, 10, 70}, {0, 0, 0}, 4, 0, 0, {}, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LandSphereQuery q = Sphere(c.pos, c.move, c.radius);
        ASSERT_EQ(LandSphereHit(c.onWall ? &wall : &ground, &q, c.vertexMode), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(q.contactCount, 1);
        EXPECT_EQ(q.nearest, 0);
        ExpectVec(q.planePoint, c.plane);
        ExpectVec(q.pushedCentre, c.pushed);
        ExpectVec(q.normal, c.normal);
        ExpectVec(q.orientedNormal, c.normal);
        EXPECT_NEAR(LandContacts[0].startHeight, c.start, 1e-3f);
        EXPECT_NEAR(LandContacts[0].endHeight, c.end, 1e-3f);
    }
    // The motion split along and across the wall; angles of its normal.
    LandSphereQuery q = Sphere({53, 10, 10}, {-1, 2, 3}, 4);
    ASSERT_EQ(LandSphereHit(&wall, &q, 0), 1);
    ExpectVec(q.tangentMove, {0, 2, 3});
    ExpectVec(q.normalMove, {-1, 0, 0});
    EXPECT_EQ(q.angleX, 0);
    EXPECT_EQ(q.angleZ, -0x4000);
    // An object without a cache slot.
    KZS_OBJECT stray = MakeObject(&groundM.model, {0, 0, 0});
    EXPECT_EQ(LandSphereHit(&stray, &q, 0), 0);
}

// A sweep far longer than its step allows is cut and named once, not on every query of every
// frame.
TEST_F(LandQuery, AnOverlongSweepIsNamedOnce) {
    Build();
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    for (int frame = 0; frame < 3; frame++) {
        LandSphereQuery q = Sphere({10, 3, 10}, {0, -90, 0}, 0.01f);
        LandSphereHit(&ground, &q, 0);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "cut to 4096 steps"), 1u) << log;
}

TEST_F(LandQuery, DoubleSidedNearestAndMeans) {
    // One model: a double-sided floor and a single-sided wall at x = 50.
    TestColliModel m;
    m.materials = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, LAND_POLY_DOUBLE_SIDED}};
    m.Quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, -100}, {100, 0, 100}, 1);
    m.Quad({50, 0, -50}, {50, 50, -50}, {50, 0, 50}, {50, 50, 50}, 0);
    m.Finish({0, 0, 0}, 150.0f);
    KZS_OBJECT both = MakeObject(&m.model, {0, 0, 0});
    entries = {MakeEntry(&both, {0, 0, 0}, 150.0f, 1)};
    table = MakeTable(entries, 0);
    Use(&table);
    PlayerAt({0, 10, 0});
    LandPolyCacheUpdate();

    // From below, the floor reports the reversed normal and pushes the centre down.
    LandSphereQuery q = Sphere({10, -3, 10}, {0, 0, 0}, 4);
    ASSERT_EQ(LandSphereHit(&both, &q, 0), 1);
    ExpectVec(q.normal, {0, 1, 0});
    ExpectVec(q.orientedNormal, {0, -1, 0});
    ExpectVec(q.pushedCentre, {10, -4, 10});
    EXPECT_EQ(q.angleX, 0);
    EXPECT_EQ((int16_t)q.angleZ, (int16_t)0x8000);

    // Touching both: the wall's end height (2) is below the floor's (3); points are means.
    q = Sphere({52, 3, 10}, {0, 0, 0}, 4);
    ASSERT_EQ(LandSphereHit(&both, &q, 0), 1);
    ASSERT_EQ(q.contactCount, 2);
    ExpectVec(LandContacts[q.nearest].normal, {1, 0, 0});
    ExpectVec(q.orientedNormal, {1, 0, 0});
    ExpectVec(q.planePoint, {51, 1.5f, 10});
    ExpectVec(q.pushedCentre, {53, 3.5f, 10});
}

TEST_F(LandQuery, ContactListStopsAtItsCapacity) {
    TestColliModel m;
    for (s32 i = 0; i < 80; i++)
        m.Quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}, {10, 0, 10});
    m.Finish({0, 0, 0}, 15.0f);
    KZS_OBJECT stack = MakeObject(&m.model, {0, 0, 0});
    entries = {MakeEntry(&stack, {0, 0, 0}, 15.0f, 1)};
    table = MakeTable(entries, 0);
    Use(&table);
    PlayerAt({0, 10, 0});
    LandPolyCacheUpdate();
    LandSphereQuery q = Sphere({0, 2, 0}, {0, 0, 0}, 4);
    ASSERT_EQ(LandSphereHit(&stack, &q, 0), 1);
    EXPECT_EQ(q.contactCount, LAND_CONTACT_MAX);
    ExpectVec(q.pushedCentre, {0, 4, 0});
}

TEST_F(LandQuery, RayCast) {
    Build();
    struct Case {
        const char* name;
        KZS_VECTOR origin, dir;
        f32 length;
        u32 hit;
        f32 distance;
        KZS_VECTOR point, normal;
    } cases[] = {
        {"down to the ground", {10, 50, 10}, {0, -1, 0}, 100, 1, 50, {10, 0, 10}, {0, 1, 0}},
        {"too short", {10, 50, 10}, {0, -1, 0}, 30, 0, 0, {}, {}},
        {"long ray kept to 400", {10, 350, 10}, {0, -1, 0}, 1000, 1, 350, {10, 0, 10}, {0, 1, 0}},
        {"up from below", {10, -10, 10}, {0, 1, 0}, 100, 0, 0, {}, {}},
        {"at the wall", {100, 10, 10}, {-1, 0, 0}, 100, 1, 50, {50, 10, 10}, {1, 0, 0}},
        {"the wall from behind", {20, 10, 10}, {1, 0, 0}, 100, 0, 0, {}, {}},
        {"away from everything", {10, 10, 10}, {0, 1, 0}, 100, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LandRayCastQuery q{};
        q.length = c.length;
        q.origin = c.origin;
        q.dir = c.dir;
        ASSERT_EQ(LandRayCast(&q), (s32)c.hit);
        EXPECT_LE(q.length, 400.0f);
        if (!c.hit) continue;
        EXPECT_NEAR(q.distance, c.distance, 1e-3f);
        ExpectVec(q.point, c.point);
        ExpectVec(q.normal, c.normal);
        EXPECT_EQ(q.flags, 1u);
    }
    // The nearer of two crossings wins: aimed down past the wall onto the ground.
    LandRayCastQuery q{};
    q.length = 100;
    q.origin = {60, 30, 10};
    q.dir = {-0.70710677f, -0.70710677f, 0};
    ASSERT_EQ(LandRayCast(&q), 1);
    ExpectVec(q.normal, {1, 0, 0});
    EXPECT_NEAR(q.distance, 14.142f, 1e-2f);
}

TEST_F(LandQuery, NearestSidesAndWater) {
    Build(true);
    LandAxesQuery q{};
    q.pos = {40, 10, 10};
    EXPECT_EQ(LandGetNearestSides(&q), 1);
    EXPECT_EQ(q.xAbove.hit, 1u);
    EXPECT_FLOAT_EQ(q.xAbove.height, 50.0f);
    EXPECT_EQ(q.xBelow.hit, 0u);
    EXPECT_EQ(q.xBelow.height, -1000000.0f);
    EXPECT_EQ(q.yBelow.hit, 1u);
    EXPECT_FLOAT_EQ(q.yBelow.height, 0.0f); // the water is ignored
    EXPECT_EQ(q.zAbove.height, 1000000.0f);
    // Including water, the nearest floor is its surface.
    EXPECT_EQ(LandGetNearestSides2(&q), 1);
    EXPECT_FLOAT_EQ(q.yBelow.height, 5.0f);
    EXPECT_EQ(q.yBelow.flags, 0x2002u);
    // Below the water's surface the ground is the nearest floor.
    q.pos = {40, 3, 10};
    EXPECT_EQ(LandGetNearestSides2(&q), 0);
    EXPECT_FLOAT_EQ(q.yBelow.height, 0.0f);
    // Far from any land: nothing.
    q.pos = {1000, 10, 1000};
    EXPECT_EQ(LandGetNearestSides(&q), 0);
    EXPECT_EQ(q.yBelow.height, -1000000.0f);
}

TEST_F(LandQuery, SegmentMove) {
    Build();
    struct Case {
        const char* name;
        KZS_VECTOR pos, move;
        f32 radius;
        s32 result;
        KZS_VECTOR wantPos, wantMove;
    } cases[] = {
        {"lands", {10, 10, 10}, {0, -10, 0}, 4, 1, {10, 4, 10}, {0, 0, 0}},
        {"slides along the floor", {10, 3, 10}, {2, -1, 0}, 4, 1, {10, 4, 10}, {2, 0, 0}},
        {"hits the wall", {56, 10, 10}, {-10, 0, 0}, 4, 2, {54, 10, 10}, {0, 0, 0}},
        {"in the air", {10, 30, 10}, {1, -1, 0}, 4, 0, {10, 30, 10}, {1, -1, 0}},
        {"radius 0", {10, 1, 10}, {0, -2, 0}, 0, 0, {10, 1, 10}, {0, -2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KZS_VECTOR pos = c.pos, move = c.move;
        KZS_ANGLE rot[3] = {100, 7, 100};
        ASSERT_EQ(LandSegmentMove(&pos, &move, rot, c.radius), c.result);
        ExpectVec(pos, c.wantPos);
        ExpectVec(move, c.wantMove);
        EXPECT_EQ(rot[1], 7);
        if (c.result == 1) {
            EXPECT_EQ(rot[0], 0);
        }
        if (!c.result) {
            EXPECT_EQ(rot[0], 100);
        }
    }
}

TEST_F(LandQuery, GravityMoversFallLandAndFreeze) {
    Build();
    struct Case {
        const char* name;
        s32 (*mover)(Task*);
        f32 rest; // height of the position once landed
    } cases[] = {
        {"light", ObjectGravityMove, 0.0f},
        {"enlisting", ObjectGravityMoveEnlist, 0.0f},
        {"high", ObjectGravityMoveHigh, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 3, nullptr, "faller");
        ASSERT_NE(t, nullptr);
        t->data1->pos = {10, 20, 10};
        t->data1->status = 0x38;
        s32 steps = 0;
        while (!(t->data1->status & 1) && steps < 1000) {
            EXPECT_EQ(c.mover(t), 0); // no collision record: not enlisted
            steps++;
        }
        ASSERT_LT(steps, 1000);
        EXPECT_EQ(t->data1->status & 0x38, 0);
        ExpectVec(t->data1->pos, {10, c.rest, 10}, 1e-2f);
        EXPECT_EQ(t->data1->ang[0], 0);
        EXPECT_EQ(t->data1->ang[2], 0);
        // Resting on the ground it stays.
        c.mover(t);
        ExpectVec(t->data1->pos, {10, c.rest, 10}, 1e-2f);
        EXPECT_TRUE(t->data1->status & 1);
        // Frozen: not enlisted; only the enlisting mover still moves (here in the air), the
        // others only clear bit 0.
        if (c.mover == ObjectGravityMoveEnlist) t->data1->status &= ~1;
        t->data1->status |= 0x8000 | 0x10;
        t->data1->pos = {10, 50, 10};
        EXPECT_EQ(c.mover(t), 0x8000);
        bool moves = c.mover == ObjectGravityMoveEnlist;
        EXPECT_EQ((t->data1->status & 0x10) != 0, !moves);
        EXPECT_EQ(t->data1->status & 1, 0);
        EXPECT_EQ(t->data1->pos.y < 50.0f, moves);
        TaskRelease(t);
    }
    EXPECT_EQ(ObjectGravityMove(nullptr), 0);
}

// A mover asked every step for a task without its movement record does nothing and says so
// once, not on every step.
TEST_F(LandQuery, GravityMoverWithoutItsRecordIsSaidOnce) {
    Build();
    Task* t = TaskSpawn(TASK_DATA1, 3, nullptr, "bare");
    ASSERT_NE(t, nullptr);
    t->data1->pos = {10, 20, 10};
    plat::DebugCaptureStart();
    for (int step = 0; step < 5; step++)
        EXPECT_EQ(ObjectGravityMove(t), 0);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "gravity mover without its records"), 1u) << log;
    ExpectVec(t->data1->pos, {10, 20, 10}, 0.0f);
    TaskRelease(t);
}

TEST(LandQueryHelpers, SegmentClosestPointAndRotation) {
    KZS_VECTOR a = {0, 0, 0}, b = {10, 0, 0};
    struct Case {
        KZS_VECTOR p, closest;
        f32 distance;
    } cases[] = {
        {{-5, 3, 0}, {0, 0, 0}, std::sqrt(34.0f)},
        {{15, 0, 4}, {10, 0, 0}, std::sqrt(41.0f)},
        {{5, 2, 0}, {5, 0, 0}, 2.0f},
        {{5, 0.1f, 0}, {5, 0, 0}, 0.0f}, // below the distance floor
    };
    for (const Case& c : cases) {
        KZS_VECTOR out{};
        EXPECT_NEAR(SegmentClosestPoint(&out, &a, &b, &c.p), c.distance, 1e-4f);
        ExpectVec(out, c.closest);
        EXPECT_NEAR(SegmentClosestPoint(nullptr, &a, &b, &c.p), c.distance, 1e-4f);
    }
    kzInitMatrixStack();
    TaskData1 d{};
    KZS_VECTOR up = {0, 1, 0};
    d.ang[0] = 0x4000;
    VectorRotateByObject(&up, &d);
    ExpectVec(up, {0, 0, 1});
    VectorRotateByObject(nullptr, &d);
}

// A vector turned by Rz * Rx * Ry, written out with the rotation matrices of the library's
// conventions in double precision.
KZS_VECTOR RotateZxyByHand(KZS_VECTOR v, s32 ax, s32 ay, s32 az) {
    const double k = 2.0 * 3.14159265358979323846 / 65536.0;
    const double cx = std::cos(ax * k), sx = std::sin(ax * k);
    const double cy = std::cos(ay * k), sy = std::sin(ay * k);
    const double cz = std::cos(az * k), sz = std::sin(az * k);
    // Ry = (c 0 s / 0 1 0 / -s 0 c)
    double x = cy * v.x + sy * v.z, y = v.y, z = -sy * v.x + cy * v.z;
    // Rx = (1 0 0 / 0 c -s / 0 s c)
    double x2 = x, y2 = cx * y - sx * z, z2 = sx * y + cx * z;
    // Rz = (c -s 0 / s c 0 / 0 0 1)
    return {static_cast<f32>(cz * x2 - sz * y2), static_cast<f32>(sz * x2 + cz * y2), static_cast<f32>(z2)};
}

TEST(LandQueryHelpers, AYawedObjectOnASlopeTurnsVectorsInTheObjectOrder) {
    kzInitMatrixStack();
    // A slope whose unit normal is n; its tilt angles as the land code derives them.
    const double nx = 0.3, ny = 0.9, nz = -0.2;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    const KZS_VECTOR n = {static_cast<f32>(nx / len), static_cast<f32>(ny / len), static_cast<f32>(nz / len)};
    const double k = 65536.0 / (2.0 * 3.14159265358979323846);
    const s32 ax = static_cast<s32>(std::asin(n.z) * k);
    const s32 az = static_cast<s32>(std::atan2(n.x, n.y) * -k);
    const s32 yaws[] = {0, 0x3000, 0x9000};
    for (s32 ay : yaws) {
        TaskData1 d{};
        d.ang[0] = ax, d.ang[1] = ay, d.ang[2] = az;
        // The up vector stands along the slope normal whatever the yaw.
        KZS_VECTOR up = {0, 1, 0};
        VectorRotateByObject(&up, &d);
        ExpectVec(up, n, 2e-3f);
        // The facing vector turns by the yaw first, then by the tilt.
        const KZS_VECTOR vectors[] = {{1, 0, 0}, {0, 0, 1}, {2, -3, 5}};
        for (const KZS_VECTOR& v : vectors) {
            KZS_VECTOR got = v;
            VectorRotateByObject(&got, &d);
            SCOPED_TRACE(ay);
            ExpectVec(got, RotateZxyByHand(v, ax, ay, az), 1e-2f);
        }
    }
}

} // namespace
