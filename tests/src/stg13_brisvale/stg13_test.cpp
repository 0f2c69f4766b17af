// Stage 13, the city run: the road walk and the tumble of a knocked-away car on their own, then
// the stage through the program's own path (direct start, game-mode machine, stage frame loop):
// its traffic manager and parked car, the start voice, the fall below the city and the free.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/system.h"
#include "src/adx.h"
#include "src/Camera/camera.h"
#include "src/player_start.h"
#include "src/sound.h"
#include "src/c_colli.h"
#include "src/path.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_miss.h"
#include "src/player_hooks.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/score.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/stg13_brisvale/ef_wreck.h"
#include "src/stg13_brisvale/o_car.h"
#include "src/stg13_brisvale/o_carcrash.h"
#include "src/stg13_brisvale/o_roadobj.h"
#include "src/stg13_brisvale/o_adxchg.h"
#include "src/stg10_juvaro/o_board.h"
#include "src/stg13_brisvale/o_board13.h"
#include "src/stg13_brisvale/o_boardcol.h"
#include "src/stg13_brisvale/o_hammer.h"
#include "src/player_colli.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/stg13_brisvale/o_noinput.h"
#include "src/stg13_brisvale/o_poster.h"
#include "src/stg13_brisvale/o_ramp.h"
#include "src/stg13_brisvale/o_tree.h"
#include "src/stg13_brisvale/o_scenery.h"
#include "src/stg13_brisvale/o_se.h"
#include "src/stg13_brisvale/o_truck.h"
#include "src/stg13_brisvale/road_path.h"
#include "src/stg13_brisvale/stg13.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/set_retire.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/swing_bar.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/list_draws.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

// ---- Road walk ---------------------------------------------------------------------------------

// Four points along +z, 100 apart, then a zero-length segment at the end.
KZS_VECTOR g_points[5] = {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}, {0, 0, 300}};
RoadPath g_road = {0, 5, 300.0f, g_points};

struct WalkCase {
    s32 segment;
    f32 fraction;
    f32 distance;
    s32 result;
    s32 endSegment;
    f32 endFraction;
    f32 z; // of the point written
};

TEST(Stage13Road, WalksForwardAndBackwardAndBeyondTheEnds) {
    const WalkCase cases[] = {
        {1, 0.25f, 0.0f, 0, 1, 0.25f, 125.0f},   // zero distance: the place stays
        {0, 0.5f, 80.0f, 0, 1, 0.3f, 130.0f},    // into the next segment
        {2, 0.5f, -180.0f, 0, 0, 0.7f, 70.0f},   // back over a segment
        {2, 0.5f, 250.0f, 1, 5, 1.0f, 500.0f},   // over the end (and its zero-length segment): 100 per index
        {0, 0.5f, -150.0f, 1, -1, 0.0f, -100.0f}, // before the start
    };
    for (const WalkCase& c : cases) {
        s32 seg = c.segment;
        f32 frac = c.fraction;
        KZS_VECTOR out = {-1, -1, -1};
        EXPECT_EQ(RoadPathPointAhead(&g_road, &seg, &frac, c.distance, &out), c.result) << c.distance;
        EXPECT_EQ(seg, c.endSegment) << c.distance;
        EXPECT_NEAR(frac, c.endFraction, 1e-4f) << c.distance;
        EXPECT_NEAR(out.z, c.z, 1e-3f) << c.distance;
    }
}

TEST(Stage13Road, RefusedFormAndZeroLengthSegment) {
    RoadPath other = g_road;
    other.form = 1;
    s32 seg = 1;
    f32 frac = 0.5f;
    KZS_VECTOR out = {7, 7, 7};
    EXPECT_EQ(RoadPathPointAhead(&other, &seg, &frac, 50.0f, &out), 0);
    EXPECT_EQ(seg, 1);
    EXPECT_EQ(frac, 0.5f);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.z, 7.0f);

    // Standing on the zero-length segment with no distance to go: point 3, no division by 0.
    seg = 3;
    frac = 0.0f;
    EXPECT_EQ(RoadPathPointAhead(&g_road, &seg, &frac, 0.0f, &out), 0);
    EXPECT_EQ(seg, 3);
    EXPECT_FALSE(std::isnan(frac));
    EXPECT_EQ(out.z, 300.0f);

    // A road of one repeated point never ends a walk off its end in a loop.
    KZS_VECTOR same[3] = {{5, 0, 5}, {5, 0, 5}, {5, 0, 5}};
    RoadPath dot = {0, 3, 0.0f, same};
    seg = 0;
    frac = 0.0f;
    EXPECT_EQ(RoadPathPointAhead(&dot, &seg, &frac, 1000.0f, &out), 1);
    EXPECT_EQ(out.x, 5.0f);

    EXPECT_FLOAT_EQ(RoadPathLength(&g_road), 300.0f);
    RoadPathCentre(&g_road, &out);
    EXPECT_FLOAT_EQ(out.z, 150.0f);
}

// A car's pose from its front and rear points on a sloping straight road: the place moves on by
// the distance, the body sits half-way between the two points, pitched and headed along the road
// (x := atan2(-y, horizontal), y := atan2(x, z), both x 10430.38 and truncated).
TEST(Stage13Road, CarPoseSitsBetweenItsFrontAndRearPoints) {
    // Each segment is 5 x (60, -25, 80): a length of 5 x 103.078.
    KZS_VECTOR pts[4] = {{0, 0, 0}, {300, -125, 400}, {600, -250, 800}, {900, -375, 1200}};
    const RoadPath slope = {0, 4, 0.0f, pts};
    const f32 unit = std::sqrt(60.0f * 60.0f + 25.0f * 25.0f + 80.0f * 80.0f);
    const KZS_VECTOR u = {60.0f / unit, -25.0f / unit, 80.0f / unit};
    CarKind kind{};
    kind.frontDistance = 30.0f;
    kind.rearDistance = -50.0f;
    s32 seg = 0;
    f32 frac = 0.0f;
    KZS_VECTOR pos;
    KZS_ANGLE ang[3] = {7, 7, 7};
    EXPECT_EQ(CarRoadPose(&frac, &slope, &seg, &kind, 700.0f, &pos, ang), 0);
    const f32 along = 700.0f + (30.0f - 50.0f) * 0.5f; // half-way between front and rear
    EXPECT_EQ(seg, 1);
    EXPECT_NEAR(frac, (700.0f - 5.0f * unit) / (5.0f * unit), 1e-4f);
    EXPECT_NEAR(pos.x, u.x * along, 1e-2f);
    EXPECT_NEAR(pos.y, u.y * along, 1e-2f);
    EXPECT_NEAR(pos.z, u.z * along, 1e-2f);
    EXPECT_NEAR(ang[0], (s32)(std::atan2(25.0f, 100.0f) * 10430.38f), 1);
    EXPECT_NEAR(ang[1], (s32)(std::atan2(60.0f, 80.0f) * 10430.38f), 1);
    EXPECT_EQ(ang[2], 0);
    // Off the end the walk says so; the place keeps going on the extended line.
    EXPECT_EQ(CarRoadPose(&frac, &slope, &seg, &kind, 1000.0f, &pos, ang), 1);
}

// The wobble sum reads only the phase's low 16 bits and turns frequency x phase as one 32-bit
// angle: sum of kzSin(f x p) x amplitude over the three terms.
TEST(Stage13Road, WobbleSumUsesTheLowSixteenBitsOfThePhase) {
    const WobbleTerm table[3] = {{24, 0.2f}, {-14, 0.3f}, {3, 0.5f}};
    struct Case {
        s32 phase;
        s32 low;
    } cases[] = {{0, 0}, {0x2345, 0x2345}, {0x12345, 0x2345}, {-1, 0xFFFF}, {0x7FFF0010, 0x0010}};
    for (const Case& c : cases) {
        const f32 expected = kzSin((KZS_ANGLE)(24 * c.low)) * 0.2f + kzSin((KZS_ANGLE)(-14 * c.low)) * 0.3f +
                             kzSin((KZS_ANGLE)(3 * c.low)) * 0.5f;
        EXPECT_FLOAT_EQ(WobbleSum(c.phase, table), expected) << c.phase;
    }
    EXPECT_EQ(WobbleSum(0x4000, nullptr), 0.0f);
}

TEST(Stage13Road, KindAndRoadParametersTakeNonNegativeRemainders) {
    EXPECT_EQ(CarKindIndex(2.0f), 2);
    EXPECT_EQ(CarKindIndex(31.95f), 2); // 32.05 rounded down
    EXPECT_EQ(CarKindIndex(-1.0f), 29);
    EXPECT_EQ(CarRoadIndex(0.0f), 5);
    EXPECT_EQ(CarRoadIndex(7.0f), 12);
    EXPECT_EQ(CarRoadIndex(-6.0f), 12); // -6 mod 13 = 7
    EXPECT_EQ(CarRoadIndex(8.0f), -1);  // beyond the table: no road
    EXPECT_EQ(CarRoadFor(8.0f), nullptr);
    // Without a stage the roads hold no points (they come from the data module): no road either,
    // said once per road however often the cars ask.
    CarRoadsFree();
    CarRoadsLoad(); // no data module here: every road stays without points
    plat::DebugCaptureStart();
    EXPECT_EQ(CarRoadFor(0.0f), nullptr);
    EXPECT_EQ(CarRoadFor(13.0f), nullptr);
    EXPECT_EQ(CarRoadFor(1.0f), nullptr);
    // A parameter past the table, asked for again by a manager placed on every frame: said once.
    for (s32 i = 0; i < 5; i++)
        EXPECT_EQ(CarRoadFor(8.0f), nullptr);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "car: road 5 has no points"), 1u);
    EXPECT_EQ(Occurrences(log, "car: road 6 has no points"), 1u);
    EXPECT_EQ(Occurrences(log, "selects road 13 beyond"), 1u);
}

// The truck on a straight road along +z, its place at z 500: the cab's axles at 1.2 x -24.75 and
// 1.2 x -143.1 behind the place, the trailer's at 1.2 x -154 - 90; the cab 10 to the side.
TEST(Stage13Road, TruckStandsBehindItsPlaceAndBuildsItsBodyFrame) {
    KZS_VECTOR points[11];
    for (int k = 0; k < 11; k++)
        points[k] = {0.0f, 0.0f, 100.0f * k};
    const RoadPath road = {0, 11, 1000.0f, points};
    s32 seg = 5;
    f32 frac = 0.0f;
    KZS_VECTOR pos, side;
    KZS_ANGLE cab[3], trailer[3];
    EXPECT_EQ(RoadVehicleStep(&frac, &road, &seg, 10.0f, 0.0f, 0.0f, &pos, cab, trailer, &side), 0);
    EXPECT_NEAR(pos.x, 10.0f, 1e-3f);
    EXPECT_NEAR(pos.z, 399.29f, 1e-2f);
    EXPECT_EQ(cab[0], 0);
    EXPECT_EQ(cab[1], 0);
    EXPECT_NEAR(side.x, 142.02f, 1e-2f); // the cab axis turned a quarter, not normalised
    EXPECT_EQ(trailer[1], 1008);          // trunc(atan2(10, 103.08) x 10430.38)

    Task task{};
    TaskData1 d{};
    TruckWork w{};
    task.data1 = &d;
    task.work64 = reinterpret_cast<TaskWork64*>(&w);
    w.path = &road;
    w.segment = 5;
    w.lateralFront = 10.0f;
    RoadPathCentre(&road, &w.pathCentre);
    w.pathOffset = w.pathCentre;
    TruckPlaceOnPath(&task);
    EXPECT_NEAR(d.pos.z, 399.29f, 1e-2f);
    EXPECT_EQ(d.byte3, 10);
    EXPECT_EQ(w.prevPos.z, d.pos.z);
    TruckMatrixUpdate(&task);
    const KZS_VECTOR ahead = {0.0f, 0.0f, 100.0f};
    KZS_VECTOR world, back;
    kzCalcPoint(&w.body, &world, &ahead, 0);
    EXPECT_NEAR(world.x, d.pos.x, 1e-3f);
    EXPECT_NEAR(world.z, d.pos.z, 1e-3f);
    kzCalcPoint(&w.bodyInverse, &back, &d.pos, 0);
    EXPECT_NEAR(back.z, 100.0f, 1e-3f);
}

TEST(Stage13Road, AngleStepsAreLimited) {
    // x: difference / 3 up to 1456; y: / 5 up to 546; z: / 8 up to 364 (16-bit differences).
    const KZS_ANGLE from[3] = {0, 0, 0};
    KZS_ANGLE to[3] = {3000, -1000, 0x10000 - 80};
    CarAngleStepGround(from, to);
    EXPECT_EQ(to[0], 1000);
    EXPECT_EQ(to[1], -200);
    EXPECT_EQ(to[2], -10); // the long way round is the short way back
    KZS_ANGLE far[3] = {20000, 20000, 20000};
    CarAngleStepGround(from, far);
    EXPECT_EQ(far[0], 1456);
    EXPECT_EQ(far[1], 546);
    EXPECT_EQ(far[2], 364);
    KZS_ANGLE air[3] = {20000, -20000, 20000};
    CarAngleStepAir(from, air);
    EXPECT_EQ(air[0], 109);
    EXPECT_EQ(air[1], -91);
    EXPECT_EQ(air[2], 36);
}

// The walls of a flying body: a side whose normal along its axis is above 0.9 toward the body,
// passed by the position, stops it and sends it back at 0.7 of its speed.
TEST(Stage13Crash, WallsStopOnlyFacingUnmarkedSides) {
    struct WallCase {
        f32 normal;
        u32 flags;
        f32 x;
        f32 endX, endVx;
    };
    const WallCase cases[] = {
        {0.95f, 0, 8.0f, 10.0f, 1.4f},    // -x side at 10 facing +x, passed: stopped
        {0.85f, 0, 8.0f, 8.0f, -2.0f},    // too tilted
        {0.95f, 0x1000, 8.0f, 8.0f, -2.0f}, // marked to be ignored
        {0.95f, 0, 12.0f, 12.0f, -2.0f},  // not passed
    };
    for (const WallCase& c : cases) {
        LandAxesQuery probe{};
        probe.xBelow.hit = 1;
        probe.xBelow.flags = c.flags;
        probe.xBelow.height = 10.0f;
        probe.xBelow.normal = {c.normal, 0.0f, std::sqrt(1.0f - c.normal * c.normal)};
        KZS_VECTOR pos = {c.x, 0.0f, 0.0f}, vel = {-2.0f, 0.0f, 0.0f};
        CrashWallsApply(probe, &pos, &vel);
        EXPECT_FLOAT_EQ(pos.x, c.endX) << c.normal << " " << c.flags << " " << c.x;
        EXPECT_FLOAT_EQ(vel.x, c.endVx) << c.normal << " " << c.flags << " " << c.x;
    }
    // The +z side works the other way round.
    LandAxesQuery probe{};
    probe.zAbove.hit = 1;
    probe.zAbove.height = 50.0f;
    probe.zAbove.normal = {0.0f, 0.0f, -1.0f};
    KZS_VECTOR pos = {0.0f, 0.0f, 53.0f}, vel = {0.0f, 0.0f, 3.0f};
    CrashWallsApply(probe, &pos, &vel);
    EXPECT_FLOAT_EQ(pos.z, 50.0f);
    EXPECT_FLOAT_EQ(vel.z, -2.1f);
}

// ---- Tumble ------------------------------------------------------------------------------------

s32 g_randomValue = 0;
s32 FixedRandom() {
    return g_randomValue;
}

struct SpinRig {
    Task task{};
    CarCrashWork work{};
    SpinRig(f32 up) {
        work.velocity = {0.0f, up, 0.0f};
        task.work64 = reinterpret_cast<TaskWork64*>(&work);
    }
};

TEST(Stage13Crash, SpinSetupSpreadsTheHalfTurnsOverTheFlight) {
    GameRandomHook = FixedRandom;
    // Upward speed 2.0 against gravity 0.1: back at the launch height after 40 frames. A light
    // hit (kind 0) rolls half a turn about z only; a random value at or above one half turns back.
    g_randomValue = 0; // r = 0
    SpinRig light(2.0f);
    CarSpinSetup(&light.task, 0, 0);
    EXPECT_EQ(light.work.spin[0], 0);
    EXPECT_EQ(light.work.spin[1], 0);
    EXPECT_EQ(light.work.spin[2], 0x8000 / 40);
    g_randomValue = 20000; // r = 0.61
    CarSpinSetup(&light.task, 0, 0);
    EXPECT_EQ(light.work.spin[2], -0x8000 / 40);

    // A large car on a strong hit: one half turn about z, no turns about x or y; with r = 0.61
    // the random parts are trunc(0.61 x 15 x 182.0444) = 1666 and trunc(0.61 x 10 x 182.0444) = 1111.
    SpinRig large(2.0f);
    CarSpinSetup(&large.task, 2, CAR_KIND_LARGE);
    EXPECT_EQ(large.work.spin[0], (0 - 1666 - 1024) / 40);
    EXPECT_EQ(large.work.spin[1], (0 - 1111) / 40);
    EXPECT_EQ(large.work.spin[2], (0x8000 - 1666 - 1024) / 40);

    // No upward speed: everything happens in one frame.
    g_randomValue = 0;
    SpinRig flat(-1.0f);
    CarSpinSetup(&flat.task, 0, 0);
    EXPECT_EQ(flat.work.spin[2], 0x8000);
    GameRandomHook = nullptr;
}

// Without the data module's "header_stg13" the stage has no motions of its own: one log line.
TEST(Stage13Motions, MissingTableRegistersNothingAndSaysSoOnce) {
    plat::DebugCaptureStart();
    Stage13MotionsRegister();
    Stage13MotionsRelease();
    const std::string log = plat::DebugCaptureTake();
    size_t n = 0;
    for (size_t at = log.find("header_stg13"); at != std::string::npos; at = log.find("header_stg13", at + 1))
        n++;
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(PlayerMotionTbl[299].motion, nullptr);
}

// ---- The stage through the program ----------------------------------------------------------

class Stage13Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 13;
        // CARMAN (rotation x 6: taxis; three cars on road 5) and a parked "CC" (kind 2 pushes).
        stage.setObjects = {{60, {6, 0, 0}, {0.0f, -20.0f, 300.0f}, {0.0f, 3.0f, 0.0f}},
                            {61, {0, 0, 0}, {30.0f, -20.0f, 40.0f}, {0.0f, 2.0f, 0.0f}}};
    }
};

Task* PlacedTask(u16 type) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type) return SetStatusTask(i);
    return nullptr;
}

s32 ChildCount(const Task* t) {
    s32 n = 0;
    if (t && t->child) {
        const Task* c = t->child;
        do {
            n++;
            c = c->next;
        } while (c != t->child && n < 100);
    }
    return n;
}

TEST_F(Stage13Scenario, TrafficVoiceFallAndFree) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    EXPECT_EQ(PlayerMotionTbl[299].nodeCount, 4); // the stage's own motion is in
    EXPECT_NE(PlayerDamageHook, nullptr);

    // Within 12 frames of play: the manager's three cars and the start voice, once.
    s32 voices = VoiceRequests(1806);
    for (int i = 0; i < 12; i++) {
        Frame();
        voices += VoiceRequests(1806);
    }
    EXPECT_EQ(voices, 1);
    // The clock held on the voice's frame (as a miss there holds it): still once.
    {
        const u8 stopped = ClockStopped;
        ClockSet(0, 0, 10);
        ClockStopped = 1;
        s32 held = 0;
        for (int i = 0; i < 5; i++) {
            Frame();
            held += VoiceRequests(1806);
        }
        EXPECT_EQ(held, 1);
        ClockStopped = stopped;
    }
    Task* manager = PlacedTask(60);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ChildCount(manager), 3);
    Task* parked = PlacedTask(61);
    ASSERT_NE(parked, nullptr);
    ASSERT_EQ(parked->exec, TrafficCarExec);

    // Player 0 put into the parked car's box is pushed out sideways; the car stays.
    for (int i = 0; i < 25; i++) // the car is older than 20 frames from here
        Frame();
    PlayerData1Tbl[0]->pos = {36.0f, -20.0f, 40.0f};
    Until(10, [] { return false; });
    EXPECT_GE(PlayerData1Tbl[0]->pos.x, 30.0f + 15.0f);
    EXPECT_EQ(PlacedTask(61), parked);
    EXPECT_EQ(parked->exec, TrafficCarExec);

    // The fall below the city: exactly at the limit nothing, below it one miss, and no second
    // one while that miss is under way.
    PlayerData1Tbl[0]->pos = {0.0f, -22195.0f, 0.0f};
    ASSERT_NE(FallKillTask, nullptr);
    Stage13Exec(nullptr);
    EXPECT_EQ(ChildCount(FallKillTask), 0);
    PlayerData1Tbl[0]->pos.y = -22196.0f;
    Stage13Exec(nullptr);
    Stage13Exec(nullptr);
    EXPECT_EQ(ChildCount(FallKillTask), 1);

    // Leaving the stage: its motion slot is empty again and its hooks are cleared.
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(PlayerMotionTbl[299].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[299].nodeCount, 0);
    EXPECT_EQ(PlayerDamageHook, nullptr);
}

// A car that no screen drawn in the frame showed is not solid, whatever the players: with two
// players on one screen (a shooting battle's one picture) that one screen is every screen.
TEST_F(Stage13Scenario, ACarNoDrawnScreenShowsIsNotSolid) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Task* parked = PlacedTask(61);
    ASSERT_NE(parked, nullptr);
    ASSERT_EQ(parked->exec, TrafficCarExec);
    ColliInfo* info = parked->data1->colli;
    ASSERT_TRUE(info && info->shapeCount > 0);
    ASSERT_EQ(CameraScreenCount, 1); // as the play start made the camera
    const u8 keptMode = TwoPlayerMode;
    const struct {
        u8 twoPlayer;
        u32 unseenOn; // the screens whose draw did not show the car
        bool solid;
    } kCases[] = {{0, 1u, false}, {0, 0u, true}, {1, 1u, false}, {1, 0u, true}};
    for (const auto& c : kCases) {
        TwoPlayerMode = c.twoPlayer; // set by hand: the play bytes of a two-player play
        CarWorkOf(parked)->hiddenMask = c.unseenOn; // as the frame's display left it
        parked->exec(parked);
        for (s32 k = 0; k < info->shapeCount; k++)
            EXPECT_EQ((info->shapes[k].attr & COLLI_ATTR_DISABLED) == 0, c.solid)
                << (int)c.twoPlayer << " " << c.unseenOn << " shape " << k;
    }
    TwoPlayerMode = keptMode;
}

const LandTable* Land13() {
    return static_cast<const LandTable*>(GetDataExport("objLandTable0013"));
}

TEST_F(Stage13Scenario, InitSetsTheCityUp) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    ASSERT_NE(Land13(), nullptr);
    EXPECT_FLOAT_EQ(Land13()->drawDistance, 3000.0f);
    EXPECT_EQ(KzFogEnable, 1);
    ASSERT_NE(MusicStatePtr, nullptr);
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "c_escap1.adx");
    EXPECT_NE(TaskFindByName("BgExec"), nullptr);
    EXPECT_EQ(TaskFindByName("BgmStart"), nullptr); // one-player play
    // The "header_stg13" row for slot 5000 lies outside the table and is passed over.
    EXPECT_EQ(PlayerMotionTbl[299].nodeCount, 4);
    // The stage's own sounds 0-16 are in its table (an empty table left them silent).
    for (SeId id = 0; id <= 16; id++)
        EXPECT_NE(SeParamLookup(id), nullptr) << id;
}

// Culling a manager keeps the number of its cars still alive; a manager that lost all of them
// comes back with its full number.
TEST_F(Stage13Scenario, ManagerComesBackWithTheCarsLeft) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Frame();
    Task* manager = PlacedTask(60);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(ChildCount(manager), 3);
    // The cars lie 0, 0.263 and 0.526 of the road from its start, each up to 0.3 spacing on; the
    // farthest was made first. The road (1000 along z) is centred on the manager at z 300.
    const f32 spacing = 1000.0f / 3.8f;
    const Task* car = manager->child;
    for (int k = 2; k >= 0; k--, car = car->next) {
        const f32 along = car->data1->pos.z - (300.0f - 500.0f);
        EXPECT_GE(along, spacing * k - 60.0f) << k; // within the cars' own pose and driving
        EXPECT_LE(along, spacing * k + 0.3f * spacing + 60.0f) << k;
    }

    TaskRelease(manager->child);
    TaskRelease(manager->child);
    TaskRelease(manager);
    ASSERT_GE(Until(5, [] { return PlacedTask(60) != nullptr; }), 0);
    manager = PlacedTask(60);
    EXPECT_EQ(ChildCount(manager), 1);

    TaskRelease(manager->child);
    TaskRelease(manager);
    ASSERT_GE(Until(5, [] { return PlacedTask(60) != nullptr; }), 0);
    EXPECT_EQ(ChildCount(PlacedTask(60)), 3);
}

// A car knocked away ends at its own next step, which comes after its manager's: a manager whose
// cull falls in the frame of a knock counts only the cars that stay.
TEST_F(Stage13Scenario, ManagerCulledAsACarIsKnockedLeavesTheKnockedCarOut) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Frame();
    Task* manager = PlacedTask(60);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(ChildCount(manager), 3);
    const KZS_VECTOR home = PlayerData1Tbl[0]->pos;
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 30000.0f};
    Frame();
    ASSERT_EQ(manager->exec, TaskRelease); // culled: released at its next step
    // A car knocked away in that frame's car steps ends as the knock-away ends it (it has no SET
    // status of its own).
    SetObjectRetireOrRelease(manager->child);
    Frame();
    ASSERT_EQ(PlacedTask(60), nullptr);
    PlayerData1Tbl[0]->pos = home;
    ASSERT_GE(Until(5, [] { return PlacedTask(60) != nullptr; }), 0);
    EXPECT_EQ(ChildCount(PlacedTask(60)), 2);
}

TEST_F(Stage13Scenario, TwoPlayerMusicWaitsForTheStartPosesAndTenFrames) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {13, 0, 0, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 4;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_NE(TaskFindByName("BgmStart"), nullptr);
    ASSERT_NE(Land13(), nullptr);
    EXPECT_FLOAT_EQ(Land13()->drawDistance, 2250.0f);
    // While both players pose the count stays at 0.
    ASSERT_EQ(PlayerData1Tbl[0]->action, 54);
    Frame();
    EXPECT_EQ(Stage13BgmCount, 0);
    ASSERT_GE(Until(400, [] { return FrozenPlayer == 0 && PlayerData1Tbl[0]->action != 54; }), 0);
    const bool before = MusicStatePtr && MusicStatePtr->fileName &&
                        std::string(MusicStatePtr->fileName) == "c_escap1.adx";
    EXPECT_FALSE(before);
    ASSERT_GE(Until(40, [] { return Stage13BgmCount == 9; }), 0);
    EXPECT_TRUE(!MusicStatePtr->fileName || std::string(MusicStatePtr->fileName) != "c_escap1.adx");
    Frame(); // the tenth counted frame
    EXPECT_EQ(Stage13BgmCount, 10);
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "c_escap1.adx");
    TwoPlayerMode = 0;
}

class Stage13Props : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        stage.setObjects = {{75, {20, 0, 0}, {50.0f, -20.0f, 0.0f}, {0, 0, 0}},   // ROADOBJ kind 20 -> 3
                            {75, {9, 0, 0}, {-50.0f, -20.0f, 0.0f}, {0, 0, 0}},   // ROADOBJ kind 9
                            {86, {7, 0, 0}, {0.0f, -20.0f, 60.0f}, {0, 0, 0}},    // SIGNBOARD 7
                            {80, {0, 0, 0}, {0.0f, -20.0f, -40.0f}, {0, 0, 0}},   // GREEN_B
                            {83, {0, 0, 0}, {-40.0f, -20.0f, 40.0f}, {0, 0, 0}},  // FENCES
                            {70, {0, 0, 0}, {40.0f, -20.0f, 40.0f}, {0, 0, 0}}};  // LAMP
    }
};

TEST_F(Stage13Props, RoadObjectKindsAndSignboardTexture) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Frame();
    Task* three = PlacedTask(75);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->data1->ang[0], 3);
    ASSERT_NE(three->data1->colli, nullptr); // kinds 2 and 3 have two shapes
    EXPECT_EQ(three->data1->colli->shapeCount, 2);
    EXPECT_EQ(three->disp, RoadObjectDraw);
    Task* nine = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && SetStatusTbl[i].entry->rot[0] == 9) nine = SetStatusTask(i);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->disp, nullptr);
    EXPECT_EQ(nine->data1->colli, nullptr);
    Task* board = PlacedTask(86);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(SignboardTexture(board), 7);
    Until(3, [] { return false; }); // drawn in the frames' display passes
    EXPECT_EQ(SignboardTextureWord() & 0x3FFF, 7);
    // The model props: the fence with its box and upright segment, the lamp drawn only, the
    // bush a solid object of the land; a player walks among them.
    Task* fence = PlacedTask(83);
    ASSERT_NE(fence, nullptr);
    ASSERT_NE(fence->data1->colli, nullptr);
    EXPECT_EQ(fence->data1->colli->shapeCount, 2);
    EXPECT_NE(PlacedTask(70), nullptr);
    ASSERT_NE(PlacedTask(80), nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, -40.0f};
    Until(20, [] { return false; });
    EXPECT_EQ(StageLoopState, 16);
}

// Without their texture lists of the data module the street furniture draws nothing, whatever list
// an earlier display left current: a road object, the signboard, the lamp, a fence and the backdrop
// panel.
class Stage13PropsWithoutLists : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        stage.dataModuleWithout = {"texlist_stg13_roadobj", "texlist_stg13_signs", "texlist_stg13_signboard",
                                   "texlist_stg13_lamp", "texlist_stg13_fences", "texlist_stg13_backpanel"};
        stage.setObjects = {{75, {3, 0, 0}, {50.0f, -20.0f, 0.0f}, {0, 0, 0}},                // ROADOBJ kind 3
                            {86, {7, 0, 0}, {0.0f, -20.0f, 60.0f}, {0, 0, 0}},                // SIGNBOARD
                            {70, {0, 0, 0}, {40.0f, -20.0f, 40.0f}, {0, 0, 0}},               // LAMP
                            {83, {0, 0, 0}, {-40.0f, -20.0f, 40.0f}, {0, 0, 0}},              // FENCES
                            {95, {0, 0, 0}, {100.0f, -20.0f, -100.0f}, {0.0f, 2.0f, 3.0f}}}; // TRBACK
    }
};

TEST_F(Stage13PropsWithoutLists, NothingIsDrawn) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Frame();
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (u16 type : {75, 86, 70, 83, 95}) {
        Task* t = PlacedTask(type);
        ASSERT_NE(t, nullptr) << type;
        if (!t->disp) continue; // a prop without its list has no display at all
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        LateDrawFlush();
        EXPECT_EQ(harness.gpu.draws.size(), before) << type;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << type;
    }
}

class Stage13Knock : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        // A parked "CC" with a speed: a no-push car, knocked away when run into.
        stage.setObjects = {{78, {0, 0, 0}, {0.0f, -20.0f, 60.0f}, {1.0f, 2.0f, 0.0f}}};
    }
};

TEST_F(Stage13Knock, RunningIntoANoPushCarKnocksItAway) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Until(25, [] { return false; }); // older than 20 frames
    Task* car = PlacedTask(78);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->data1->index & CAR_NOPUSH, 0);
    const s32 score = Score;
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 60.0f};
    ASSERT_GE(Until(10, [] { return TaskFindByName("ObjectCarCrashExec") != nullptr; }), 0);
    EXPECT_EQ(Score, score + 20);
    EXPECT_NE(TaskFindByName("FlashManager"), nullptr);
    Task* crash = TaskFindByName("ObjectCarCrashExec");
    EXPECT_EQ(crash->data1->index, 55); // knocked by a player
    // The car's SET entry is spent: it never comes back.
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 0.0f};
    // It flies, lands on its roof, fades and goes.
    ASSERT_GE(Until(700, [&] { return crash->data1->timer != 0; }), 0);
    KZS_MATRIX turn = kzUnitMatrix;
    kzRotateY(&turn, crash->data1->ang[1]);
    kzRotateX(&turn, crash->data1->ang[0]);
    kzRotateZ(&turn, crash->data1->ang[2]);
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    KZS_VECTOR roof;
    kzCalcPoint(&turn, &roof, &up, 1);
    EXPECT_LT(roof.y, -0.5f);
    ASSERT_GE(Until(700, [] { return TaskFindByName("ObjectCarCrashExec") == nullptr; }), 0);
    Until(5, [] { return false; });
    EXPECT_EQ(PlacedTask(78), nullptr);
}

// A car kind 3 ("CC(REV)") drives back from its road's end and forward again from its start; a
// random kind takes a new kind at fraction 0.01 when it runs off the end.
TEST_F(Stage13Scenario, TurnAroundAndRandomKindAtTheRoadsEnd) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Task* parent = TaskSpawn(TASK_DATA1, 2, NullRoutine, "TestManager");
    ASSERT_NE(parent, nullptr);
    auto makeCar = [&](f32 kind, s16 segment) {
        Task* car = TaskSpawnChild(TASK_DATA1, TrafficCarStart, parent);
        car->data1->scale = {50.0f, kind, 0.0f};
        car->data1->index = CAR_MANAGED | CAR_EVEN;
        car->data1->timer = segment;
        const f32 half = 0.5f;
        __builtin_memcpy(&car->userWord, &half, sizeof(half));
        return car;
    };
    Task* rev = makeCar(3.0f, 8);
    Frame();
    ASSERT_EQ(rev->exec, TrafficCarExec);
    ASSERT_GE(Until(20, [&] { return rev->data1->action == 1; }), 0);
    EXPECT_GT(CarWorkOf(rev)->segment, 9); // off the end
    ASSERT_GE(Until(600, [&] { return rev->data1->action == 0; }), 0);
    EXPECT_LT(CarWorkOf(rev)->segment, 1);
    TaskRelease(rev);

    g_randomValue = 2; // random kinds: (2 mod 100) mod 6 = 2
    GameRandomHook = FixedRandom;
    Task* rnd = makeCar(0.0f, 9);
    Frame();
    ASSERT_EQ(rnd->exec, TrafficCarExec);
    EXPECT_EQ(CarKindIndex(rnd->data1->scale.y), 2);
    g_randomValue = 5;
    ASSERT_GE(Until(10, [&] { return CarWorkOf(rnd)->segment == 0; }), 0);
    EXPECT_EQ(rnd->data1->byte3, 1); // the age starts again
    GameRandomHook = nullptr;
    EXPECT_EQ(CarKindIndex(rnd->data1->scale.y), 5);
    EXPECT_EQ(CarWorkOf(rnd)->segment, 0);
    EXPECT_NEAR(CarWorkOf(rnd)->fraction, 0.01f, 1e-6f);
    TaskRelease(parent);
}

// A car whose speed is not a number (a damaged SET record) stands on its road with a speed and a
// place that are numbers.
TEST_F(Stage13Scenario, ACarWithADamagedSpeedStandsWhereItIs) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Task* parent = TaskSpawn(TASK_DATA1, 2, NullRoutine, "TestManager");
    ASSERT_NE(parent, nullptr);
    Task* car = TaskSpawnChild(TASK_DATA1, TrafficCarStart, parent);
    car->data1->scale = {std::numeric_limits<f32>::quiet_NaN(), 1.0f, 0.0f};
    car->data1->index = CAR_MANAGED | CAR_EVEN;
    car->data1->timer = 4;
    const f32 half = 0.5f;
    __builtin_memcpy(&car->userWord, &half, sizeof(half));
    for (int i = 0; i < 30; i++)
        Frame();
    ASSERT_EQ(car->exec, TrafficCarExec);
    EXPECT_TRUE(std::isfinite(CarWorkOf(car)->speed));
    EXPECT_TRUE(std::isfinite(car->data1->pos.x) && std::isfinite(car->data1->pos.z));
    TaskRelease(parent);
}

// A random car that takes a kind of another size at its road's end takes that kind's shapes: no
// box of the old kind is left behind at the end, and a large car gets its three.
TEST_F(Stage13Scenario, ARandomCarOfANewSizeTakesItsShapesAtTheRoadsEnd) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Task* parent = TaskSpawn(TASK_DATA1, 2, NullRoutine, "TestManager");
    ASSERT_NE(parent, nullptr);
    const struct {
        s32 first, next, shapes;
    } cases[] = {{2, 0, 2}, {0, 2, 3}}; // large to small, small to large
    for (const auto& c : cases) {
        g_randomValue = c.first;
        GameRandomHook = FixedRandom;
        Task* car = TaskSpawnChild(TASK_DATA1, TrafficCarStart, parent);
        car->data1->scale = {50.0f, 0.0f, 0.0f};
        car->data1->index = CAR_MANAGED | CAR_EVEN;
        car->data1->timer = 9;
        const f32 half = 0.5f;
        __builtin_memcpy(&car->userWord, &half, sizeof(half));
        Frame();
        ASSERT_EQ(car->exec, TrafficCarExec);
        ASSERT_EQ(CarKindIndex(car->data1->scale.y), c.first);
        g_randomValue = c.next;
        ASSERT_GE(Until(10, [&] { return CarWorkOf(car)->segment == 0; }), 0);
        Frame();
        GameRandomHook = nullptr;
        ASSERT_EQ(CarKindIndex(car->data1->scale.y), c.next);
        const ColliInfo* ci = car->data1->colli;
        ASSERT_NE(ci, nullptr);
        EXPECT_EQ(ci->shapeCount, c.shapes) << c.first;
        for (s32 k = 0; k < ci->shapeCount; k++) {
            const KZS_VECTOR& at = ci->shapes[k].centre;
            const f32 dx = at.x - car->data1->pos.x, dz = at.z - car->data1->pos.z;
            EXPECT_LT(std::sqrt(dx * dx + dz * dz), 60.0f) << c.first << " shape " << k;
        }
        TaskRelease(car);
    }
    TaskRelease(parent);
}

class Stage13Waiting : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        // Two evenly spaced managers of two cars each: waking radius 0 and 2000.
        stage.setObjects = {{71, {6, 0, 0}, {0.0f, -20.0f, 100.0f}, {5.0f, 2.0f, 0.0f}},
                            {71, {6, 0, 2000}, {0.0f, -20.0f, 200.0f}, {5.0f, 2.0f, 1.0f}}};
    }
};

TEST_F(Stage13Waiting, EvenTrafficWaitsForAPlayerWithinItsRadius) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Frame();
    Task* asleep = nullptr;
    Task* awake = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++) {
        const SetFileEntry* e = SetStatusTbl[i].entry;
        if (!e || (e->id & 0x7FFF) != 71) continue;
        (e->rot[2] == 0 ? asleep : awake) = SetStatusTask(i);
    }
    ASSERT_NE(asleep, nullptr);
    ASSERT_NE(awake, nullptr);
    ASSERT_EQ(ChildCount(asleep), 2);
    ASSERT_EQ(ChildCount(awake), 2);
    const KZS_VECTOR a0 = asleep->child->data1->pos, b0 = awake->child->data1->pos;
    Until(10, [] { return false; });
    EXPECT_EQ(asleep->data1->action, 1);
    EXPECT_EQ(awake->data1->action, 0);
    EXPECT_EQ(asleep->child->data1->pos.z, a0.z); // radius 0: never wakes
    EXPECT_GT(std::fabs(awake->child->data1->pos.z - b0.z), 1.0f);
}

TEST_F(Stage13Scenario, WreckPiecesLandFadeAndGoWhenUnseen) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    const KZS_VECTOR half = {10.0f, WRECK_HALF_HEIGHT, 10.0f};
    const KZS_ANGLE ang[3] = {0, 0, 0};
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};

    // Dropped from 120 above the floor: it lands long after its fifth frame, and its lifetime is
    // cut to 22 frames then.
    const KZS_VECTOR high = {40.0f, 100.0f, 0.0f};
    Task* piece = WreckSpawn(nullptr, nullptr, &half, &high, ang, &still, 300);
    ASSERT_NE(piece, nullptr);
    ASSERT_GE(Until(100, [&] { return piece->userWord <= 22; }), 30);
    EXPECT_GE(piece->userWord, 20u);
    EXPECT_EQ(piece->data1->timer, 0); // not fading yet
    // Then it fades for 15 frames and goes.
    ASSERT_GE(Until(30, [&] { return piece->data1->timer != 0; }), 0);
    const int fade = Until(30, [] { return TaskFindByName("ObjectCrashObjExec") == nullptr; });
    EXPECT_GE(fade, 14);
    EXPECT_LE(fade, 16);

    // One that no screen draws goes after 20 frames, its lifetime notwithstanding.
    const KZS_VECTOR far = {0.0f, 5000.0f, -20000.0f};
    ASSERT_NE(WreckSpawn(nullptr, nullptr, &half, &far, ang, &still, 1000), nullptr);
    const int gone = Until(40, [] { return TaskFindByName("ObjectCrashObjExec") == nullptr; });
    EXPECT_GE(gone, 19);
    EXPECT_LE(gone, 23);
}

} // namespace

// A wreck piece, a road object and a lamp draw only with their own texture lists: without them
// in the data they draw nothing (they would take whatever list an earlier display left current);
// with them they are drawn.
TEST(Stage13Draws, StreetPiecesWithoutTheirTextureListsAreNotDrawn) {
    GpuFixture fx;
    const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    const struct {
        const char* what;
        void (*draw)(Task* task);
    } kPieces[] = {
        {"wreck", WreckDisplay},
        {"road object", RoadObjectDraw},
        {"lamp", LampDraw},
    };
    for (const bool lists : {true, false}) {
        res.Put("DLL/Win32/Data_DLL.dll", lists ? StageDataModuleBytes()
                                                : StageDataModuleWithout({"texlist_stg13_roadobj", "texlist_stg13_lamp"}));
        ASSERT_EQ(LoadDataLibrary(), 1);
        // The third road object, as the car throws it and as a placed one stands.
        const RoadObjKind* piece = RoadObjKindModels(&RoadObjKinds[3]);
        ASSERT_NE(piece->object, nullptr);
        EXPECT_EQ(piece->texList != nullptr, lists);
        for (const auto& p : kPieces) {
            SCOPED_TRACE(std::string(p.what) + (lists ? " with its list" : " without its list"));
            Task task{};
            TaskData1 data{};
            WreckWork wreck{};
            task.data1 = &data;
            data.pos = {0.0f, 0.0f, -60.0f};
            data.ang[0] = 3;
            wreck.model = piece->object;
            wreck.texList = piece->texList;
            task.work64 = p.draw == WreckDisplay ? reinterpret_cast<TaskWork64*>(&wreck)
                                                 : reinterpret_cast<TaskWork64*>(const_cast<RoadObjKind*>(RoadObjKinds));
            KZS_TEXTURE_LIST other = {nullptr, 0};
            kzSetTextureList(&other);
            kzInitMatrixStack();
            const size_t before = fx.gpu.draws.size();
            p.draw(&task);
            if (lists)
                EXPECT_GT(fx.gpu.draws.size(), before);
            else
                EXPECT_EQ(fx.gpu.draws.size(), before);
        }
        DataLibraryUnload();
    }
}

// The swing bar's streak in the launch window draws only with its own texture list.
TEST(Stage13Draws, TheBarsStreakWithoutItsTextureListIsNotDrawn) {
    LateListCreate(8);
    const ListDraws draws = DrawsWithAndWithoutList("texlist_stg13_ironbar_streak", [] {
        ASSERT_NE(GetDataExport("mesh_stg13_ironbar_streak"), nullptr);
        SwingBarInWindowTask bar;
        ASSERT_TRUE(SwingBarInWindow(&bar.bar));
        SwingBarDisplay(&bar.task);
    });
    EXPECT_GT(draws.whole, 0u);
    EXPECT_EQ(draws.lacking, 0u);
    LateListRelease();
}

// The posters (each of the three kinds), the street trees (with and without a trunk) and the
// hammer draw with their own texture lists of the data module and draw nothing where the module
// lacks one; they made the missing list current and drew untextured.
TEST(Stage13Draws, PostersTreesAndTheHammerDrawOnlyWithTheirOwnTextureLists) {
    const struct {
        const char* list;
        void (*display)(Task*);
    } kCases[] = {
        {"texlist_stg13_poster", PosterDisplay}, {"texlist_stg13_poster", PosterTintDisplay},
        {"texlist_stg13_poster3", PosterFreeDisplay}, {"texlist_stg13_tree", TreeDisplay},
        {"texlist_stg13_tree", TreeNoColliDisplay}, {"texlist_stg13_hammer", HammerDisplay},
    };
    LateListCreate(8);
    for (const auto& c : kCases) {
        const ListDraws draws = DrawsWithAndWithoutList(c.list, [&] {
            Task task{};
            TaskData1 data{};
            task.data1 = &data;
            data.pos = {0.0f, 0.0f, -60.0f};
            data.scale = {10.0f, 10.0f, 0.0f}; // a poster's half sizes
            task.userWord = 0xFF808080u;        // POSTERM's grey
            c.display(&task);
        });
        EXPECT_GT(draws.whole, 0u) << c.list;
        EXPECT_EQ(draws.lacking, 0u) << c.list << " lacking";
    }
    LateListRelease();
}

// A traffic car draws its detailed look (moving, in the near range) and its far look (parked) each
// only with that look's own texture list, and a wreck only with its kind's detailed list; without
// the list each draws nothing (they took whatever list an earlier display left current).
TEST(Stage13Draws, CarsAndWrecksDrawOnlyWithTheirOwnTextureLists) {
    const struct {
        const char* what;
        const char* list;
        bool parked, wreck;
    } kCases[] = {
        {"moving car", "texlist_stg13_car_rnd", false, false},
        {"parked car", "texlist_stg13_car_rnd_far", true, false},
        {"wreck", "texlist_stg13_car_rnd", false, true},
    };
    LateListCreate(8);
    for (const auto& c : kCases) {
        const ListDraws draws = DrawsWithAndWithoutList(c.list, [&] {
            Task task{};
            TaskData1 data{};
            CarWork car{};
            CarCrashWork crash{};
            task.data1 = &data;
            data.pos = {0.0f, 0.0f, -60.0f};
            data.scale.y = 0.0f; // kind 0, the random look
            if (c.parked) data.index = CAR_PARKED;
            if (c.wreck) {
                task.work56 = reinterpret_cast<TaskWork56*>(const_cast<CarKind*>(CarKindOf(0)));
                task.work64 = reinterpret_cast<TaskWork64*>(&crash);
                CarCrashDisplay(&task);
            } else {
                task.work64 = reinterpret_cast<TaskWork64*>(&car);
                TrafficCarDisplay(&task);
            }
        });
        EXPECT_GT(draws.whole, 0u) << c.what;
        EXPECT_EQ(draws.lacking, 0u) << c.what << " lacking";
    }
    LateListRelease();
}

// ---- The chasing truck ------------------------------------------------------------------------

namespace {
// A straight road down +z from z -400 to 1600 at the players' height.
KZS_VECTOR g_truckPoints[21];
RoadPath g_truckRoad = {0, 21, 2000.0f, g_truckPoints};

class Stage13Truck : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        // TRUCK: cruise speed 3, trigger radius 300.
        stage.setObjects = {{64, {0, 0, 0}, {0.0f, -20.0f, 0.0f}, {3.0f, 300.0f, 0.0f}}};
        for (s32 k = 0; k < 21; k++) g_truckPoints[k] = {0.0f, -20.0f, -400.0f + 100.0f * (f32)k};
        TruckRoadPath = &g_truckRoad;
    }
    void TearDown() override {
        TruckRoadPath = &TruckRoadPathStage13;
        Stage13Scenario::TearDown();
    }
};

f32 TruckSpeed() {
    f32 s;
    std::memcpy(&s, &TruckTask->work16, sizeof(s));
    return s;
}
} // namespace

TEST(Stage13Road, TruckAngleStepsAreLimited) {
    const KZS_ANGLE from[3] = {0, 0, 0};
    KZS_ANGLE ground[3] = {20000, -20000, 3000};
    TruckAngleStepGround(from, ground);
    EXPECT_EQ(ground[0], 1456);
    EXPECT_EQ(ground[1], -1456);
    EXPECT_EQ(ground[2], 364);
    KZS_ANGLE air[3] = {1000, 800, -0x10000 + 50};
    TruckAngleStepAir(from, air);
    EXPECT_EQ(air[0], 50);
    EXPECT_EQ(air[1], 100);
    EXPECT_EQ(air[2], 5);
}

TEST_F(Stage13Truck, StartsRamsRollsBackAndCrashesAtTheRoadsEnd) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    ASSERT_GE(Until(5, [] { return TruckTask != nullptr; }), 0);
    Task* truck = TruckTask;
    EXPECT_EQ(truck->exec, TruckExec);
    EXPECT_EQ(truck->disp2, TruckDisplayLights);
    EXPECT_EQ(truck->dispExtra, TruckDisplayShade);
    EXPECT_GT(TruckSpeed(), 0.0f);
    // The lamps' flares and trails are drawn without fog and give the fog back as they found it.
    const u8 keptFog = KzFogEnable;
    for (u8 fog : {0, 1}) {
        KzFogEnable = fog;
        kzUpdateFog();
        kzInitMatrixStack();
        TruckDisplayLights(truck);
        EXPECT_EQ(KzFogEnable, fog);
    }
    KzFogEnable = keptFog;
    kzUpdateFog();

    // Player 1 stands in the road ahead: the truck comes on and runs into him.
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 200.0f};
    ASSERT_GE(Until(300, [] { return TruckTask && TruckTask->data1->action == 1; }), 0);
    EXPECT_LE(TruckSpeed(), -2.0f); // knocked back
    EXPECT_GT(PlayerData1Tbl[0]->pos.z, 200.0f);
    // While player 1 stays within 138 it keeps rolling back.
    const f32 z = truck->data1->pos.z;
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, z + 120.0f};
    Until(5, [] { return false; });
    EXPECT_LT(truck->data1->pos.z, z);
    EXPECT_LT(TruckSpeed(), -1.5f);

    // Player 1 far ahead: x 1.015 a frame up to 12, and the crash at the road's end.
    ASSERT_GE(Until(600,
                    [&] {
                        if (!TruckTask) return true;
                        PlayerData1Tbl[0]->pos = {200.0f, -20.0f, TruckTask->data1->pos.z + 400.0f};
                        return TruckTask->data1->action == 3;
                    }),
              0);
    ASSERT_EQ(TruckTask, truck);
    EXPECT_LE(std::fabs(TruckSpeed()), 5.0f);
    // The crash rumbles player 1's pad: mode 2, strength 2, kept 25, one frame (plus the start).
    ASSERT_GE(PlayerPort[0], 0);
    ASSERT_NE(VibTasks[PlayerPort[0]], nullptr);
    const VibRecord* vib = SlotAs<VibRecord*>(VibTasks[PlayerPort[0]]->work16->word[VIB_WORK_RECORD]);
    ASSERT_NE(vib, nullptr);
    EXPECT_EQ(vib->mode, 2);
    EXPECT_EQ(vib->strength, 2);
    EXPECT_EQ(vib->duration, 25);
    EXPECT_EQ(vib->step, 0);
    EXPECT_EQ(vib->length, 2);
    ASSERT_NE(truck->child, nullptr);
    Until(2, [] { return false; });
    // One box stays: the wreck (half extents 250, 260, 160).
    ASSERT_NE(truck->child, nullptr);
    EXPECT_EQ(truck->child->next, truck->child);
    ASSERT_NE(truck->child->data1->colli, nullptr);
    EXPECT_EQ(truck->child->data1->colli->shapes[0].b, 260.0f);
    // A spin speed beyond any angle (a cruise speed of that size from the SET data) turns the
    // wreck by the largest step, with wrap-around.
    const f32 huge = -3.0e9f;
    std::memcpy(&TruckTask->work16, &huge, sizeof(huge));
    const u32 yaw = (u32)truck->data1->ang[1];
    Until(1, [] { return false; });
    EXPECT_EQ((u32)truck->data1->ang[1], yaw + 0x7FFFFFFFu);

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(TruckTask, nullptr);
}

// A cruise speed in the SET data that is no number reads as 0: the truck stays a number while
// player 1 stands by it (no collision, no engine pitch, is missed) and drives on once he is away.
class Stage13TruckNoCruise : public Stage13Truck {
  protected:
    void Prepare() override {
        Stage13Truck::Prepare();
        stage.setObjects[0].param[0] = NAN;
    }
};

TEST_F(Stage13TruckNoCruise, StaysANumberAndDrivesOn) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    ASSERT_GE(Until(5, [] { return TruckTask != nullptr; }), 0);
    Task* truck = TruckTask;
    Until(30, [&] {
        const KZS_VECTOR& t = truck->data1->pos;
        PlayerData1Tbl[0]->pos = {t.x + 60.0f, t.y, t.z + 100.0f};
        return false;
    });
    ASSERT_EQ(TruckTask, truck);
    EXPECT_TRUE(std::isfinite(TruckSpeed()));
    const f32 z = truck->data1->pos.z;
    Until(40, [] {
        PlayerData1Tbl[0]->pos = {200.0f, -20.0f, 1500.0f};
        return false;
    });
    ASSERT_EQ(TruckTask, truck);
    EXPECT_GT(TruckSpeed(), 0.0f);
    EXPECT_GT(truck->data1->pos.z, z);
}

// The truck's trigger radius and the music switch's radius are SET numbers: an infinite one no
// longer starts the chase (the truck and its theme) while player 1 stands 1500 away.
class Stage13InfiniteTriggers : public Stage13Truck {
  protected:
    void Prepare() override {
        Stage13Truck::Prepare();
        stage.setObjects = {{64, {0, 0, 0}, {0.0f, -20.0f, 1500.0f}, {3.0f, INFINITY, 0.0f}},  // TRUCK
                            {81, {0, 0, 0}, {0.0f, -20.0f, 1500.0f}, {INFINITY, 0.0f, 0.0f}}}; // ADXCHG
    }
};

TEST_F(Stage13InfiniteTriggers, NeitherStartsTheChaseFromAfar) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Until(10, [] {
        PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 0.0f};
        return false;
    });
    EXPECT_EQ(TruckTask, nullptr);
    const Task* sw = PlacedTask(81);
    ASSERT_NE(sw, nullptr);
    EXPECT_NE(sw->data1->action, MUSICSW_CHASE);
}

// Over a 120-unit drop in segment 6 the body leaves the road: the airborne rule takes over once
// the body is 60 above it and hands back at the first frame below 1 (the flag cleared again).
TEST_F(Stage13Truck, LeavesTheRoadOverTheDropAndLandsUnderTheNormalRule) {
    for (s32 k = 7; k < 21; k++)
        g_truckPoints[k].y = -140.0f;
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    ASSERT_GE(Until(5, [] { return TruckTask != nullptr; }), 0);
    Task* truck = TruckTask;
    const TruckWork* w = TruckWorkOf(truck);
    ASSERT_NE(w, nullptr);
    f32 highest = 0.0f;
    bool flagged = false, landed = false;
    Until(400, [&] {
        if (!TruckTask) return true;
        // Player 1 far ahead beside the road: the truck speeds up.
        PlayerData1Tbl[0]->pos = {200.0f, -20.0f, truck->data1->pos.z + 400.0f};
        highest = std::fmax(highest, w->height);
        if (truck->data1->index) {
            flagged = true;
            EXPECT_GE(highest, 60.0f); // set only from 60 up
        }
        if (flagged && !truck->data1->index) landed = true;
        return landed || truck->data1->action == 3;
    });
    EXPECT_GT(highest, 60.0f);
    EXPECT_TRUE(flagged);
    EXPECT_TRUE(landed);
    EXPECT_LT(w->height, 1.0f);
}

// ---- The no-input zone ------------------------------------------------------------------------

namespace {
class Stage13NoInput : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        pads.input.SetPadConnected(0, true);
        // Two overlapping NOINPCOL zones of radius 40.
        stage.setObjects = {{100, {0, 0, 0}, {0.0f, -20.0f, 600.0f}, {40.0f, 0.0f, 0.0f}},
                            {100, {0, 0, 0}, {20.0f, -20.0f, 600.0f}, {40.0f, 0.0f, 0.0f}}};
    }
    // Jump pressed for one frame; whether the player took it.
    bool Jumps() {
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
        const bool took = PlayerData1Tbl[0]->action == TESTCHAR_JUMP;
        Until(40, [] { return (PlayerData1Tbl[0]->status & PLST_GROUND) && PlayerData1Tbl[0]->action != TESTCHAR_JUMP; });
        return took;
    }
};
} // namespace

TEST_F(Stage13NoInput, PlayerInsideCannotJumpAndTheSharedTaskGoesWithTheZones) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Until(3, [] { return false; });
    ASSERT_NE(NoconTaskPtr, nullptr);
    EXPECT_EQ(NoInputZoneCount, 2);
    EXPECT_EQ(TaskFindByName("NoconTask"), NoconTaskPtr);

    // Strictly inside both zones: the jump is blanked (once, whatever the overlap).
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 600.0f};
    Until(2, [] { return false; });
    EXPECT_FALSE(Jumps());
    // Exactly on the first zone's radius and outside the second: not caught.
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 640.0f};
    Until(2, [] { return false; });
    EXPECT_TRUE(Jumps());

    // The zones gone: the shared task goes with the last one.
    std::vector<Task*> zones;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == 100 && SetStatusTask(i))
            zones.push_back(SetStatusTask(i));
    ASSERT_EQ(zones.size(), 2u);
    TaskRelease(zones[0]);
    EXPECT_NE(NoconTaskPtr, nullptr);
    TaskRelease(zones[1]);
    EXPECT_EQ(NoconTaskPtr, nullptr);
    EXPECT_EQ(NoInputZoneCount, 0);
    EXPECT_EQ(TaskFindByName("NoconTask"), nullptr);
    // They come back near the player, and the shared task with them.
    ASSERT_GE(Until(5, [] { return NoInputZoneCount == 2; }), 0);
    EXPECT_NE(NoconTaskPtr, nullptr);

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// ---- The swing bar ----------------------------------------------------------------------------

namespace {
class Stage13Bar : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        pads.input.SetPadConnected(0, true);
        // IRONBAR 61 long across the road at (0, 0, 700), landing point (0, -20, 900).
        stage.setObjects = {{65, {60, 0, 0}, {0.0f, 0.0f, 700.0f}, {0.0f, -20.0f, 900.0f}}};
    }
    Task* Bar() { return PlacedTask(65); }
    // Player 0 stands under the bar until it takes him.
    bool GrabStanding() {
        return Until(30, [this] {
                   PlayerData1Tbl[0]->pos = {0.0f, -10.0f, 700.0f};
                   return Bar() && Bar()->data1->action == BAR_SWING;
               }) >= 0;
    }
    void PressJump() {
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    }
    static bool InWindow(const BarWork* w) {
        const u16 d = (u16)(w->launchAngle - w->swingAngle);
        return w->swingSpeed < 0.0f ? (d >= 1 && d <= 21844) : (d >= 21847 && d <= 43690);
    }
};
} // namespace

TEST_F(Stage13Bar, GrabSwingDropAndTheFlightToTheLandingPoint) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 500.0f};
    ASSERT_GE(Until(5, [this] { return Bar() != nullptr; }), 0);
    // The stage's traffic roads and truck road are the data module's.
    const auto* roads = static_cast<const PathData*>(GetDataExport("pathlist_stg13_road"));
    const auto* truck = static_cast<const PathData*>(GetDataExport("pathlist_stg13_truck"));
    ASSERT_NE(roads, nullptr);
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(CarRoadFor(0.0f)->points, roads[5].points);
    EXPECT_EQ(CarRoadFor(0.0f)->count, roads[5].count);
    EXPECT_EQ(TruckRoadPathStage13.points, truck[0].points);
    EXPECT_EQ(TruckRoadPathStage13.count, 88);
    // Its collision segment lies level along the bar, not upright.
    ASSERT_TRUE(Bar()->data1->colli && Bar()->data1->colli->shapes);
    KZS_VECTOR axis;
    ColliShapeAxis(Bar()->data1, &Bar()->data1->colli->shapes[0], &axis);
    EXPECT_NEAR(axis.y, 0.0f, 1e-4f);
    ASSERT_TRUE(GrabStanding());
    Task* bar = Bar();
    BarWork* w = reinterpret_cast<BarWork*>(bar->work64);
    EXPECT_NEAR(std::fabs(w->swingSpeed), 3.0f, 0.5f); // a standing grab
    EXPECT_EQ(w->player, 0);

    // Jump outside the window: dropped, no flight, and no regrab within 20 frames.
    ASSERT_GE(Until(200, [w] { return !InWindow(w); }), 0);
    PressJump();
    EXPECT_EQ(bar->data1->action, BAR_IDLE);
    for (int i = 0; i < 15; i++) {
        PlayerData1Tbl[0]->pos = {0.0f, -10.0f, 700.0f};
        Frame();
        ASSERT_EQ(bar->data1->action, BAR_IDLE);
    }
    // Out of reach long enough, then back: taken again.
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 500.0f};
    Until(25, [] { return false; });
    ASSERT_TRUE(GrabStanding());

    // Jump in the window: the flight, under the bar's camera, to the landing point.
    ASSERT_GE(Until(200, [w] { return InWindow(w); }), 0);
    PressJump();
    ASSERT_EQ(bar->data1->action, BAR_FLIGHT);
    Frame();
    EXPECT_NE(w->cameraLevel, -1);
    ASSERT_GE(Until(400, [bar] { return bar->data1->action == BAR_IDLE; }), 0);
    const KZS_VECTOR land = {0.0f, -20.0f, 900.0f};
    EXPECT_LT(kzDistance(&PlayerData1Tbl[0]->pos, &land), 5.0f);
    EXPECT_EQ(w->cameraLevel, -1);

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// A landing point whose flight the 16-bit flight clock cannot time (far off, infinite or not a
// number) leaves the bar without a flight plan, so the launch window never opens; a near one
// keeps its plan.
TEST(Stage13BarPlan, FlightOutlastingItsClockLeavesNoPlan) {
    static PlayerWork player{};
    player.phys.gravity = 0.08f;
    PlayerWork* const kept = PlayerWorkTbl[0];
    PlayerWorkTbl[0] = &player;
    const f32 inf = INFINITY, nan = NAN;
    const struct {
        KZS_VECTOR land;
        bool plan;
    } kCases[] = {
        {{0.0f, -20.0f, 900.0f}, true},
        {{0.0f, 0.0f, 1.0e9f}, false}, // a flight of some 170,000 frames
        {{0.0f, 0.0f, inf}, false},
        {{nan, 0.0f, 900.0f}, false},
        {{0.0f, -1.0e12f, 900.0f}, false},
    };
    for (const auto& c : kCases) {
        TaskData1 d{};
        d.pos = {0.0f, 0.0f, 700.0f};
        d.scale = c.land;
        BarWork w{};
        SwingBarFlightPlan(&d, &w);
        if (c.plan) {
            EXPECT_GT(w.flightFrames, 0) << c.land.z;
            EXPECT_LT(w.flightFrames, 200) << c.land.z;
        } else {
            EXPECT_EQ(w.flightFrames, -1) << c.land.x << " " << c.land.y << " " << c.land.z;
            EXPECT_FALSE(SwingBarInWindow(&w));
            w.swingAngle = w.launchAngle - 30000; // where a plan's window would stand open
            EXPECT_FALSE(SwingBarInWindow(&w));
        }
    }
    PlayerWorkTbl[0] = kept;
}

// ---- Music switch, guidance box and the camera-pitched sound --------------------------------

namespace {
class Stage13Triggers : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        stage.setObjects = {{81, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {30.0f, 0.0f, 0.0f}},           // ADXCHG
                            {92, {20, 0x4010, 20}, {0.0f, -20.0f, 120.0f}, {100.0f, 0.0f, 0.0f}},  // GUIDANCE
                            {97, {0, 0, 0}, {0.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}};            // SE_PATCAR
    }
    static std::string Music() { return MusicStatePtr && MusicStatePtr->fileName ? MusicStatePtr->fileName : ""; }
};
} // namespace

TEST_F(Stage13Triggers, MusicSwitchOncePerLifeAndTheRestartTheme) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 200.0f};
    ASSERT_GE(Until(5, [] { return PlacedTask(81) != nullptr; }), 0);
    Task* sw = PlacedTask(81);
    Frame();
    EXPECT_EQ(sw->data1->action, MUSICSW_PLAY);
    EXPECT_EQ(Music(), "c_escap3.adx");
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 300.0f};
    Frame();
    EXPECT_EQ(sw->data1->action, MUSICSW_CHASE);
    EXPECT_EQ(Music(), "c_escap2.adx");
    Until(5, [] { return false; });
    EXPECT_EQ(sw->data1->action, MUSICSW_CHASE); // stays through the play frames
    EXPECT_EQ(Music(), "c_escap2.adx");

    // What its end leaves selected for the next start of the music.
    const CheckpointRecord kept = CheckpointRecords[0];
    sw->data1->action = MUSICSW_RESTART;
    MusicSwitchFree(sw);
    EXPECT_EQ(Music(), "c_escap1.adx");
    CheckpointRecords[0].stage = 12; // another stage's record: cleared
    CheckpointRecords[0].checkpoint = 0;
    sw->data1->action = MUSICSW_CHASE;
    MusicSwitchFree(sw);
    EXPECT_EQ(CheckpointRecords[0].checkpoint, -1);
    EXPECT_EQ(Music(), "c_escap1.adx");
    CheckpointRecords[0].stage = 13;
    CheckpointRecords[0].checkpoint = 0;
    sw->data1->action = MUSICSW_PLAY;
    MusicSwitchFree(sw);
    EXPECT_EQ(Music(), "c_escap3.adx");
    CheckpointRecords[0] = kept;
    sw->data1->action = MUSICSW_CHASE;

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

TEST_F(Stage13Triggers, GuidanceTurnsAndSpeedsUpANonSteeringRider) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Task* box = PlacedTask(92);
    ASSERT_NE(box, nullptr);
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    struct Case {
        u8 action;
        KZS_ANGLE heading;
        f32 y, speed;
        KZS_ANGLE wantHeading;
        f32 wantSpeed;
    } cases[] = {
        {76, 0, -20.0f, 1.15f, 0, 1.25f},                  // facing the target (+x, heading 0): + 0.1
        {76, 0, -20.0f, 1.2f, 0, 1.2f},                    // at 1.2 nothing is added
        {80, 0xC000, -20.0f, 0.5f, 0xC000 + 3072, 0.5f},   // turned by at most 3072, still not facing
        {82, 0x0800, -20.0f, 3.0f, 0, 3.0f},               // 82 turns at any speed; no speed above 1.2
        {76, 0x0800, -20.0f, 0.5f, 0, 0.6f},               // turned onto the target, then + 0.1
        {75, 0xC000, -20.0f, 0.5f, 0xC000, 0.5f},          // not riding: nothing
        {76, 0xC000, 12.5f, 0.5f, 0xC000, 0.5f},           // above the half height of 32
    };
    for (const Case& c : cases) {
        p->pos = {0.0f, c.y, 120.0f};
        p->action = c.action;
        p->ang[1] = c.heading;
        pw->spd.x = c.speed;
        GuidanceExec(box);
        EXPECT_EQ((u16)p->ang[1], (u16)c.wantHeading) << (int)c.action << " " << c.heading;
        EXPECT_NEAR(pw->spd.x, c.wantSpeed, 1e-5f) << (int)c.action << " " << c.heading;
    }
    p->action = 0;
    pw->spd.x = 0.0f;
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

TEST_F(Stage13Triggers, PatrolCarPitchFollowsTheCameraApproach) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Task* se = PlacedTask(97);
    ASSERT_NE(se, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    const f32 dist = kzDistance(&se->data1->pos, &CameraViewPtr[0]->pos);
    struct Case {
        f32 previous;
        s16 want;
    } cases[] = {{dist + 6.5f, 16383}, {dist + 10.0f, 16383}, {dist - 6.5f, -16383}, {dist, 0}, {dist + 3.25f, 8192}};
    for (const Case& c : cases) {
        EXPECT_EQ(SePatcarPitch(c.previous, dist), c.want) << c.previous - dist;
        se->data1->scale.x = c.previous;
        SePatcarExec(se);
        EXPECT_EQ(se->data1->scale.y, c.previous);
        EXPECT_NEAR(se->data1->scale.x, dist, 1e-3f);
    }
    // A non-finite first distance from the SET record counts as 0.
    EXPECT_EQ(SePatcarPitch(std::nanf(""), 3.25f), -8192);
    EXPECT_EQ(SePatcarPitch(INFINITY, 3.25f), -8192);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// ---- Board switch, arrow sign, backdrop, hammer ----------------------------------------------

TEST(Stage13Road, ArrowLampsCycleNinetyFramesWithAnEightFrameCrossFade) {
    struct Case {
        u32 frame;
        f32 lamp[3];
    } cases[] = {
        {0, {0.0f, 0.0f, 0.0f}},          // lamp 2 starts lit at 0; lamp 0 fades out from 1
        {4, {0.5f, 0.0f, 0.5f}},          // half way through the cross-fade
        {8, {0.0f, 0.0f, 1.0f}},          // lamp 2 fully lit
        {29, {0.0f, 0.0f, 1.0f}},
        {30, {0.0f, 0.0f, 1.0f}},         // lamp 1 starts; lamp 2 fades out
        {34, {0.0f, 0.5f, 0.5f}},
        {60, {0.0f, 1.0f * 0.0f, 0.0f}},  // lamp 0 starts at 0; lamp 1 fades out from 1
        {64, {0.5f, 0.5f, 0.0f}},
        {90 + 4, {0.5f, 0.0f, 0.5f}},     // the cycle repeats
    };
    cases[0].lamp[0] = 1.0f;
    cases[4].lamp[2] = 1.0f;
    cases[6].lamp[1] = 1.0f;
    for (const Case& c : cases)
        for (s32 n = 0; n < 3; n++) EXPECT_FLOAT_EQ(ArrowLampBrightness(n, c.frame), c.lamp[n]) << c.frame << " " << n;
}

namespace {
class Stage13Furniture : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        stage.setObjects = {
            {59, {1, 0, 0}, {0.0f, -20.0f, 200.0f}, {20.0f, 0.0f, 0.0f}},          // BOARDCOL: get on, radius 30
            {63, {0, 0, 0}, {200.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 40.0f}},          // HAMMER speed 0
            {63, {300, 0x0080, 0x100}, {-200.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 40.0f}}, // upward, half phase
            {94, {7, 0, 0}, {0.0f, -20.0f, -100.0f}, {0.0f, 0.0f, 0.0f}},          // SARROW variant 7 -> 0
            {95, {0, 0, 0}, {100.0f, -20.0f, -100.0f}, {0.0f, 2.0f, 3.0f}}};       // TRBACK
    }
};
} // namespace

TEST_F(Stage13Furniture, BoardSwitchOnceAndTheHammerCycle) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Task* sw = PlacedTask(59);
    ASSERT_NE(sw, nullptr);
    ASSERT_EQ(sw->exec, BoardSwitchExec);
    TaskData1* p = PlayerData1Tbl[0];
    // Just outside the radius (parameter 1 + 10): nothing; inside: the request to get on, once.
    p->pos = {0.0f, -20.0f, 230.0f};
    p->status &= (u16)~0x1000;
    BoardSwitchExec(sw);
    EXPECT_EQ(sw->data1->action, 0);
    p->pos = {0.0f, -20.0f, 229.0f};
    BoardSwitchExec(sw);
    EXPECT_EQ(sw->data1->action, 1);
    EXPECT_NE(p->status & 0x1000, 0);
    EXPECT_EQ(p->index, 34);
    p->status &= (u16)~0x1000;
    p->index = 0;
    p->pos = {0.0f, -20.0f, 500.0f};
    BoardSwitchExec(sw);
    p->pos = {0.0f, -20.0f, 200.0f};
    BoardSwitchExec(sw);
    EXPECT_EQ(p->status & 0x1000, 0); // one-player play: once per spawn
    p->pos = {0.0f, -20.0f, 0.0f};

    // The arrow sign's variant 7 is clamped to its one-variant table; it shows while player 1
    // is in front of it, the backdrop has a display of its own.
    Task* sign = PlacedTask(94);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->exec, SceneryExec);
    EXPECT_EQ(sign->data1->ang[0] & 0xFF, 0);
    EXPECT_EQ(sign->disp, ArrowSignDisplay);
    p->pos = {0.0f, -20.0f, -100.0f + 129.0f};
    SceneryExec(sign);
    EXPECT_EQ(sign->data1->action, 0);
    p->pos = {0.0f, -20.0f, -100.0f + 130.0f};
    SceneryExec(sign);
    EXPECT_EQ(sign->data1->action, 1);
    ASSERT_NE(PlacedTask(95), nullptr);
    EXPECT_EQ(PlacedTask(95)->disp, BackPanelDisplay);
    p->pos = {0.0f, -20.0f, 0.0f};

    // Hammers: speed 0 strokes for 0x8000 frames; rotation x 300 moves up and rests longer.
    Task* slow = nullptr;
    Task* up = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == 63 && SetStatusTask(i)) {
            Task* t = SetStatusTask(i);
            (t->data1->ang[0] ? up : slow) = t;
        }
    ASSERT_NE(slow, nullptr);
    ASSERT_NE(up, nullptr);
    // The hammer's land is the data module's template, scaled by its object.
    const auto* hammerLand = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg13_cl_hammer"));
    ASSERT_NE(hammerLand, nullptr);
    const KZS_OBJECT* slowNode = SlotAs<KZS_OBJECT*>(slow->work64);
    ASSERT_NE(slowNode, nullptr);
    EXPECT_EQ(slowNode->model, hammerLand->model);
    EXPECT_EQ(slowNode->scale[1], slow->data1->scale.y + 1.0f);
    const s32 frame = GameFrameCount;
    struct Case {
        s32 frame;
        u8 action;
        s16 timer;
        u8 rest;
    } slowCases[] = {{0, 0, 0, 0}, {0x7FFF, 0, 0x7FFF, 0}, {0x8000, 1, 0, 0}, {0x8001, 1, 1, 0}, {0xFFFF, 1, 0x7FFF, 0}};
    for (const Case& c : slowCases) {
        GameFrameCount = c.frame;
        HammerPhase(slow);
        EXPECT_EQ(slow->data1->action, c.action) << c.frame;
        EXPECT_EQ((u16)slow->data1->timer, (u16)c.timer) << c.frame;
        EXPECT_EQ(slow->data1->byte3, c.rest) << c.frame;
    }
    // Speed 0x100: stroke 128, half 128 + 300, period 856, phase 0x80 / 256 = half the period.
    struct Case2 {
        s32 frame;
        u8 action;
        s16 timer;
    } upCases[] = {{0, 1, 0}, {128, 1, 128}, {129, 0, 0}, {428, 0, 0}, {429, 0, 1}};
    for (const Case2& c : upCases) {
        GameFrameCount = c.frame;
        HammerPhase(up);
        EXPECT_EQ(up->data1->action, c.action) << c.frame;
        EXPECT_EQ(up->data1->timer, c.timer) << c.frame;
    }
    GameFrameCount = 64;
    HammerExec(up);
    EXPECT_NEAR(HammerOffset(up), 20.0f, 0.5f); // half way up: above the SET height
    GameFrameCount = frame;

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// Presses whose stroke and sizes are not numbers or infinite (damaged SET values) stay at their
// places with land of the plain size and hand their riders moves that are numbers: their land, and
// every rider they carried, went to no place.
class Stage13DamagedPress : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        const f32 strokes[3] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                                -std::numeric_limits<f32>::infinity()};
        stage.setObjects.clear();
        for (s32 i = 0; i < 3; i++)
            stage.setObjects.push_back({63, {300, 0x0080, 0x100}, {-200.0f + 200.0f * (f32)i, -20.0f, 0.0f}, {strokes[i], strokes[i], strokes[i]}});
    }
};

TEST_F(Stage13DamagedPress, APressWithADamagedStrokeStaysAtItsPlace) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    std::vector<Task*> presses;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == 63 && SetStatusTask(i))
            presses.push_back(SetStatusTask(i));
    ASSERT_EQ(presses.size(), 3u);
    bool numbers = true;
    Until(40, [&] {
        for (Task* press : presses) {
            const KZS_OBJECT* node = SlotAs<KZS_OBJECT*>(press->work64);
            const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(press->work56);
            numbers = numbers && node && carry && HammerOffset(press) == 0.0f && node->pos[1] == -20.0f &&
                      node->scale[0] == 1.0f && node->scale[1] == 1.0f && node->scale[2] == 1.0f &&
                      carry[0].move.y == 0.0f && carry[1].move.y == 0.0f;
        }
        return false;
    });
    EXPECT_TRUE(numbers);
}

// ---- Ramp, trees, posters ---------------------------------------------------------------------

TEST(Stage13Road, PosterTextureIsTheNonNegativeRemainder) {
    const struct {
        f32 value;
        s32 texture;
    } cases[] = {{0.0f, 0}, {8.0f, 8}, {18.7f, 8}, {9.99f, 9}, {10.0f, 0}, {-1.0f, 9}, {-12.5f, 8}, {-0.5f, 0}};
    for (const auto& c : cases) EXPECT_EQ(PosterTexture(c.value), c.texture) << c.value;
}

namespace {
class Stage13Street : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        stage.setObjects = {
            {62, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {0.0f, 0.0f, 0.0f}},            // TJUMPDAI
            {66, {0, 0x2000, 0}, {100.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},       // TREEST
            {88, {0, 0, 0}, {-100.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},           // TREESTNB
            {87, {0, 0, 0}, {0.0f, 0.0f, -100.0f}, {20.0f, 30.0f, 18.7f}},          // POSTER, texture 8
            {87, {0, 0, 0}, {40.0f, 0.0f, -100.0f}, {20.0f, 30.0f, 3.0f}},          // POSTER, texture 3
            {99, {0, 0, 0x40}, {80.0f, 0.0f, -100.0f}, {20.0f, 30.0f, -3.0f}},      // POSTERM grey, texture 7
            {89, {0, 0, 0}, {120.0f, 0.0f, -100.0f}, {20.0f, 30.0f, 0.0f}}};        // POSTER3
    }
    static std::vector<Task*> All(u16 type) {
        std::vector<Task*> out;
        for (s32 i = 0; i < SetStatusCount; i++)
            if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && SetStatusTask(i))
                out.push_back(SetStatusTask(i));
        return out;
    }
};
} // namespace

TEST_F(Stage13Street, RampUsedMarkTreesAndPosterPasses) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Until(2, [] { return false; });

    // Posters: texture 8 in the later pass, the others in the main one; POSTERM's grey.
    std::vector<Task*> posters = All(87);
    ASSERT_EQ(posters.size(), 2u);
    for (Task* t : posters) {
        if (t->data1->index == 8) {
            EXPECT_EQ(t->disp3, PosterDisplay);
        } else {
            EXPECT_EQ(t->data1->index, 3);
            EXPECT_EQ(t->disp, PosterDisplay);
        }
    }
    Task* tint = PlacedTask(99);
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->data1->index, 7);
    EXPECT_EQ(tint->userWord, 0xFF404040u);
    EXPECT_EQ(tint->disp, PosterTintDisplay);
    ASSERT_NE(PlacedTask(89), nullptr);
    EXPECT_EQ(PlacedTask(89)->disp3, PosterFreeDisplay);

    // Trees: the one with a trunk collider has its shape.
    ASSERT_NE(PlacedTask(66), nullptr);
    EXPECT_NE(PlacedTask(66)->data1->colli, nullptr);
    ASSERT_NE(PlacedTask(88), nullptr);
    EXPECT_EQ(PlacedTask(88)->data1->colli, nullptr);

    // The ramp: player 1 lands on it and runs off; it stays marked as used.
    Task* ramp = PlacedTask(62);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->data1->action, RAMP_UNUSED);
    // Its land entry is the module's template.
    const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg13_cl_ramp"));
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(reinterpret_cast<const RampWork*>(ramp->work64)->entry.model, land->model);
    PlayerData1Tbl[0]->pos = {0.0f, 10.0f, 300.0f};
    ASSERT_GE(Until(60, [ramp] { return ramp->data1->action == RAMP_ON; }), 0);
    EXPECT_NE(ramp->data1->status & RAMP_NEAR, 0);
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 500.0f};
    ASSERT_GE(Until(5, [ramp] { return ramp->data1->action == RAMP_USED; }), 0);
    ASSERT_NE(ramp->setStatus, nullptr);
    EXPECT_EQ(ramp->setStatus->userByte, 1);

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// ---- The riding board -------------------------------------------------------------------------

namespace {
class Stage13Board : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        stage.setObjects = {{77, {0, 0, 0}, {0.0f, -20.0f, 50.0f}, {0.0f, 0.0f, 0.0f}}}; // BOARD of player 1
    }
};
} // namespace

TEST_F(Stage13Board, FollowsItsRiderAndDropsWhenHeLeavesTheBoardMotions) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Task* board = PlacedTask(77);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->exec, BoardFollowExec);
    EXPECT_EQ(BoardModelSelect(0), 0); // one-player play: the first set whatever the character
    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* p = PlayerData1Tbl[0];
    const s16 cur = pw->motion.cur;

    BoardFollowExec(board);
    EXPECT_EQ(board->data1->action, BOARD_RESTING);
    p->pos = {10.0f, -20.0f, 40.0f};
    p->ang[1] = 0x1000;
    pw->motion.cur = 130;
    BoardFollowExec(board);
    EXPECT_EQ(board->data1->action, BOARD_RIDDEN);
    EXPECT_EQ(board->data1->pos.x, 10.0f);
    EXPECT_EQ(board->data1->ang[1], 0x8000 - 0x1000);
    pw->motion.cur = 120;
    BoardFollowExec(board);
    EXPECT_EQ(board->data1->action, BOARD_DROPPED);
    pw->motion.cur = 144; // taken back from the drop
    BoardFollowExec(board);
    EXPECT_EQ(board->data1->action, BOARD_RIDDEN);
    pw->motion.cur = cur;

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// ---- The wind sound box -----------------------------------------------------------------------

namespace {
class Stage13Wind : public Stage13Scenario {
  protected:
    void Prepare() override {
        stage.stage = 13;
        // SE_KAZE: half sizes (50, 40, 30), turned a quarter.
        stage.setObjects = {{98, {0, 0x4000, 0}, {0.0f, -20.0f, 100.0f}, {50.0f, 40.0f, 30.0f}}};
    }
};
s32 g_windDraws = 0;
s32 WindRandom() {
    g_windDraws++;
    return 0; // always below the 3 % chance
}
} // namespace

TEST_F(Stage13Wind, OnlyPlayerOneStrictlyInsideTheTurnedBoxHearsIt) {
    ASSERT_TRUE(StartAndPlay(13, 0, 0));
    Task* box = PlacedTask(98);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->exec, SeKazeExec);
    TaskData1* p = PlayerData1Tbl[0];
    const KZS_VECTOR kept = p->pos;
    // The box turned a quarter: its x runs along world z. Four draws when the sound plays (the
    // chance and three offsets), one when the player is outside.
    const struct {
        KZS_VECTOR at;
        s32 draws;
    } cases[] = {{{0.0f, -20.0f, 100.0f}, 4},        // centre
                 {{29.0f, -20.0f, 149.0f}, 4},       // inside near a corner
                 {{0.0f, -20.0f, 150.0f}, 1},        // on the face of half size x
                 {{30.0f, -20.0f, 100.0f}, 1},       // on the face of half size z
                 {{0.0f, 20.0f, 100.0f}, 1}};        // on the top face
    GameRandomHook = WindRandom;
    for (const auto& c : cases) {
        p->pos = c.at;
        g_windDraws = 0;
        SeKazeExec(box);
        EXPECT_EQ(g_windDraws, c.draws) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    GameRandomHook = nullptr;
    p->pos = kept;
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}
