// The hero carried along a path in the real stage frame loop: a pool whose bed lies 20 under its
// water surface, with a rail controller's path along the bed. A hero on a water floor near the path
// is handed the path (request 35) and rides it (action 52, motion 202): the heading turns onto the
// path, the path distance follows the nearest point, the stick pushes across the path, and a
// player out of control falls by gravity alone; out of the water it runs on. A miss while riding
// (action 57) keeps the ride's motion and rides on; off the ride it plays the knocked-out motion.
// The water surface is no floor: a hero falls through it and takes the water physics under it;
// the controller's push moves a rider on the water's surface word toward and along the path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_request.h"
#include "src/task.h"
#include "tests/support/land_builder.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"

namespace {

constexpr f32 kBed = -20.0f;   // the pool's bed under its surface at 0
constexpr f32 kPoolX = 200.0f; // the pool: x within 100..300 (away from the start), z within -100..100
constexpr f32 kPoolEnd = 100.0f;
constexpr f32 kPathLen = 180.0f; // the path: along +z over the bed at x 200 from z -90

PathPoint1 g_chute[2] = {{0, 0, kPathLen, {kPoolX, kBed, -90.0f}}, {0, 0, 0.0f, {kPoolX, kBed, 90.0f}}};
PathData g_chutePath = {1, 2, kPathLen, g_chute, PathCtrlExecRail};
PathData* g_paths[2] = {&g_chutePath, nullptr};

s32 YawZero(s32) {
    return 0;
}

class TarvoRide : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("TARVOMTN.PRS", PlayerMotionFileForTable(TarvoMotionTable, TARVO_MOTION_COUNT));
        StageFixturePaths(g_paths);
        // In cells of 50 (the floor probe reaches only polygons whose corners lie near): the dry
        // floor at 0 round the pool, the pool's bed 20 down and its water surface at 0.
        auto cells = [](TestColliModel& m, f32 from, f32 to, f32 y, bool pool) {
            for (f32 x = from; x < to; x += 50.0f)
                for (f32 z = from; z < to; z += 50.0f) {
                    const bool inPool =
                        x >= kPoolX - kPoolEnd && x < kPoolX + kPoolEnd && z >= -kPoolEnd && z < kPoolEnd;
                    if (inPool == pool)
                        m.Quad({x, y, z}, {x, y, z + 50}, {x + 50, y, z}, {x + 50, y, z + 50});
                }
        };
        cells(floorM, -300.0f, 400.0f, 0.0f, false);
        floorO = MakeObject(floorM.Finish({50, 0, 50}, 500.0f), {0, 0, 0});
        cells(bedM, -300.0f, 400.0f, kBed, true);
        bedO = MakeObject(bedM.Finish({kPoolX, kBed, 0}, 150.0f), {0, 0, 0});
        cells(waterM, -300.0f, 400.0f, 0.0f, true);
        waterO = MakeObject(waterM.Finish({kPoolX, 0, 0}, 150.0f), {0, 0, 0});
        entries = {MakeEntry(&floorO, {50, 0, 50}, 500.0f, 1), MakeEntry(&bedO, {kPoolX, kBed, 0}, 150.0f, 1),
                   MakeEntry(&waterO, {kPoolX, 0, 0}, 150.0f, 0x2)};
        table = MakeTable(entries, 0);
        StageFixtureLand(&table);
    }
    void SetUp() override {
        StageSessionTest::SetUp();
        savedYaw = PadCameraYaw;
        PadCameraYaw = YawZero;
    }
    void TearDown() override {
        PadCameraYaw = savedYaw;
        StageSessionTest::TearDown();
    }
    void Play() {
        ASSERT_TRUE(StartAndPlay(12, 0));
        d = PlayerData1Tbl[0];
        tw = TarvoWorkOf(0);
        ASSERT_NE(tw, nullptr);
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    }
    void Stick(int x, int y) {
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, x);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, y);
    }
    // Until the rail controller hands the hero its path: the land step keeps no water floor under
    // a standing player (water surfaces are passed through), so the hero's surface word gets the
    // water bit the controller asks for after each frame's collision step.
    bool Board() {
        return Until(30, [&] {
                   tw->head.surfaceFlags |= 0x2;
                   return d->action == 52;
               }) >= 0;
    }
    // The hero standing on the pool's bed at (x, z), facing -x.
    void StandAt(f32 x, f32 z) {
        d->pos = {x, kBed, z};
        d->ang[1] = 0x8000;
        PlayerMove(PlayerTaskTbl[0]->work64)->target[1] = 0x8000;
        tw->head.spd = {0.0f, 0.0f, 0.0f};
        Frame();
    }
    KZS_ANGLE Target() const { return PlayerMove(PlayerTaskTbl[0]->work64)->target[1] & 0xFFFF; }

    TestColliModel floorM, bedM, waterM;
    KZS_OBJECT floorO{}, bedO{}, waterO{};
    std::vector<LandEntry> entries;
    LandTable table{};
    s32 (*savedYaw)(s32) = nullptr;
    TaskData1* d = nullptr;
    TarvoWork* tw = nullptr;
};

TEST_F(TarvoRide, RidesAlongThePathSteeredAcrossItAndRunsOnOutOfTheWater) {
    Play();
    StandAt(kPoolX + 20.0f, -50.0f);
    ASSERT_TRUE(Board());
    EXPECT_EQ(tw->head.motion.request, 202);
    EXPECT_EQ(d->status & (PLST_PATH | 0x500), PLST_PATH);
    EXPECT_EQ(tw->head.path, &g_chutePath);
    // Riding: the heading turns (limited a frame) from -x toward the path's own, +z (0x4000), and
    // the path distance is that of the nearest point (90 + z, the path starting at z -90).
    const s32 first = d->ang[1] & 0xFFFF;
    EXPECT_LT(first, 0x8000);
    EXPECT_GT(first, 0x4000 + 8);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        const f32 z = d->pos.z;
        Frame();
        ASSERT_EQ(d->action, 52);
        EXPECT_NEAR(tw->head.pathDist, 90.0f + z, 0.01f);
        EXPECT_NEAR(Target(), 0x4000, 8);
    }
    EXPECT_NEAR(d->ang[1] & 0xFFFF, 0x4000, 8);
    // The stick pushes across the path by its magnitude: right +1, left -1, none 0.
    struct Side {
        int x;
        f32 accel;
    };
    for (const Side c : {Side{32767, 1.0f}, Side{-32767, -1.0f}, Side{0, 0.0f}}) {
        SCOPED_TRACE(c.x);
        Stick(c.x, 0);
        Frame();
        ASSERT_EQ(d->action, 52);
        EXPECT_NEAR(tw->head.stickAccel, c.accel, 0.01f);
    }
    // Out of control the path no longer steers: the path distance is left as it was.
    tw->head.noCtrl = 30;
    const f32 kept = tw->head.pathDist;
    tw->head.pathDist = -5.0f;
    Frame();
    EXPECT_EQ(d->action, 52);
    EXPECT_EQ(tw->head.pathDist, -5.0f);
    tw->head.pathDist = kept;
    tw->head.noCtrl = 0;
    // Out of the water, on the dry floor and moving: the ride ends in a run.
    d->pos = {0.0f, 0.0f, 150.0f}; // the dry floor
    tw->head.spd = {3.0f, 0.0f, 0.0f};
    ASSERT_GE(Until(5, [&] { return d->action != 52; }), 0);
    EXPECT_EQ(d->action, PLACT_RUN);
    EXPECT_EQ(d->status & PLST_PATH, 0);
}

TEST_F(TarvoRide, AMissWhileRidingKeepsTheRideMotion) {
    Play();
    StandAt(kPoolX + 20.0f, -50.0f);
    ASSERT_TRUE(Board());
    Frame();
    PlayerRequest(0, PLREQ_MISSED, 0);
    Frame();
    ASSERT_EQ(d->action, PLACT_KNOCKED_OUT);
    EXPECT_EQ(tw->head.motion.cur, 202);
    // In the ride's motion it still follows the path.
    const f32 z = d->pos.z;
    Frame();
    EXPECT_NEAR(tw->head.pathDist, 90.0f + z, 0.01f);
    EXPECT_NEAR(Target(), 0x4000, 8);
    // Any other motion on the ground: the knocked-out motion.
    tw->head.motion.cur = tw->head.motion.request = 0;
    Frame();
    EXPECT_EQ(tw->head.motion.request, PLMOTION_KNOCKED_OUT);
}

// The pool's water surface is no floor: a hero dropped over it falls through onto the bed, and
// with its head under the surface the land probe's water sets the water physics (gravity x 0.45,
// vertical drag x 1.5, run acceleration x 0.65 of the rows); its surface word stays without the
// water bits. Out on the dry floor the rows come back.
TEST_F(TarvoRide, FallsThroughTheWaterSurfaceAndTakesTheWaterPhysicsUnderIt) {
    Play();
    const PlayerPhysics& row = PlayerPhysicsTable[0];
    EXPECT_FLOAT_EQ(tw->head.phys.gravity, row.gravity);
    d->pos = {kPoolX, 10.0f, 0.0f};
    d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
    tw->head.spd = {0.0f, 0.0f, 0.0f};
    PlayerMove(PlayerTaskTbl[0]->work64)->velocity = {0.0f, 0.0f, 0.0f};
    Stick(0, -32767);
    f32 lowest = d->pos.y;
    const int landed = Until(240, [&] {
        lowest = std::min(lowest, d->pos.y);
        return (d->status & PLST_GROUND) && d->pos.y < -10.0f;
    });
    ASSERT_GE(landed, 0);
    EXPECT_NEAR(d->pos.y, kBed, 0.5f);
    EXPECT_GE(lowest, kBed - 0.5f);
    Stick(0, 0);
    Frame();
    ASSERT_LT(d->pos.y + tw->head.phys.height, 0.0f);
    EXPECT_NE(tw->head.probe.upperFlags & 0x2, 0u);
    EXPECT_FLOAT_EQ(tw->head.probe.upperHeight, 0.0f);
    EXPECT_EQ(tw->head.surfaceFlags & 0x2002, 0u);
    EXPECT_FLOAT_EQ(tw->head.phys.gravity, row.gravity * 0.45f);
    EXPECT_FLOAT_EQ(tw->head.phys.dragY, row.dragY * 1.5f);
    EXPECT_FLOAT_EQ(tw->head.phys.runAccel, row.runAccel * 0.65f);
    d->pos = {0.0f, 0.0f, 150.0f}; // the dry floor
    Frame();
    Frame();
    EXPECT_EQ(tw->head.probe.upperFlags & 0x2002, 0u);
    EXPECT_FLOAT_EQ(tw->head.phys.gravity, row.gravity);
    EXPECT_FLOAT_EQ(tw->head.phys.dragY, row.dragY);
    EXPECT_FLOAT_EQ(tw->head.phys.runAccel, row.runAccel);
}

// A rider on the water's surface word is pushed by the rail controller: toward the path's nearest
// point and along the path, f = 3 x min(4, 1 / sqrt(|speed| / 2 + 0.01)) each, as a world move on
// top of its own velocity in that frame's collision step.
TEST_F(TarvoRide, TheRailPushMovesTheRiderTowardAndAlongThePath) {
    Play();
    StandAt(kPoolX + 20.0f, -50.0f);
    ASSERT_TRUE(Board());
    tw->head.noCtrl = 30; // gravity alone: no path steering, no stick
    Frame();
    ASSERT_EQ(d->action, 52);
    struct Frame_ {
        bool water;
    } frames[] = {{true}, {false}};
    for (const Frame_ c : frames) {
        SCOPED_TRACE(c.water);
        d->pos = {kPoolX + 20.0f, kBed, -50.0f};
        if (c.water) tw->head.surfaceFlags |= 0x2;
        const KZS_VECTOR spd = tw->head.spd;
        const f32 speed = std::sqrt(spd.x * spd.x + spd.y * spd.y + spd.z * spd.z);
        const f32 f = c.water ? 3.0f * std::min(4.0f, 1.0f / std::sqrt(speed / 2.0f + 0.01f)) : 0.0f;
        const KZS_VECTOR before = d->pos;
        Frame();
        ASSERT_EQ(d->action, 52);
        const KZS_VECTOR own = PlayerMove(PlayerTaskTbl[0]->work64)->velocity;
        // The path lies 20 toward -x (farther than 1): v = (-1, 0, 0); its direction is +z. The
        // sweep over the bed keeps all but a few hundredths of the move.
        const f32 tol = 0.05f + 0.05f * f;
        EXPECT_NEAR(d->pos.x - before.x - own.x, -f, tol);
        EXPECT_NEAR(d->pos.z - before.z - own.z, f, tol);
    }
}

} // namespace
