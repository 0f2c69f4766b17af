// The up-down probes, the ground height and the floor and water-surface probe over a small
// synthetic land: flat ground, a roof, a water surface, a slope and moving platforms.
#include <gtest/gtest.h>

#include <vector>

#include "src/land.h"
#include "src/stage_loop.h"
#include "tests/support/land_builder.h"

namespace {

class LandProbe : public LandTestBase {
  protected:
    void TearDown() override {
        StageNumber = 0;
        LandTestBase::TearDown();
    }
    // Probes at p after gathering around it.
    LandFloorRecord Probe(KZS_VECTOR p, LandFloorRecord r = {}) {
        LandObjGather(p.x, p.y, p.z, 200.0f);
        LandFloorProbe(&p, &r);
        return r;
    }
};

TEST_F(LandProbe, EmptyNearListGivesTheEmptyRecord) {
    LandManagerCreate(nullptr);
    LandFloorRecord r{};
    r.upperFlags = 0x2000;
    r.floorFlags = 1;
    r.floorAngleX = 77;
    r = Probe({0, 0, 0}, r);
    EXPECT_EQ(r.upperHeight, 1000000.0f);
    EXPECT_EQ(r.floorHeight, -1000000.0f);
    EXPECT_EQ(r.upperFlags, 0u);
    EXPECT_EQ(r.floorFlags, 0u);
    EXPECT_EQ(r.prevUpperFlags, 0x2000u);
    EXPECT_EQ(r.prevFloorFlags, 1u);
    EXPECT_EQ(r.floorAngleX, 77); // angles kept until a floor is found
    EXPECT_EQ(LandGetGroundHeight(0, 0, 0, nullptr), -1000000.0f);
}

TEST_F(LandProbe, FloorRoofAndWaterSurface) {
    TestColliModel groundM, roofM, waterM;
    KZS_OBJECT ground = MakeObject(FlatGround(groundM, 100.0f), {0, 0, 0});
    KZS_OBJECT water = MakeObject(FlatGround(waterM, 100.0f), {0, 20, 0});
    KZS_OBJECT roof = MakeObject(FlatGround(roofM, 100.0f), {0, 15, 0});
    std::vector<LandEntry> entries = {
        MakeEntry(&ground, {0, 0, 0}, 142.0f, 1),
        MakeEntry(&water, {0, 20, 0}, 142.0f, 0x2002),
        MakeEntry(&roof, {0, 15, 0}, 142.0f, 1),
    };
    LandTable t = MakeTable(entries, 0);
    Use(&t);
    PlayerAt({0, 10, 0});
    LandPolyCacheUpdate();

    LandFloorRecord r = Probe({10, 10, 10});
    EXPECT_FLOAT_EQ(r.floorHeight, 0.0f);
    EXPECT_EQ(r.floorFlags, 1u);
    EXPECT_EQ(r.floorAngleX, 0);
    EXPECT_EQ(r.floorAngleZ, 0);
    // The water surface came first: the lower roof does not replace it...
    EXPECT_FLOAT_EQ(r.upperHeight, 20.0f);
    EXPECT_EQ(r.upperFlags, 0x2002u);
    // ...except on stage 34.
    StageNumber = 34;
    r = Probe({10, 10, 10}, r);
    EXPECT_FLOAT_EQ(r.upperHeight, 15.0f);
    EXPECT_EQ(r.upperFlags, 1u);
    EXPECT_EQ(r.prevUpperFlags, 0x2002u);
    StageNumber = 0;

    // Above the roof: the roof is the floor; the probe point is one unit up, so a floor within
    // one unit above the point still counts.
    r = Probe({10, 15.5f, 10});
    EXPECT_FLOAT_EQ(r.floorHeight, 15.0f);
    r = Probe({10, 14.5f, 10});
    EXPECT_FLOAT_EQ(r.floorHeight, 15.0f);
    // Exactly one unit below the roof the probe point lies on it: still the floor, not a ceiling.
    r = Probe({10, 14.0f, 10});
    EXPECT_EQ(r.floorHeight, 15.0f);
    EXPECT_EQ(r.floorFlags, 1u);
    EXPECT_FLOAT_EQ(r.upperHeight, 20.0f); // the water above

    // The ground height ignores water and takes the highest floor at or below the point.
    KZS_ANGLE rot[3] = {5, 5, 5};
    EXPECT_FLOAT_EQ(LandGetGroundHeight(10, 30, 10, rot), 15.0f);
    EXPECT_FLOAT_EQ(LandGetGroundHeight(10, 10, 10, rot), 0.0f);
    EXPECT_EQ(rot[0], 0);
    EXPECT_EQ(rot[1], 5);
    // A point exactly on the plane sees it as a ceiling: no floor from it.
    std::vector<LandEntry> only = {MakeEntry(&ground, {0, 0, 0}, 142.0f, 1)};
    LandTable t2 = MakeTable(only, 0);
    Use(&t2);
    LandPolyCacheUpdate();
    EXPECT_EQ(LandGetGroundHeight(10, 0, 10, rot), -1000000.0f);
    EXPECT_FLOAT_EQ(LandGetGroundHeight(10, 0.01f, 10, rot), 0.0f);
}

TEST_F(LandProbe, SlopeAnglesAndTheReachOfTheUpDownProbe) {
    // A slope rising along +x by 1 in 1 over 600 units: its first corner lies 300 units from
    // the middle, beyond the cached probe's reach.
    TestColliModel m;
    m.Quad({-300, -300, -300}, {-300, -300, 300}, {300, 300, -300}, {300, 300, 300});
    m.Finish({0, 0, 0}, 600.0f);
    KZS_OBJECT slope = MakeObject(&m.model, {0, 0, 0});
    std::vector<LandEntry> entries = {MakeEntry(&slope, {0, 0, 0}, 600.0f, 1)};
    LandTable t = MakeTable(entries, 0);
    Use(&t);
    PlayerAt({0, 0, 0});
    LandPolyCacheUpdate();
    LandUpDownQuery q{};
    q.pos = {0, 50, 0};
    EXPECT_EQ(LandRayUpDown(&slope, &q), 0);
    EXPECT_EQ(LandRayUpDownModel(&q, &slope), 1);
    EXPECT_EQ(q.floor.hit, 1u);
    EXPECT_NEAR(q.floor.height, 0.0f, 1e-3f);
    EXPECT_NEAR(q.floor.angleZ, 0x2000, 1); // atan2(-0.707, 0.707) x -65536 / 2 pi
    EXPECT_EQ(q.floor.angleX, 0);
    EXPECT_NEAR(q.floor.normal.x, -0.7071f, 1e-4f);
    // Nearer the first corner the cache finds it.
    q.pos = {-200, -150, -200};
    EXPECT_EQ(LandRayUpDown(&slope, &q), 1);
    EXPECT_NEAR(q.floor.height, -200.0f, 1e-2f);
    EXPECT_EQ(q.floor.flags, 1u);
}

TEST_F(LandProbe, MovingPlatformsByReachOwnerAndLift) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    KZS_OBJECT platform = MakeObject(FlatGround(m, 100.0f), {59, 4, 0});
    m.model.radius = 10.0f;
    platform.scale[1] = 3.0f;
    Task* owner = TaskSpawn(TASK_DATA1 | TASK_WORK56, 3, nullptr, "platform");
    ASSERT_NE(owner, nullptr);
    DynColliAdd(1, &platform, owner);
    PlayerAt({0, 10, 0});
    LandPolyCacheUpdate();
    ASSERT_NE(LandCacheSlotOf(&platform), nullptr);
    // Reach 10 x 3 + 30 = 60 from the object's position, in x and z.
    EXPECT_FLOAT_EQ(Probe({0, 10, 0}).floorHeight, 4.0f);
    EXPECT_EQ(Probe({-2, 10, 0}).floorFlags, 0u);
    // This step's lift of the platform moves what it reports.
    reinterpret_cast<MovingLandDelta*>(owner->work56)->pos[1] = 0.5f;
    EXPECT_FLOAT_EQ(Probe({0, 10, 0}).floorHeight, 4.5f);
    // An owner whose status lost bit 0x100 is ignored.
    owner->data1->status &= ~0x100;
    EXPECT_EQ(Probe({0, 10, 0}).floorHeight, -1000000.0f);
}

} // namespace
