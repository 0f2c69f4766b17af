// Stage 26, the dark building hunt: the area and water tables, the robots' path walk and their
// spacing; then the stage through the program's own path (direct start, game-mode machine, stage
// frame loop): a patrol robot spotting player 1, the radar, the hide zone that shelters him, the
// alarm and its eyes, the chest a hunter breaks and the warp zone; and a two-player start
// without robots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/o_emerald.h"
#include "src/datalib.h"
#include "src/path.h"
#include "src/player_hunt.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_hooks.h"
#include "src/set.h"
#include "src/Kzutil/kzlight.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/stg26_Palvane/o_eq_deco.h"
#include "src/stg26_Palvane/o_eq_eye.h"
#include "src/stg26_Palvane/o_eq_fire.h"
#include "src/stg26_Palvane/o_eq_hide.h"
#include "src/stg26_Palvane/o_eq_radar.h"
#include "src/stg26_Palvane/o_eq_robot.h"
#include "src/stg26_Palvane/stg26.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/sound.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/warp_counter.h"

namespace {

TEST(Stage26Tables, AreaOfAPointAndWaterUnderIt) {
    struct Area {
        f32 x, z;
        u32 bit;
    };
    const Area areas[] = {{0, 1500, 0x00400000},    {30, 1500, 0x00800000},   {-201, 1200, 0x01000000},
                          {-200, 1120, 0x00200000}, {199, 1499, 0x00200000},  {200, 1300, 0x02000000},
                          {-601, 0, 0x00000002},    {600, 1119, 0x00000004},  {-600, 800, 0x04000000},
                          {-261, 799, 0x08000000},  {260, 800, 0x10000000},   {599, 0, 0x20000000},
                          {-260, 325, 0x40000000},  {259, 324, 0x00000008},   {0, -5000, 0x00000008}};
    for (const Area& a : areas) EXPECT_EQ(Stage26AreaMask(a.x, a.z), a.bit) << a.x << " " << a.z;
    struct Water {
        f32 x, z, h;
    };
    const Water water[] = {{0, 300, 60},  {100, 300, -20000}, {60, 390, 60},   {-60, 300, -20000},  {0, 230, 10},
                           {145, 21, 10}, {0, 20, -20000},    {146, 100, -20000}, {0, 391, -20000}};
    for (const Water& w : water) EXPECT_EQ(Stage26WaterHeightAt(w.x, w.z), w.h) << w.x << " " << w.z;
    // The ambient sound fades from -15 at a box's floor to about -100 at its top.
    EXPECT_EQ(Stage26AmbientVolume(-30.1f, -30.1f), -15);
    EXPECT_EQ(Stage26AmbientVolume(44.9f, -30.1f), -99);
}

class Stage26Path : public ::testing::Test {
  protected:
    void SetUp() override {
        // A straight run 3 units a point with point 5 repeated (segment 5 has no length), closed
        // by the long segment 299 back to point 0.
        for (s32 i = 0; i < ROBOT_PATH_POINTS; i++) path[i] = {(f32)(i % ROBOT_PATH_SEGMENTS) * 3.0f, 10.0f, 0.0f};
        for (s32 i = 6; i < ROBOT_PATH_POINTS; i++) path[i].x -= 3.0f;
        Stage26RobotPath = path;
    }
    void TearDown() override {
        Stage26RobotPath = nullptr;
        RobotTable[0] = RobotTable[1] = nullptr;
    }
    KZS_VECTOR path[ROBOT_PATH_POINTS];
};

TEST_F(Stage26Path, AdvanceStepsOverARepeatedPointAndWrapsBothWays) {
    struct Case {
        s32 point;
        f32 fraction, distance;
        s32 endPoint;
        f32 endFraction, x;
        s32 wrapped;
    };
    // Segment 5 (point 5 to point 6) has no length; every other segment is 3 long.
    const Case cases[] = {{4, 0.5f, 1.5f, 4, 1.0f, 15.0f, 0},        {4, 0.5f, 1.6f, 6, 0.1f / 3.0f, 15.1f, 0},
                          {4, 0.5f, 2.1f, 6, 0.2f, 15.6f, 0},        {6, 0.5f, -4.5f, 4, 0.0f, 12.0f, 0},
                          {299, 0.0f, 897.0f, 0, 1.0f, 3.0f, 1},     {0, 0.5f, -3.0f, 299, 1.0f - 1.5f / 894.0f, 1.5f, 1},
                          {10, 0.25f, 0.0f, 10, 0.25f, 27.75f, 0}};
    for (const Case& c : cases) {
        s32 point = c.point;
        f32 fraction = c.fraction;
        KZS_VECTOR at{};
        const s32 wrapped = RobotPathAdvance(&point, &fraction, c.distance, &at, nullptr, nullptr);
        EXPECT_EQ(point, c.endPoint) << c.point << " " << c.distance;
        EXPECT_NEAR(fraction, c.endFraction, 1e-4f) << c.point << " " << c.distance;
        EXPECT_NEAR(at.x, c.x, 1e-3f) << c.point << " " << c.distance;
        EXPECT_EQ(at.y, 10.0f);
        EXPECT_EQ(wrapped, c.wrapped) << c.point << " " << c.distance;
    }
    // A path of one repeated point goes nowhere and divides by nothing.
    for (KZS_VECTOR& p : path) p = {5.0f, 5.0f, 5.0f};
    s32 point = 7;
    f32 fraction = 0.5f;
    KZS_VECTOR at{};
    RobotPathAdvance(&point, &fraction, -0.7f, &at, nullptr, nullptr);
    EXPECT_EQ(at.x, 5.0f);
    EXPECT_TRUE(std::isfinite(fraction));
    RobotWork w{};
    w.point = 7;
    const KZS_VECTOR player = {50.0f, 0.0f, 0.0f};
    EXPECT_EQ(RobotPlayerAhead(&w, &player), 0);
}

TEST_F(Stage26Path, RobotOneWaitsWhileFewerThan149PointsBehindAndThePlayerAheadOnItsSegment) {
    RobotWork a{}, b{};
    a.number = 0;
    b.number = 1;
    RobotTable[0] = &a;
    RobotTable[1] = &b;
    struct Case {
        s32 mine, other, trails;
    };
    const Case cases[] = {{270, 120, 0}, {120, 270, 0}, {268, 120, 1}, {121, 120, 1}, {120, 120, 1}, {0, 153, 1}, {0, 152, 0}};
    for (const Case& c : cases) {
        b.point = c.mine;
        a.point = c.other;
        EXPECT_EQ(RobotTrailsOther(&b), c.trails) << c.mine << " " << c.other;
    }
    // On segment 10 (x 27 to 30): ahead when the player's projection lies past the fraction.
    b.point = 10;
    b.fraction = 0.5f;
    const KZS_VECTOR past = {29.5f, 0.0f, 9.0f}, before = {28.0f, 0.0f, 0.0f}, behind = {20.0f, 0.0f, 0.0f};
    EXPECT_EQ(RobotPlayerAhead(&b, &past), 1);
    EXPECT_EQ(RobotPlayerAhead(&b, &before), 0);
    EXPECT_EQ(RobotPlayerAhead(&b, &behind), 0);
}

TEST(Stage26Radar, PulseColourScalesTheTintAndAThirdOfFullAlpha) {
    EXPECT_EQ(RadarColour(0, RADAR_CHASE), 0u);
    // level 60: k = 0.333 -> alpha 84, red 0xA0 x k = 53, green 0x20 x k = 10, blue 0x10 x k = 5.
    EXPECT_EQ(RadarColour(60, RADAR_CHASE), 0x54350A05u);
    EXPECT_EQ(RadarColour(60, RADAR_NEAR), 0x5405350Au);
}

TEST(Stage26Fog, UnderWaterTheFogIsOnAndTheSpecksShowAboveItBothAreOff) {
    kzInitMatrixStack();
    CameraView view{};
    CameraView* keptView = CameraViewPtr[0];
    const s32 keptScreen = CameraCurScreen;
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    TaskData1 specksData{};
    Task specks{};
    specks.data1 = &specksData;
    Task* keptSpecks = Stage26MizugomiTask;
    Stage26MizugomiTask = &specks;
    struct Case {
        f32 x, y, z;
        u8 action; // 0 shown (under water), 1 hidden
    };
    // A level camera 0.4 above the surface at 60 sees its lower edge under it; at x 100 there is
    // no water at all.
    const Case cases[] = {{0.0f, 60.4f, 300.0f, 0}, {0.0f, 59.0f, 300.0f, 0}, {0.0f, 63.0f, 300.0f, 1},
                          {100.0f, 0.0f, 300.0f, 1}, {0.0f, 10.3f, 100.0f, 0}};
    for (const Case& c : cases) {
        view.pos = {c.x, c.y, c.z};
        specksData.action = 9;
        KzFogLock = 0;
        Stage26FogDisp(nullptr);
        EXPECT_EQ(specksData.action, c.action) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(KzFogLock, c.action == 0 ? 0 : 1) << c.x << " " << c.y << " " << c.z;
    }
    KzFogLock = 0;
    Stage26MizugomiTask = keptSpecks;
    CameraViewPtr[0] = keptView;
    CameraCurScreen = keptScreen;
}

class Stage26RadarExec : public ::testing::Test {
  protected:
    void SetUp() override {
        kept = PlayerData1Tbl[0];
        PlayerData1Tbl[0] = &player;
        radar.data1 = &radarData;
        w0.number = 0;
        w1.number = 1;
        Mission = 0;
        RobotTable[0] = RobotTable[1] = nullptr;
        RobotRadarOn = 0;
        RadarTint = 0;
        RadarSpeed = 0.0f;
    }
    void TearDown() override {
        PlayerData1Tbl[0] = kept;
        RobotTable[0] = RobotTable[1] = nullptr;
        RobotPositions[0] = RobotPositions[1] = {};
        HideLightRecord = {};
        Mission = 0;
    }
    // Robot 0 at distance d0 (visible, in state), robot 1 far off or present with its lamp off.
    void Place(f32 d0, s32 state, bool secondLampOff) {
        w0.state = state;
        w0.visible = 1;
        RobotTable[0] = &w0;
        RobotPositions[0] = {d0, 0.0f, 0.0f};
        RobotPositions[1] = {5000.0f, 0.0f, 0.0f};
        w1.lampOff = secondLampOff ? 600 : 0;
        w1.visible = 1;
        RobotTable[1] = secondLampOff ? &w1 : nullptr;
    }
    TaskData1* kept = nullptr;
    TaskData1 player{};
    TaskData1 radarData{};
    Task radar{};
    RobotWork w0{}, w1{};
};

TEST_F(Stage26RadarExec, ColourAndPaceFollowTheNearestRobotAndAPulseAlwaysFinishes) {
    struct Case {
        f32 d0;
        s32 state;
        bool lampOff;
        u8 mission;
        u32 tint;
        f32 speed;
    };
    const Case cases[] = {{100.0f, ROBOT_PATROL, false, 0, RADAR_NEAR, 2.0f},
                          {149.0f, ROBOT_PATROL, false, 0, RADAR_NEAR, 2.0f},
                          {150.0f, ROBOT_PATROL, false, 0, RADAR_NEAR, 1.0f},
                          {299.0f, ROBOT_PATROL, false, 0, RADAR_NEAR, 1.0f},
                          {100.0f, ROBOT_PATROL, true, 0, RADAR_NEAR, 1.0f}, // the other's lamp is off
                          {500.0f, ROBOT_CHASE, false, 0, RADAR_CHASE, 2.0f},
                          {500.0f, ROBOT_ALARM, false, 4, RADAR_CHASE, 2.0f},
                          {100.0f, ROBOT_PATROL, false, 4, 0, 0.0f}, // mission 4: silent
                          {300.0f, ROBOT_PATROL, false, 0, 0, 0.0f}};
    for (const Case& c : cases) {
        radarData.timer = 0;
        radarData.index = 0;
        RobotRadarOn = 0;
        RadarTint = 0;
        RadarSpeed = 0.0f;
        Mission = c.mission;
        Place(c.d0, c.state, c.lampOff);
        FogRaderExec(&radar);
        EXPECT_EQ(RadarTint, c.tint) << c.d0 << " " << c.state;
        EXPECT_EQ(RobotRadarOn, c.tint ? 1 : 0) << c.d0 << " " << c.state;
        if (c.tint) {
            EXPECT_EQ(RadarSpeed, c.speed) << c.d0 << " " << c.state;
            EXPECT_EQ(radarData.timer, (s16)c.speed) << c.d0 << " " << c.state;
        }
    }
    // A near robot pulses up to 60 and down; when it goes away the pulse runs out, then stops.
    Mission = 0;
    Place(100.0f, ROBOT_PATROL, false);
    radarData.timer = 0;
    radarData.index = 0;
    for (int f = 0; f < 30; f++) FogRaderExec(&radar);
    EXPECT_EQ(radarData.timer, 60);
    EXPECT_EQ(radarData.index, 1);
    FogRaderExec(&radar);
    EXPECT_EQ(radarData.timer, 58);
    Place(1000.0f, ROBOT_PATROL, false);
    for (int f = 0; f < 29; f++) FogRaderExec(&radar);
    EXPECT_EQ(radarData.timer, 0);
    EXPECT_EQ(RobotRadarOn, 1);
    FogRaderExec(&radar);
    EXPECT_EQ(RadarTint, 0u);
    EXPECT_EQ(RobotRadarOn, 0);
    // The beep is quieter while player 1 hides.
    EXPECT_EQ(RadarBeepVolume(), 100);
    HideLightRecord.inside[0] = 1;
    EXPECT_EQ(RadarBeepVolume(), 66);
}

// The floor spot's vertices are turned back by minus the robot's z angle, then minus its x
// angle: positions and normals of the position chunks (types 35, 41 and 42), colours and other
// chunks kept, the model's own list untouched.
TEST(Stage26Robot, SpotBendTurnsACopyOfThePositionChunksBack) {
    auto bits = [](f32 f) {
        u32 v;
        std::memcpy(&v, &f, 4);
        return v;
    };
    // A type-42 chunk of one vertex {position, normal, colour}, a type-35 chunk of one vertex
    // {position, colour}, a chunk of another type, the end.
    const u32 list[] = {(8u << 16) | 42u, 1u << 16, bits(0.0f), bits(0.0f), bits(1.0f), bits(0.0f), bits(1.0f), bits(0.0f), 0xFF102030u,
                        (5u << 16) | 35u, (1u << 16) | 1u, bits(0.0f), bits(1.0f), bits(0.0f), 0xFF405060u,
                        (2u << 16) | 7u, 0x11111111u, 0x22222222u,
                        0xFFu};
    KZS_CHUNK_MODEL spot{const_cast<u32*>(list), nullptr, {0.0f, 0.0f, 0.0f}, 10.0f};
    const struct {
        s32 z, x;
        f32 p42[3], n42[3], p35[3];
    } cases[] = {
        // Unturned: as they were.
        {0, 0, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}},
        // Minus a quarter turn about z: +y goes to +x.
        {0x4000, 0, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}},
        // Minus a quarter turn about x: +z goes to +y, +y to -z.
        {0, 0x4000, {0, 1, 0}, {0, 0, -1}, {0, 0, -1}},
        // Both: x first, then z: +z goes to +y, then to +x.
        {0x4000, 0x4000, {1, 0, 0}, {0, 0, -1}, {0, 0, -1}},
    };
    std::vector<u32> out;
    for (const auto& c : cases) {
        ASSERT_EQ(RobotSpotBend(&spot, c.z, c.x, out), 2) << c.z << " " << c.x;
        ASSERT_EQ(out.size(), sizeof(list) / sizeof(list[0]));
        f32 got[9];
        std::memcpy(got, &out[2], 24);
        std::memcpy(got + 6, &out[11], 12);
        const f32* want[3] = {c.p42, c.n42, c.p35};
        for (s32 k = 0; k < 9; k++) EXPECT_NEAR(got[k], want[k / 3][k % 3], 1e-5f) << c.z << " " << c.x << " " << k;
        for (const size_t w : {0u, 1u, 8u, 9u, 10u, 14u, 15u, 16u, 17u, 18u}) EXPECT_EQ(out[w], list[w]) << w;
    }
    EXPECT_EQ(list[4], bits(1.0f)); // the model's own list is untouched
    EXPECT_EQ(RobotSpotBend(nullptr, 0, 0, out), -1);
    EXPECT_TRUE(out.empty());
    // A list off a word boundary is not read.
    std::vector<u8> shifted(sizeof list + 1);
    std::memcpy(shifted.data() + 1, list, sizeof list);
    KZS_CHUNK_MODEL odd{shifted.data() + 1, nullptr, {0.0f, 0.0f, 0.0f}, 10.0f};
    EXPECT_EQ(RobotSpotBend(&odd, 0x4000, 0, out), -1);
    EXPECT_TRUE(out.empty());
}

TEST(Stage26Robot, LampGlowAndBeamDustFadeWithAge) {
    struct Case {
        s32 age;
        s32 grey, dustAlpha;
    };
    // grey = (cos(age / 64 turn) - 0.7071) / 0.2929 x 144; dust alpha the same over 30 frames x 191.
    // A glow lives 8 frames, a speck 24 (grey -1: no glow of that age).
    const Case cases[] = {{0, 144, 191}, {4, 106, 187}, {7, 32, 180}, {8, 0, 176}, {23, -1, 76}};
    for (const Case& c : cases) {
        const u32 glow = RobotGlowColour(c.age);
        if (c.grey >= 0) {
            EXPECT_NEAR((s32)(glow & 0xFF), c.grey, 1) << c.age;
            EXPECT_EQ(glow, (glow & 0xFF) * 0x01010101u) << c.age;
        }
        const u32 dust = RobotDustColour(c.age);
        EXPECT_NEAR((s32)(dust >> 24), c.dustAlpha, 1) << c.age;
        EXPECT_EQ(dust & 0x00FFFFFFu, 0x00FFFFFFu) << c.age;
    }
}

TEST(Stage26Eyes, PlacesNearerThan25ToTheCameraAreNotFree) {
    TaskData1 player{};
    player.pos = {100.0f, 0.0f, 50.0f};
    TaskData1* kept = PlayerData1Tbl[0];
    PlayerData1Tbl[0] = &player;
    CameraView view{};
    CameraView* keptView = CameraViewPtr[0];
    const s32 keptScreen = CameraCurScreen;
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    // The camera 5 above place 3: places 2 to 4 are within 25 of it, places 1 and 5 just beyond.
    const KZS_VECTOR o = {25.0f, 20.0f, 0.0f}; // place 3: a quarter turn
    view.pos = {player.pos.x + o.x, player.pos.y + o.y + 5.0f, player.pos.z + o.z};
    EyePlacesBuild();
    const s32 expected[] = {0, 1, 5, 6, 7, 8, 9, 10, 11};
    ASSERT_EQ(RobotFreeEyeCount, 9);
    for (s32 i = 0; i < 9; i++) EXPECT_EQ(RobotFreeEyes[i], expected[i]) << i;
    view.pos = {0.0f, 500.0f, 0.0f};
    EyePlacesBuild();
    EXPECT_EQ(RobotFreeEyeCount, 12);
    PlayerData1Tbl[0] = kept;
    CameraViewPtr[0] = keptView;
    CameraCurScreen = keptScreen;
    RobotFreeEyeCount = 0;
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

class Stage26Scenario : public GameScenario {
  protected:
    void SetUp() override {
        // The robots' circuit: a circle of radius 150 around the start, 40 above the floor.
        for (s32 i = 0; i < ROBOT_PATH_POINTS; i++) {
            const KZS_ANGLE a = (KZS_ANGLE)((i % ROBOT_PATH_SEGMENTS) * 65536 / ROBOT_PATH_SEGMENTS);
            loop[i] = {150.0f * kzSin(a), G + 20.0f, 150.0f * kzCos(a)};
        }
        Stage26RobotPath = loop;
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        Stage26RobotPath = nullptr;
        TwoPlayerMode = 0;
    }
    // Player 1 stood in robot n's search light, 45 ahead of it and on the floor.
    void StandInLight(s32 n) {
        const RobotWork* w = RobotTable[n];
        const KZS_VECTOR local = {0.0f, -9.92f, -45.0f};
        KZS_VECTOR at{};
        kzCalcPoint(&w->matrix, &at, &local, 0);
        PlayerData1Tbl[0]->pos = {at.x, G, at.z};
        PlayerData1Tbl[0]->action = 0;
    }
    void StandAt(f32 x, f32 z) {
        PlayerData1Tbl[0]->pos = {x, G, z};
        PlayerData1Tbl[0]->action = 0;
    }
    KZS_VECTOR loop[ROBOT_PATH_POINTS];
};

// Without a circuit of their own the robots fly the data module's: the first record of
// "pathlist_stg26_robot" (the writers' ring of radius 400, 60 above the floor).
TEST_F(Stage26Scenario, TheRobotsFlyTheDataModulesCircuit) {
    Stage26RobotPath = nullptr;
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    const auto* list = static_cast<const PathData*>(GetDataExport("pathlist_stg26_robot"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, ROBOT_PATH_POINTS);
    for (s32 f = 0; f < 30; f++) {
        Frame();
        for (s32 n = 0; n < 2; n++) {
            ASSERT_NE(RobotTable[n], nullptr) << n;
            const KZS_VECTOR p = RobotPositions[n];
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 400.0f, 0.1f) << f << " " << n;
            EXPECT_NEAR(p.y, G + 60.0f, 1e-3f) << f << " " << n;
        }
    }
}

// Without the robots' texture list neither the robot nor its light, spot, glows and dust are drawn,
// whatever list an earlier display left current.
TEST_F(Stage26Scenario, ARobotWithoutItsTextureListDrawsNothing) {
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    stage.dataModuleWithout = {"texlist_stg26_robot"};
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* robot = TaskFindByName("ObjectRobotExec");
    ASSERT_NE(robot, nullptr);
    RobotWork* w = SlotAs<RobotWork*>(robot->work56);
    ASSERT_NE(w, nullptr);
    w->visible = 1;
    w->glow[0] = {w->startPos, 1.0f, 0};
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (TaskRoutine draw : {ObjectRobotDisp, ObjectRobotLightDisp}) {
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        draw(robot);
        EXPECT_EQ(harness.gpu.draws.size(), before);
        EXPECT_EQ(kzCurrentTexState->texList, &other);
    }
}

TEST_F(Stage26Scenario, ARobotSpotsPlayerOneTheHideZoneLosesItAndTheAlarmSendsItsEyes) {
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    stage.setObjects = {{0, {0, 0, 1}, {300.0f, G, 0.0f}, {20.0f, 20.0f, 20.0f}, "HIDELIGHT"}};
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Frame();

    EXPECT_EQ(CurrentMode->init, Stage26Init);
    for (const char* name : {"BgClip", "FogExec", "BgExec", "MizugomiExec", "ObjectHideLightManager",
                             "ObjectHideColiManager", "FogRaderExec"})
        EXPECT_EQ(TaskCountByName(name), 1) << name;
    EXPECT_EQ(TaskCountByName("ObjectRobotExec"), 2);
    EXPECT_EQ(PlayerMotionTbl[216].motion, Stage26Motions[1].motion);
    EXPECT_EQ(PlayerMotionTbl[187].nodeCount, 62);
    EXPECT_EQ(SpecialIdleHook, Stage26HideLightHook);
    // The hunt: stage 25's hiding places, the data module's sixteen routes of point form 0 for the
    // moving pieces, and in one-player play the stage's own piece look.
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    const auto* routes = static_cast<const PathData*>(GetDataExport("pathlist_stg26_hunt"));
    ASSERT_NE(routes, nullptr);
    ASSERT_EQ(HuntPieceRouteCount, 16);
    ASSERT_NE(HuntPieceRoutes, nullptr);
    for (s32 i = 0; i < 16; i++) {
        EXPECT_EQ(HuntPieceRoutes[i]->points, routes[i].points) << i;
        EXPECT_EQ(HuntPieceRoutes[i]->form & PATH_FORM_MASK, 0) << i;
    }
    const auto* piece = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg26_piece"));
    const auto* second = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg26_piece2"));
    ASSERT_TRUE(piece && second);
    for (s32 k = 0; k < 3; k++) {
        EXPECT_EQ(EmeraldLook.model[k], piece->model) << k;
        EXPECT_EQ(EmeraldLook.glow[k], second->model) << k;
        EXPECT_EQ(EmeraldLook.texList[k], GetDataExport("texlist_stg26_piece")) << k;
    }
    EXPECT_EQ(EmeraldLook.spin, 192);
    EXPECT_FLOAT_EQ(EmeraldLook.bobAmplitude, 3.0f);
    EXPECT_EQ(EmeraldLook.bobRate, 384);
    // The stage's own sounds 0-9 (the ambient hum 9, the robots' and the radar's) are in its
    // table, each its own cue of the stage's sheet.
    for (SeId id = 0; id <= 9; id++) {
        const SeParam* se = SeParamLookup(id);
        ASSERT_NE(se, nullptr) << id;
        EXPECT_EQ(se->cue, id);
    }
    ASSERT_NE(RobotTable[0], nullptr);
    ASSERT_NE(RobotTable[1], nullptr);
    RobotWork* robot = RobotTable[0];
    EXPECT_EQ(robot->state, ROBOT_PATROL);
    // Started at points 120 and 270 and patrolling backward.
    EXPECT_LT(robot->point, 120);
    EXPECT_GT(robot->point, 90);
    EXPECT_LT(RobotTable[1]->point, 270);

    // In the light: chased within a few frames, and the radar turns orange-red.
    ASSERT_GE(Until(6,
                    [&] {
                        StandInLight(0);
                        return robot->state == ROBOT_CHASE;
                    }),
              0);
    Frame();
    EXPECT_EQ(RadarTint, (u32)RADAR_CHASE);
    EXPECT_EQ(RadarSpeed, 2.0f);
    EXPECT_EQ(RobotRadarOn, 1);

    // Into the dark corner: light record 5 once, and the robot has lost him.
    ASSERT_GE(Until(6,
                    [&] {
                        StandAt(300.0f, 0.0f);
                        return StageLightPlayer[0] == 5 && robot->state == ROBOT_PATROL;
                    }),
              0);
    EXPECT_EQ(Stage26PlayerHidden(), 1);
    EXPECT_EQ(Stage26HideLightHook(), 1);
    for (int f = 0; f < 10; f++) {
        StandAt(300.0f, 0.0f);
        Frame();
        EXPECT_EQ(StageLightPlayer[0], 5);
        EXPECT_NE(robot->state, ROBOT_CHASE);
    }
    // Out again: the stage's light comes back.
    ASSERT_GE(Until(4,
                    [&] {
                        StandAt(0.0f, 0.0f);
                        return StageLightPlayer[0] == StageLightPlayerDefault;
                    }),
              0);
    StandAt(0.0f, 0.0f);
    Frame();
    EXPECT_EQ(Stage26PlayerHidden(), 0);

    // Spotted again and kept in sight for 150 frames: the alarm and up to four eyes.
    ASSERT_GE(Until(10,
                    [&] {
                        StandInLight(0);
                        return robot->state == ROBOT_CHASE;
                    }),
              0);
    ASSERT_GE(Until(160,
                    [&] {
                        StandInLight(0);
                        return robot->state == ROBOT_ALARM;
                    }),
              0);
    EXPECT_EQ(RobotAlarmFlag, 1);
    const int eyes = TaskCountByName("ObjectEyeExec");
    EXPECT_GE(eyes, 1);
    EXPECT_LE(eyes, 4);
    EXPECT_EQ(RobotLiveEyes, eyes);
    // The eyes beam for 30 frames and spin away; then the robot patrols with its lamp off.
    ASSERT_GE(Until(120, [&] { return robot->state == ROBOT_PATROL; }), 0);
    EXPECT_EQ(TaskCountByName("ObjectEyeExec"), 0);
    EXPECT_EQ(RobotLiveEyes, 0);
    EXPECT_EQ(RobotAlarmFlag, 0);
    EXPECT_GT(robot->lampOff, 590);
    // With the lamp off no one is spotted (the robot may wait for the other to go ahead).
    for (int f = 0; f < 10; f++) {
        StandInLight(0);
        Frame();
        EXPECT_NE(robot->state, ROBOT_CHASE);
    }

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (const char* name : {"BgClip", "MizugomiExec", "ObjectRobotExec", "FogRaderExec"})
        EXPECT_EQ(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(Stage26MizugomiTask, nullptr);
    EXPECT_EQ(SpecialIdleHook, nullptr);
    EXPECT_NE(PlayerMotionTbl[216].motion, Stage26Motions[1].motion);
    EXPECT_EQ(HuntPieceRoutes, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, -1);
    EXPECT_EQ(EmeraldLook.spin, EmeraldLookDefault.spin);
    EXPECT_EQ(EmeraldLook.model[0], EmeraldLookDefault.model[0]);
}

// The second robot raises its alarm while the first one's eyes are still out: its eyes come from
// the places left, the count of live eyes stays the number of eyes flying, and both alarms end
// with the last of them.
TEST_F(Stage26Scenario, ASecondAlarmWhileEyesAreOutAddsEyesFromThePlacesLeft) {
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Frame();
    ASSERT_TRUE(RobotTable[0] && RobotTable[1]);
    RobotTable[0]->next = ROBOT_ALARM;
    Frame();
    ASSERT_EQ(RobotTable[0]->state, ROBOT_ALARM);
    const s32 first = TaskCountByName("ObjectEyeExec");
    ASSERT_EQ(first, 4);
    const s32 left = RobotFreeEyeCount; // some places lie within 25 of the camera
    ASSERT_GE(left, 1);
    const s32 second = left < 4 ? left : 4;
    std::vector<s32> used;
    for (s32 i = 0; i < RobotFreeEyeCount; i++) used.push_back(RobotFreeEyes[i]);
    // The places stand around player 1 as the first alarm found them (its first eye tells where):
    // player 1 moving on before the second alarm takes its eyes there all the same (around him
    // they were never probed).
    const auto placeOffset = [](s32 place) {
        const s32 a = place * 5461;
        return KZS_VECTOR{25.0f * kzSin(a), 20.0f, 25.0f * kzCos(a)};
    };
    Task* firstEye = TaskFindByName("ObjectEyeExec");
    ASSERT_TRUE(firstEye && firstEye->work56);
    const KZS_VECTOR o = placeOffset(SlotAs<EyeWork*>(firstEye->work56)->place);
    const KZS_VECTOR centre = {firstEye->data1->pos.x - o.x, firstEye->data1->pos.y - o.y,
                               firstEye->data1->pos.z - o.z};
    StandAt(PlayerData1Tbl[0]->pos.x + 40.0f, PlayerData1Tbl[0]->pos.z - 30.0f);
    Frame();
    RobotTable[1]->next = ROBOT_ALARM;
    Frame();
    ASSERT_EQ(RobotTable[1]->state, ROBOT_ALARM);
    EXPECT_EQ(TaskCountByName("ObjectEyeExec"), first + second);
    for (Task* eye : TaskRingLive(TaskLevelHeads[2], "ObjectEyeExec")) {
        const EyeWork* w = SlotAs<EyeWork*>(eye->work56);
        ASSERT_TRUE(w);
        const KZS_VECTOR off = placeOffset(w->place);
        const KZS_VECTOR at = {centre.x + off.x, centre.y + off.y, centre.z + off.z};
        EXPECT_NEAR(eye->data1->pos.x, at.x, 1e-3f) << w->place;
        EXPECT_NEAR(eye->data1->pos.y, at.y, 1e-3f) << w->place;
        EXPECT_NEAR(eye->data1->pos.z, at.z, 1e-3f) << w->place;
    }
    EXPECT_EQ(RobotLiveEyes, first + second);
    EXPECT_EQ(RobotFreeEyeCount, left - second);
    for (s32 i = 0; i < RobotFreeEyeCount; i++)
        EXPECT_NE(std::find(used.begin(), used.end(), RobotFreeEyes[i]), used.end()) << RobotFreeEyes[i];
    for (int f = 0; f < 150 && TaskCountByName("ObjectEyeExec") > 0; f++) {
        EXPECT_EQ(RobotLiveEyes, TaskCountByName("ObjectEyeExec")) << f;
        EXPECT_EQ(RobotAlarmFlag, 1) << f;
        Frame();
    }
    EXPECT_EQ(TaskCountByName("ObjectEyeExec"), 0);
    Frame();
    EXPECT_EQ(RobotLiveEyes, 0);
    EXPECT_EQ(RobotAlarmFlag, 0);
    Frame();
    EXPECT_NE(RobotTable[0]->state, ROBOT_ALARM);
    EXPECT_NE(RobotTable[1]->state, ROBOT_ALARM);
}

// A chase broken off by a pause of play (a mini event) gives the sight cylinders back their size:
// the robot waits with its own sight, and the next chase widens it seven times once, not again.
TEST_F(Stage26Scenario, AChaseBrokenOffByAPauseOfPlayGivesTheSightItsSizeBack) {
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Frame();
    RobotWork* robot = RobotTable[0];
    ASSERT_TRUE(robot && robot->body && robot->body->parent);
    const ColliInfo* sight = robot->body->parent->data1->colli;
    ASSERT_TRUE(sight && sight->shapes && sight->shapeCount == 2);
    const auto expectSight = [&](f32 k, const char* when) {
        EXPECT_FLOAT_EQ(sight->shapes[0].a, 30.0f * k) << when;
        EXPECT_FLOAT_EQ(sight->shapes[0].b, 25.0f * k) << when;
        EXPECT_FLOAT_EQ(sight->shapes[1].a, 50.0f * k) << when;
        EXPECT_FLOAT_EQ(sight->shapes[1].b, 25.0f * k) << when;
    };
    const auto chase = [&] {
        return Until(10, [&] {
            StandInLight(0);
            return robot->state == ROBOT_CHASE;
        });
    };
    ASSERT_GE(chase(), 0);
    expectSight(7.0f, "first chase");
    MiniEventActive = 1;
    for (int f = 0; f < 3; f++) {
        StandInLight(0);
        Frame();
    }
    EXPECT_EQ(robot->state, ROBOT_WAIT);
    expectSight(1.0f, "waiting through the pause");
    MiniEventActive = 0;
    ASSERT_GE(Until(10, [&] {
                  StandAt(0.0f, 0.0f);
                  return robot->state == ROBOT_PATROL;
              }),
              0);
    expectSight(1.0f, "patrolling again");
    ASSERT_GE(chase(), 0);
    expectSight(7.0f, "second chase");
}

// Under water the specks draw one quad for each point that lies in front (view z 0 or below,
// here under an identity view about the centre) while shown, none while hidden.
TEST_F(Stage26Scenario, TheSpecksDrawAQuadForEachSpeckInFrontWhileShown) {
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    const std::vector<uint8_t> water = PrsEncode(TextureArchiveImage(1)); // the specks' texture
    res.Put("stg26_water.PRS", std::string(water.begin(), water.end()));
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    ASSERT_NE(Stage26MizugomiTask, nullptr);
    ASSERT_EQ(Stage26MizugomiTask->disp, Stage26MizugomiDisp);
    TaskData1* d = Stage26MizugomiTask->data1;
    s32 n = 0;
    const KZS_VECTOR* pts = MizugomiPoints(Stage26MizugomiTask, &n);
    ASSERT_EQ(n, (s32)MIZUGOMI_POINTS);
    size_t front = 0;
    for (s32 i = 0; i < n; i++) front += d->pos.z + pts[i].z <= 0.0f;
    ASSERT_GT(front, 0u);
    GpuFixture harness;
    const u8 action = d->action;
    for (const u8 shown : {0, 1}) {
        kzInitMatrixStack();
        d->action = shown;
        const size_t before = harness.gpu.draws.size();
        Stage26MizugomiTask->disp(Stage26MizugomiTask);
        EXPECT_EQ(harness.gpu.draws.size() - before, shown == 0 ? front : 0u) << (int)shown;
    }
    d->action = action;
}

TEST_F(Stage26Scenario, AHuntersPunchBreaksTheChestAndTheWarpZoneCarriesPlayerOne) {
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    stage.setObjects = {{0, {0, 0, 0}, {-60.0f, G, 0.0f}, {0, 0, 0}, "TREASURE"},
                        {0, {0, 0, 0x4000}, {0.0f, G + 10.0f, -200.0f}, {0.0f, G, 400.0f}, "WARPCOLI"},
                        {0, {0, 0, 1}, {300.0f, G, 0.0f}, {20.0f, 20.0f, 20.0f}, "HIDELIGHT"},
                        {0, {0, 0, 0}, {-60.0f, G, 200.0f}, {0, 0, 4.0e9f}, "COFFIN"},
                        {0, {0, 0, 0}, {60.0f, G, 200.0f}, {0, 0, -5.5f}, "COFFIN"}};
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 60.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* chest = Placed(stg26::TYPE_TREASURE);
    Task* zone = Placed(stg26::TYPE_WARPCOLI);
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ((u16)zone->data1->timer, 0x4000);
    // The chest's box refuses pushes and guards; the coffins take their look from |p3| mod 3,
    // a parameter beyond any integer counting as the largest one.
    const ColliShape& box = chest->data1->colli->shapes[0];
    EXPECT_EQ(box.pushMask, 0x70);
    EXPECT_EQ(box.state, 0x0C);
    const struct {
        Task* coffin;
        const char* list;
    } looks[] = {{Placed(stg26::TYPE_COFFIN, 0), "texlist_stg26_coffin1"}, {Placed(stg26::TYPE_COFFIN, 1), "texlist_stg26_coffin2"}};
    for (const auto& c : looks) {
        ASSERT_NE(c.coffin, nullptr);
        kzCurrentTexState->texList = nullptr;
        c.coffin->disp(c.coffin);
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(c.list)) << c.list;
    }

    // A hero's punch only bumps; the treasure hunter's breaks it for good.
    for (int f = 0; f < 5; f++) {
        StandAt(-72.0f, 0.0f);
        PlayerData1Tbl[0]->action = 71;
        Frame();
    }
    EXPECT_NE(Placed(stg26::TYPE_TREASURE), nullptr);
    PlayerWorkTbl[0]->baseChar = 5;
    ASSERT_GE(Until(10,
                    [&] {
                        StandAt(-72.0f, 0.0f);
                        PlayerData1Tbl[0]->action = 72;
                        return Placed(stg26::TYPE_TREASURE) == nullptr;
                    }),
              0);

    // Hidden first (light record 5), then into the warp zone: the move on frame 75 faces
    // 0x4000 - 0x4000 = 0 and gives both players the stage's light back; play resumes at 116.
    ASSERT_GE(Until(6,
                    [&] {
                        StandAt(300.0f, 0.0f);
                        return StageLightPlayer[0] == 5;
                    }),
              0);
    ASSERT_GE(Until(10,
                    [&] {
                        StandAt(0.0f, -200.0f);
                        return WarpCounter(zone) > 0;
                    }),
              0);
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(InPlayFlag, 0);
    ASSERT_GE(Until(80, [&] { return WarpCounter(zone) >= WARP_ARRIVAL; }), 0);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, 0.0f, 0.01f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, 400.0f, 0.01f);
    EXPECT_EQ((u16)PlayerData1Tbl[0]->ang[1], 0);
    EXPECT_EQ(StageLightPlayer[0], StageLightPlayerDefault);
    EXPECT_EQ(StageLightPlayer[1], StageLightPlayerDefault);
    ASSERT_GE(Until(45, [&] { return WarpCounter(zone) == 0; }), 0);
    EXPECT_EQ(PlayEnded, 0);
    EXPECT_EQ(InPlayFlag, 1);
}

s32 OtherStand() {
    return 0;
}

TEST_F(Stage26Scenario, FiresTakeTheirSizesTheBowlItsLandChildAndAnotherStandHookStays) {
    SpecialIdleHook = OtherStand;
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    stage.setObjects = {{0, {0, 0, 0}, {60.0f, G, 0.0f}, {0, 1.0f, 0}, "FIREPOT"},
                        {0, {0, 0, 0}, {-60.0f, G, 0.0f}, {0, 40.0f, 0}, "TORCH"},
                        {0, {0, 0x2000, 0}, {0.0f, G, 200.0f}, {0, 0, 0}, "SNAKEPOT"}};
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* pot = Placed(60);
    Task* torch = Placed(62);
    Task* bowl = Placed(68);
    ASSERT_NE(pot, nullptr);
    ASSERT_NE(torch, nullptr);
    ASSERT_NE(bowl, nullptr);
    // p2 = 1: the flame capsule 74 up, 30 long; the pot cylinder 22 up.
    ASSERT_NE(pot->data1->colli, nullptr);
    EXPECT_EQ(pot->data1->colli->shapes[0].centre.y, 74.0f);
    EXPECT_EQ(pot->data1->colli->shapes[0].b, 30.0f);
    EXPECT_EQ(pot->data1->colli->shapes[0].attr, 0x400u);
    EXPECT_EQ(pot->data1->colli->shapes[1].centre.y, 22.0f);
    EXPECT_EQ(pot->exec, stg26::FirepotExec);
    EXPECT_LE(pot->spare, 15u);
    // p2 = 40: the torch stands 40 higher.
    EXPECT_EQ(torch->data1->pos.y, G + 40.0f);
    EXPECT_EQ(torch->data1->colli->shapes[2].angle[1], 0x2000);
    // The bowl: eight flames on its ring and a land child; both near bits within their radii.
    ASSERT_NE(bowl->child, nullptr);
    EXPECT_EQ(bowl->exec, stg26::SnakepotExec);
    EXPECT_EQ(bowl->data1->colli->shapeCount, 8);
    EXPECT_EQ(bowl->data1->colli->shapes[5].centre.x, 51.3906f);
    Task* child = bowl->child;
    StandAt(0.0f, 200.0f - 120.0f);
    Frame();
    Frame();
    EXPECT_NE(bowl->data1->status & 0x100, 0);
    EXPECT_EQ(child->data1->status & 0x100, 0);
    EXPECT_EQ(child->data1->pos.z, 200.0f);
    StandAt(0.0f, 200.0f - 110.0f);
    Frame();
    Frame();
    EXPECT_NE(child->data1->status & 0x100, 0);
    StandAt(0.0f, 200.0f - 130.0f);
    Frame();
    Frame();
    EXPECT_EQ(bowl->data1->status & 0x100, 0);
    EXPECT_EQ(LodFlagsForDistance(117.1f), 0x20000000u);
    EXPECT_EQ(LodFlagsForDistance(30.0f), 0x60000000u);
    EXPECT_EQ(LodFlagsForDistance(201.0f), 0u);

    // The stand-motion slot held another routine: the stage left it alone, and leaves it.
    EXPECT_EQ(SpecialIdleHook, OtherStand);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(SpecialIdleHook, OtherStand);
    SpecialIdleHook = nullptr;
}

// Sizes and heights that are no number or infinite read as 0: the fires, the bowl, the blade and
// the hiding zone keep the shapes and land of their plain sizes and stay where they are placed.
TEST_F(Stage26Scenario, PiecesWithDamagedSizesKeepThePlainShapesAndPlace) {
    const f32 bad[2] = {std::nanf(""), INFINITY};
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    for (s32 i = 0; i < 2; i++) {
        const f32 x = 300.0f * (f32)i, v = bad[i];
        stage.setObjects.push_back({0, {0, 0, 0}, {x + 60.0f, G, 0.0f}, {v, v, 0}, "FIREPOT"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x - 60.0f, G, 0.0f}, {0, v, 0}, "TORCH"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x - 60.0f, G, 60.0f}, {v, 0, 0}, "TORCH2"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x, G, 200.0f}, {v, v, 0}, "SNAKEPOT"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x + 60.0f, G, -60.0f}, {0, 0, v}, "PROPELLER"});
        stage.setObjects.push_back({0, {0, 0, 1}, {x, G, -100.0f}, {v, v, v}, "HIDECOLI"});
    }
    auto type = [](const char* name) {
        u16 t = 0;
        while (t < Stage26Objects.count && std::string(Stage26Objects.entries[t].name) != name) t++;
        return t;
    };
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    for (s32 i = 0; i < 2; i++) {
        Task* pot = Placed(type("FIREPOT"), i);
        Task* torch = Placed(type("TORCH"), i);
        Task* wall = Placed(type("TORCH2"), i);
        Task* bowl = Placed(type("SNAKEPOT"), i);
        Task* blade = Placed(type("PROPELLER"), i);
        Task* zone = Placed(type("HIDECOLI"), i);
        ASSERT_TRUE(pot && torch && wall && bowl && blade && zone) << i;
        ASSERT_TRUE(pot->data1->colli && wall->data1->colli && bowl->data1->colli && blade->data1->colli && zone->data1->colli);
        EXPECT_EQ(pot->data1->colli->shapes[0].centre.y, 37.0f) << i;
        EXPECT_EQ(pot->data1->colli->shapes[0].a, 9.0f) << i;
        EXPECT_EQ(torch->data1->pos.y, G) << i;
        EXPECT_EQ(wall->data1->colli->shapes[0].a, 3.0f) << i;
        EXPECT_EQ(bowl->data1->colli->shapes[5].centre.x, 51.3906f) << i;
        EXPECT_EQ(bowl->data1->colli->shapes[5].a, 5.0f) << i;
        ASSERT_NE(DynLandSlot(bowl), nullptr);
        EXPECT_EQ(DynLandSlot(bowl)->scale[1], 1.0f) << i;
        EXPECT_EQ(blade->data1->colli->shapes[0].b, 25.0f) << i;
        const ColliShape& z = zone->data1->colli->shapes[0];
        EXPECT_TRUE(z.a == 0.0f && z.b == 0.0f && z.c == 0.0f) << i << ": " << z.a << " " << z.b << " " << z.c;
    }
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

TEST(Stage26Decorations, TheSignGlowsUpInFourFramesAndFadesOverFiftyFour) {
    struct Case {
        s32 frame;
        u32 grey;
    };
    const Case cases[] = {{0, 0}, {1, 63}, {4, 255}, {5, 255}, {32, 127}, {59, 0}, {60, 0}, {64, 255}};
    for (const Case& c : cases) EXPECT_EQ(stg26::ArrowPulse(c.frame), c.grey * 0x01010101u) << c.frame;
}

TEST_F(Stage26Scenario, PropellersAreSolidOnlyWithoutP2AndTheSkullHasNoCollision) {
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    stage.setObjects = {{0, {0, 0, 0}, {60.0f, G, 0.0f}, {4.0f, 0.0f, 1.0f}, "PROPELLER"},
                        {0, {0, 0, 0}, {-60.0f, G, 0.0f}, {0.0f, 1.0f, 0.0f}, "PROPELLER"},
                        {0, {0, 0, 0}, {0.0f, G, 60.0f}, {0.0f, 0.0f, 1.0f}, "PROPELLER2"},
                        {0, {0, 0, 0}, {0.0f, G, -60.0f}, {0, 0, 0}, "NOCOLSKULL"},
                        {0, {0, 0, 0}, {30.0f, G, -60.0f}, {0, 0, 2.0f}, "ARROW"}};
    Start();
    DirectStart = {26, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* solid = Placed(77, 0);
    Task* loose = Placed(77, 1);
    Task* hub = Placed(88);
    Task* skull = Placed(93);
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(loose, nullptr);
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(skull, nullptr);
    ASSERT_NE(Placed(82), nullptr);
    ASSERT_NE(solid->data1->colli, nullptr);
    EXPECT_EQ(solid->data1->colli->shapes[0].centre.y, 50.0f); // 25 (p3 + 1)
    EXPECT_EQ(solid->data1->colli->shapes[0].b, 50.0f);
    EXPECT_EQ(loose->data1->colli, nullptr);
    ASSERT_NE(hub->data1->colli, nullptr);
    EXPECT_EQ(hub->data1->colli->shapes[0].a, 5.0f);
    EXPECT_EQ(hub->data1->colli->radius, 6.0f);
    EXPECT_EQ(skull->data1->colli, nullptr);
    EXPECT_EQ(skull->data1->action, 4);
}

TEST_F(Stage26Scenario, ATwoPlayerStartHasNoRobotAndNoRadar) {
    stage.stage = 26;
    stage.objectList = &Stage26Objects;
    Start();
    pads.input.SetPadConnected(1, true);
    DirectStart = {26, 0, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 4;
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && PlayerData1Tbl[1]; }), 0);
    Until(5, [] { return false; });
    EXPECT_EQ(TaskFindByName("ObjectRobotExec"), nullptr);
    EXPECT_EQ(TaskFindByName("FogRaderExec"), nullptr);
    EXPECT_EQ(TaskCountByName("ObjectHideLightManager"), 1);
    EXPECT_EQ(CameraViewPtr[1] != nullptr, true);
}

} // namespace
