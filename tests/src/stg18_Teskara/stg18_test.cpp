// Stage 18, the water world: the area classifier and its water heights, the underwater test at
// the surface, the fish school's active count, the currents' shapes and bubble cap; then the stage
// through the program's own path: the debris field, a ferry turtle that surfaces at once without
// enemies of kind 255, takes a boarded player across behind a black fade and waits at the far
// landing again after it is deleted, and a stacked crate broken under another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Enemy/enemy.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/o_contiron.h"
#include "src/datalib.h"
#include "src/path.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_hunt.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg18_Teskara/ef_ts_mizugomi.h"
#include "src/stg18_Teskara/o_ts_fish.h"
#include "src/stg18_Teskara/o_ts_kame.h"
#include "src/stg18_Teskara/o_ts_scenery.h"
#include "src/c_colli.h"
#include "src/stg18_Teskara/o_ts_tsubo.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/task.h"
#include "src/vibration.h"
#include "platform/recording_gpu.h"
#include "tests/support/game_scenario.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/list_draws.h"
#include "tests/support/made_block.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

// The pool rim's ground is live for whichever player stands at its height, the second one too.
TEST(Stage18Pool, TheRimStaysSolidUnderEitherPlayerAtItsHeight) {
    struct Case {
        KZS_VECTOR p1, p2;
        bool p2Exists, live;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 0.0f}, true, true},    // player 1 on the rim
        {{0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true, true},    // player 1 far above, player 2 on it
        {{0.0f, -30.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, true, true},   // player 1 near but below, player 2 on it
        {{0.0f, -30.0f, 0.0f}, {500.0f, 0.0f, 0.0f}, true, false}, // only a player at another height near
        {{0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false, false},  // one-player play: nobody on it
    };
    ColliShape body = {};
    body.form = COLLI_FORM_SPHERE;
    body.a = 5.0f;
    for (const Case& c : cases) {
        TaskData1 pd[2] = {};
        ColliInfo ci[2] = {};
        for (s32 i = 0; i < 2; i++) {
            ci[i].shapes = &body;
            ci[i].shapeCount = 1;
            pd[i].colli = &ci[i];
        }
        pd[0].pos = c.p1;
        pd[1].pos = c.p2;
        PlayerData1Tbl[0] = &pd[0];
        PlayerData1Tbl[1] = c.p2Exists ? &pd[1] : nullptr;
        TaskData1 poolData = {}, rimData = {};
        Task pool = {}, rim = {};
        pool.data1 = &poolData;
        rim.data1 = &rimData;
        rim.parent = &pool;
        stg18::PoolRimExec(&rim);
        EXPECT_EQ((rimData.status & 0x100) != 0, c.live) << c.p1.y << " " << c.p2.x << " " << c.p2Exists;
    }
    PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
}

// A piece whose size in the SET data is not a number or infinite stands at its model's size: the
// canoe still takes a near player onto its ground, the stake's and the pool's shapes keep the
// model's sizes (they were no number, or endless).
TEST(Stage18Scenery, APieceWithADamagedSizeStandsAtItsModelsSize) {
    ColliShape body = {};
    body.form = COLLI_FORM_SPHERE;
    body.a = 5.0f;
    ColliInfo ci = {};
    ci.shapes = &body;
    ci.shapeCount = 1;
    TaskData1 pd = {};
    pd.colli = &ci;
    pd.pos = {0.0f, 0.0f, 100.0f}; // within the canoe's 110 + 10 at size 1
    PlayerData1Tbl[0] = &pd;
    for (const f32 size : {std::nanf(""), INFINITY, -INFINITY}) {
        Task* canoe = TaskSpawn(TASK_DATA1, 2, stg18::CanoeCreate, "CANOE");
        Task* stake = TaskSpawn(TASK_DATA1, 2, stg18::StakeCreate, "STAKE");
        Task* pool = TaskSpawn(TASK_DATA1, 2, stg18::PoolCreate, "POOL");
        ASSERT_TRUE(canoe && stake && pool);
        for (Task* t : {canoe, stake, pool}) {
            t->data1->scale.x = size;
            t->exec(t);
        }
        stg18::SceneryExec(canoe);
        EXPECT_NE(canoe->data1->status & 0x100, 0) << size;
        ASSERT_TRUE(stake->data1->colli && pool->data1->colli);
        const ColliShape& post = stake->data1->colli->shapes[0];
        EXPECT_EQ(post.a, 2.5f) << size;
        EXPECT_EQ(post.b, 7.25f) << size;
        EXPECT_EQ(post.centre.y, 7.25f) << size;
        const ColliShape& wall = pool->data1->colli->shapes[0];
        EXPECT_EQ(wall.a, 25.0f) << size;
        EXPECT_EQ(wall.c, 5.0f) << size;
        EXPECT_EQ(wall.centre.z, 25.0f) << size;
        for (Task* t : {canoe, stake, pool}) TaskRelease(t);
    }
    PlayerData1Tbl[0] = nullptr;
}

TEST(Stage18Tables, AreasAndTheirWaterHeights) {
    struct Case {
        f32 x, y, z;
        u32 area;
    };
    const Case cases[] = {{611, 0, 459.9f, 0x100000}, {610, 0, 459.9f, 0x2},    {-251, 0, 800, 0x800},
                          {751, 0, 800, 0x1000},      {136, 300, 1000, 0x200000}, {137, 300, 1000, 0x400},
                          {137, 100, 1300, 0x200000}, {137, 150, 1300, 0x400},  {200, 150, 1300, 0x400000},
                          {200, 200, 1300, 0x400},    {200, 200, 1100, 0x400000}, {263, 150, 1300, 0x400}};
    for (const Case& c : cases) EXPECT_EQ(Stg18AreaOf(c.x, c.y, c.z), c.area) << c.x << " " << c.y << " " << c.z;
    struct Water {
        u32 area;
        f32 h;
    };
    const Water water[] = {{0x2, 0},       {0x100000, 0},   {0x400, 180}, {0x2000, 180}, {0x200000, 180},
                           {0x400000, 180}, {0x800, 245},   {0x1000, 245}};
    for (const Water& w : water) EXPECT_EQ(Stg18WaterHeightOfArea(w.area), w.h) << w.area;
    EXPECT_EQ(stg18::FishActiveCount(12, 50.0f, 155.0f), 12);
    EXPECT_EQ(stg18::FishActiveCount(12, 50.0f, 450.0f), 0);
    EXPECT_EQ(stg18::FishActiveCount(12, 50.0f, 302.5f), 6);
    EXPECT_EQ(stg18::BubbleCount(300.0f, 40.0f), 240); // an ordinary column: all it asks for
    EXPECT_EQ(stg18::BubbleCount(200.0f, 30.0f), 90);
    EXPECT_EQ(stg18::BubbleCount(100.0f, 20.0f), 20);
    EXPECT_EQ(stg18::BubbleCount(100.0f, 0.0f), 0);
}

// A current whose size from the data module asks for more bubbles than any integer holds is
// capped, and its log line tells the count that was asked for.
TEST(Stage18Tables, AHugeCurrentLogsTheBubblesItAskedFor) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(stg18::BubbleCount(85899345920.0f, 10.0f), BUBBLES_MAX); // 2^32 asked for
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("4294967296 bubbles"), std::string::npos) << log;
    EXPECT_EQ(log.find("-2147483648"), std::string::npos) << log;
}

class Stage18Views : public ::testing::Test {
  protected:
    void SetUp() override {
        for (s32 i = 0; i < 4; i++) kept[i] = CameraViewPtr[i];
        keptScreen = CameraCurScreen;
        keptMask = LandAreaMask[0];
        CameraViewPtr[0] = &view0;
        CameraViewPtr[2] = &view2;
        CameraCurScreen = 0;
    }
    void TearDown() override {
        for (s32 i = 0; i < 4; i++) CameraViewPtr[i] = kept[i];
        CameraCurScreen = keptScreen;
        LandAreaMask[0] = keptMask;
    }
    CameraView view0{}, view2{};
    CameraView* kept[4] = {};
    s32 keptScreen = 0, keptMask = 0;
};

TEST_F(Stage18Views, TheSurfaceCountsAsUnderwaterAndOtherScreensWriteOnlyTheirWord) {
    view0.pos = {0.0f, 180.0f, 1000.0f}; // the deep area, water at 180
    EXPECT_EQ(Stg18UnderWater(), 1);
    view0.pos.y = 185.0f;
    EXPECT_EQ(Stg18UnderWater(), 0);
    view0.pos.y = 100.0f;
    EXPECT_EQ(Stg18UnderWater(), 1);

    LandAreaMask[0] = 0;
    view2.pos = {700.0f, 0.0f, 0.0f};
    s32 word = 0;
    Stg18LandAreaSet(2, &word);
    EXPECT_EQ(word, 0x100000);
    EXPECT_EQ(LandAreaMask[0], 0);
    Stg18LandAreaSet(0, &word);
    EXPECT_EQ(LandAreaMask[0], 0x200000);
}

// A school whose box has a side that is not a number from the SET data keeps every fish at a
// place inside the box on that axis, thinking and turning included.
TEST_F(Stage18Views, AFishBoxWithASideThatIsNotANumberKeepsItsFishInside) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    const KZS_VECTOR cases[] = {{nan, 20.0f, 20.0f}, {20.0f, inf, 20.0f}, {20.0f, 20.0f, -inf}};
    view0.pos = {0.0f, 0.0f, 50.0f};
    for (const KZS_VECTOR& c : cases) {
        Task* task = TaskSpawn(TASK_DATA1 | TASK_WORK16, 2, NullRoutine, "FISH");
        ASSERT_NE(task, nullptr);
        task->data1->ang[2] = 6;
        task->data1->scale = c;
        stg18::FishCreate(task);
        const Fish* fish = stg18::FishOf(task);
        ASSERT_NE(fish, nullptr) << c.x << " " << c.y << " " << c.z;
        for (s32 f = 0; f < 70; f++) stg18::FishExec(task);
        const f32 side[3] = {c.x, c.y, c.z};
        for (s32 i = 0; i < 6; i++) {
            const f32 p[3] = {fish[i].pos.x, fish[i].pos.y, fish[i].pos.z};
            for (s32 k = 0; k < 3; k++) {
                ASSERT_TRUE(std::isfinite(p[k])) << i << " axis " << k << " side " << side[k];
                if (!std::isfinite(side[k])) {
                    EXPECT_EQ(p[k], 0.0f) << i << " axis " << k;
                }
            }
        }
        TaskRelease(task);
    }
}

// A fish looks toward the camera of the screen asked for: the heading from its world place (the
// box's centre and heading applied to its place in the box frame) to that camera, relative to the
// box's heading.
TEST_F(Stage18Views, AFishLooksTowardTheCameraOfItsScreen) {
    struct Case {
        s32 screen;
        KZS_ANGLE boxHeading;
        KZS_VECTOR box, fish, camera;
        s32 look;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 100}, 0},                // straight ahead
        {0, 0, {0, 0, 0}, {0, 0, 0}, {100, 0, 0}, 0x4000},           // a quarter turn to the side
        {0, 0x4000, {0, 0, 0}, {0, 0, 0}, {100, 0, 0}, 0},           // the same, in a turned box
        {0, 0x4000, {0, 0, 0}, {0, 0, 100}, {100, 0, 100}, -0x4000}, // the fish's place turned too
        {0, 0, {50, 0, 0}, {0, 0, 0}, {50, 0, -100}, -0x8000},       // behind, from the box's centre
        {2, 0, {0, 0, 0}, {0, 0, 0}, {-100, 0, 0}, -0x4000},         // another screen's camera
    };
    for (const Case& c : cases) {
        TaskData1 box{};
        box.pos = c.box;
        box.ang[1] = c.boxHeading;
        (c.screen == 0 ? view0 : view2).pos = c.camera;
        const s32 got = stg18::FishLookAngle(&box, c.screen, c.fish);
        EXPECT_LE(std::abs((s16)(got - c.look)), 2) << c.screen << " " << c.boxHeading << " got " << got;
    }
    CameraViewPtr[1] = nullptr; // a screen without a camera
    const TaskData1 none{};
    EXPECT_EQ(stg18::FishLookAngle(&none, 1, {0, 0, 0}), 0);
    EXPECT_EQ(stg18::FishLookAngle(nullptr, 0, {0, 0, 0}), 0);
}

constexpr f32 G = -20.0f;

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

// Player 1's scripted input after its own step: a jump press, or the ride action.
s32 g_rider = 0; // 1 press jump, 2 ride
void RiderInput(Task*) {
    if (!PlayerData1Tbl[0]) return;
    if (g_rider == 1) PlayerPad[0].press |= 0x4u;
    if (g_rider == 2) PlayerData1Tbl[0]->action = 86;
    if (g_rider == 3) PlayerData1Tbl[0]->action = 87;
}

class Stage18Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        g_rider = 0;
    }
};

TEST_F(Stage18Scenario, TheFerrySurfacesCarriesAPlayerAcrossAndWaitsAtTheFarLanding) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    stage.setObjects = {{0, {0, 0, 1}, {200.0f, -6.0f, 200.0f}, {0, 0, 0}, "KAME"},
                        {0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "TSCONT"},
                        {0, {0, 0, 0}, {-40.0f, G + 20.0f, 60.0f}, {0, 0, 0}, "TSCONT"}};
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    EXPECT_EQ(CurrentMode->init, Stage18Init);
    for (const char* name : {"BgClip", "BgExec", "Bg2Exec", "MizugomiExec"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(HuntPieceRouteCount, 8);
    EXPECT_EQ(PlayerMotionTbl[215].motion, Stage18Motions[2].motion);
    ASSERT_NE(PlayerMotionTbl[215].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[215].motion, GetDataExport("motion_stg18_player215"));

    // The debris: 1270 specks within 100 of the point between player 1 and the camera.
    ASSERT_NE(MizugomiTask, nullptr);
    KZS_VECTOR mid;
    PlayerCameraMidpoint(&mid);
    EXPECT_NEAR(MizugomiTask->data1->pos.x, mid.x, 0.01f);

    // No enemy of kind 255: the ferry waits at A from its first frame, boardable.
    Task* kame = Placed(stg18::TYPE_KAME);
    ASSERT_NE(kame, nullptr);
    EXPECT_EQ(EnemyKindCount[255], 0);
    EXPECT_EQ(kame->data1->action, KAME_AT_A);
    EXPECT_EQ(kame->data1->kind, KAME_BOARD_KIND);
    EXPECT_NEAR(kame->data1->pos.z, -70.0f, 0.001f);
    EXPECT_EQ(kame->setStatus->userByte, KAME_AT_A);
    // The turtle route is the data module's (one route of 141 points).
    const auto* route = static_cast<const PathData*>(GetDataExport("pathlist_stg18_kame"));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route[0].count, 141);
    EXPECT_EQ(static_cast<const void*>(stg18::TurtleRoutePoints()), route[0].points);
    // A swim step that is no number (a damaged SET speed) leaves the point where it was on its
    // segment, without an undefined conversion of the step's fraction.
    {
        const auto* pts = static_cast<const KZS_VECTOR*>(route[0].points);
        s32 seg = 5, pitch = 0, heading = 0;
        f32 fraction = 0.25f;
        KZS_VECTOR at = {};
        stg18::TurtleRouteAdvance(&seg, &fraction, std::nanf(""), &at, &pitch, &heading);
        EXPECT_EQ(seg, 5);
        EXPECT_FLOAT_EQ(fraction, 0.25f);
        EXPECT_NEAR(at.x, pts[5].x + (pts[6].x - pts[5].x) * 0.25f, 0.01f);
        EXPECT_NEAR(at.z, pts[5].z + (pts[6].z - pts[5].z) * 0.25f, 0.01f);
    }
    // A swim step of many laps (a SET speed far beyond the route) lands where its part beyond the
    // whole laps does, either way round: the point stays on the route.
    {
        const auto* pts = static_cast<const KZS_VECTOR*>(route[0].points);
        double lap = 0.0;
        for (s32 i = 0; i < 141; i++) {
            const KZS_VECTOR &a = pts[i], &b = pts[(i + 1) % 141];
            lap += std::sqrt((double)(b.x - a.x) * (b.x - a.x) + (double)(b.y - a.y) * (b.y - a.y) +
                             (double)(b.z - a.z) * (b.z - a.z));
        }
        for (const f32 rest : {10.0f, -10.0f}) {
            s32 seg = 5, segFar = 5, pitch = 0, heading = 0;
            f32 fraction = 0.25f, fractionFar = 0.25f;
            KZS_VECTOR at = {}, atFar = {};
            stg18::TurtleRouteAdvance(&seg, &fraction, rest, &at, &pitch, &heading);
            stg18::TurtleRouteAdvance(&segFar, &fractionFar, rest + (f32)(rest > 0.0f ? 40.0 * lap : -40.0 * lap),
                                      &atFar, &pitch, &heading);
            EXPECT_EQ(segFar, seg) << rest;
            EXPECT_NEAR(fractionFar, fraction, 0.05f) << rest;
            EXPECT_NEAR(atFar.x, at.x, 1.0f) << rest;
            EXPECT_NEAR(atFar.z, at.z, 1.0f) << rest;
        }
    }
    // It plays the data module's motions: waiting at A its rest motion, frame by frame; the camera
    // keeps a collision sphere of radius 20 at its carry point.
    {
        KameWork* k = stg18::KameWorkOf(kame);
        ASSERT_NE(k, nullptr);
        const auto* rest = static_cast<const KZS_MOTION*>(GetDataExport("motion_stg18_kame_rest"));
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(k->motion, rest);
        ASSERT_EQ(k->motionLength, (s32)rest->frameCount);
        for (int i = 0; i < 3; i++) {
            const s32 before = k->frame;
            Frame();
            EXPECT_EQ(k->frame, (before + 1) % k->motionLength);
        }
        ASSERT_NE(k->camera, nullptr);
        EXPECT_EQ(k->camera->area, 1);
        EXPECT_EQ(k->camera->size.x, 20.0f);
        EXPECT_EQ(k->camera->size.z, 400.0f);
        EXPECT_NEAR(k->camera->centre.z, k->carry.z, 0.001f);
    }

    // Player 1 lands on the shell: the boarding jump, then a jump press and the ride action.
    ASSERT_NE(StageTaskCreate(1, RiderInput, "RiderInput"), nullptr);
    PlayerSetPosition(0, 200.0f, 20.0f, -70.0f);
    KameWork* w = stg18::KameWorkOf(kame);
    ASSERT_GE(Until(60, [&] { return w->sub == 1; }), 0);
    EXPECT_GE(w->totalFrames, 1);
    // Each jump frame turns the player's facing 8/9 of the way to the turtle's back.
    {
        const s32 back = (KAME_HEADING_A & 0xFFFF) ^ 0x8000;
        w->facing = (back + 9000) & 0xFFFF;
        Frame();
        EXPECT_NEAR((s16)(back - w->facing), -1000, 2);
    }
    ASSERT_GE(Until(60, [&] { return w->sub == 2; }), 0);
    g_rider = 1;
    Frame();
    g_rider = 2;
    ASSERT_GE(Until(5, [&] { return kame->data1->action == KAME_TO_B; }), 0);
    g_rider = 0;
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(HudShown, 0);
    ASSERT_GE(Until(185, [&] { return kame->data1->action == KAME_AT_B; }), 170);
    EXPECT_EQ(PlayEnded, 0);
    EXPECT_EQ(HudShown, 1);
    EXPECT_NEAR(kame->data1->pos.z, KameLandingB.z, 0.001f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, KameLandingB.z, 30.0f);

    // Deleted while waiting at B, it comes back at B.
    kame->exec = TaskRelease;
    ASSERT_GE(Until(30, [&] { Task* t = Placed(stg18::TYPE_KAME); return t && t != kame && t->data1->action == KAME_AT_B; }), 0);
    EXPECT_NEAR(Placed(stg18::TYPE_KAME)->data1->pos.z, KameLandingB.z, 0.001f);
    // Its first frames keep it there: no enemy of kind 255 lifts only a submerged ferry to A.
    for (int i = 0; i < 3; i++) Frame();
    EXPECT_EQ(Placed(stg18::TYPE_KAME)->data1->action, KAME_AT_B);
    EXPECT_NEAR(Placed(stg18::TYPE_KAME)->data1->pos.z, KameLandingB.z, 0.001f);
    EXPECT_EQ(Placed(stg18::TYPE_KAME)->setStatus->userByte, KAME_AT_B);
    // Freed in the middle of a crossing (the stage left then), it gives the HUD back.
    Task* crossing = Placed(stg18::TYPE_KAME);
    crossing->data1->action = KAME_TO_A;
    HudShown = 0;
    TaskRelease(crossing);
    EXPECT_EQ(HudShown, 1);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(MizugomiTask, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, -1);
}

// The time limit runs out while the ferry carries player 1 (play stopped, the HUD hidden): the
// restarted stage shows its HUD again and plays.
TEST_F(Stage18Scenario, ARestartDuringTheCrossingGivesTheHudBack) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    stage.setObjects = {{0, {0, 0, 1}, {200.0f, -6.0f, 200.0f}, {0, 0, 0}, "KAME"}};
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* kame = Placed(stg18::TYPE_KAME);
    ASSERT_NE(kame, nullptr);
    ASSERT_NE(StageTaskCreate(1, RiderInput, "RiderInput"), nullptr);
    PlayerSetPosition(0, 200.0f, 20.0f, -70.0f);
    KameWork* w = stg18::KameWorkOf(kame);
    ASSERT_GE(Until(60, [&] { return w->sub == 2; }), 0);
    g_rider = 1;
    Frame();
    g_rider = 2;
    ASSERT_GE(Until(5, [&] { return kame->data1->action == KAME_TO_B; }), 0);
    g_rider = 0;
    for (int i = 0; i < 20; i++) Frame();
    ASSERT_EQ(HudShown, 0);
    StageEndCode = 5; // as the time limit does with lives left
    ASSERT_GE(Until(400, [] { return StageLoopState == 13; }), 0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    EXPECT_EQ(HudShown, 1);
    EXPECT_EQ(PlayEnded, 0);
}

// A swimming turtle whose height above its route is not a number or infinite (a damaged SET
// value) carries its rider at places that are numbers: the swim put the turtle, and the rider
// seated on its back, at no place.
TEST_F(Stage18Scenario, ASwimmingTurtleWithADamagedHeightSeatsItsRiderAtAPlace) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, -6.0f, 40.0f}, {1.0f, std::nanf(""), 0}, "KAME"},
                        {0, {0, 0, 0}, {0.0f, -6.0f, -40.0f}, {1.0f, INFINITY, 0}, "KAME"}};
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* turtles[2] = {Placed(stg18::TYPE_KAME, 0), Placed(stg18::TYPE_KAME, 1)};
    ASSERT_NE(StageTaskCreate(1, RiderInput, "RiderInput"), nullptr);
    for (Task* kame : turtles) {
        ASSERT_NE(kame, nullptr);
        ASSERT_EQ(kame->data1->action, KAME_SWIM);
    }
    g_rider = 3; // riding: each turtle seats player 1 on its back
    bool placed = true;
    Until(10, [&] {
        const KZS_VECTOR& p = PlayerData1Tbl[0]->pos;
        placed = placed && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        for (Task* kame : turtles) placed = placed && std::isfinite(kame->data1->pos.y);
        return false;
    });
    g_rider = 0;
    EXPECT_TRUE(placed);
}

// A camera deep inside a wide current hears it at the loudest level, not at a wrapped one.
TEST_F(Stage18Scenario, ACameraDeepInsideAWideCurrentHearsItLoudest) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    // A cone 400 wide at its foot (its few bubbles from the narrow top).
    stage.setObjects = {{0, {1, 0, 0}, {0.0f, G, 0.0f}, {400.0f, 40.0f, 10.0f}, "WIND"}};
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* current = Placed(stg18::TYPE_WIND);
    ASSERT_NE(current, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    const KZS_VECTOR& cam = CameraViewPtr[0]->pos;
    ASSERT_LT(std::sqrt(cam.x * cam.x + cam.z * cam.z) + std::fabs(cam.y - G), 250.0f); // 150 inside at least
    Frame();
    const s32 slot = SeFind(current, 6);
    ASSERT_GE(slot, 0);
    EXPECT_EQ((s32)SeTable->slots[slot].volume, 127);
}

// A column whose height in the SET data is not a number lifts nobody: the player standing in it
// keeps a position that is a number, and the current keeps no bubbles.
TEST_F(Stage18Scenario, AColumnWhoseHeightIsNotANumberLiftsNobody) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    stage.setObjects = {{0, {1, 0, 0}, {150.0f, G, -100.0f}, {30.0f, std::nanf(""), 30.0f}, "WIND"}};
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* current = Placed(stg18::TYPE_WIND);
    ASSERT_NE(current, nullptr);
    for (int f = 0; f < 5; f++) {
        PlayerSetPosition(0, 150.0f, G + 1.0f, -100.0f);
        Frame();
    }
    const KZS_VECTOR& p = PlayerData1Tbl[0]->pos;
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(current->data1->ang[2] & 1, 0);
}

TEST_F(Stage18Scenario, TheSideCurrentSparesTheRiderAndCratesAboveABrokenOneDrop) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 200.0f}, {30.0f, 100.0f, 0.0f}, "SIDEWIND"},
                        {0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "TSCONT"},
                        {0, {0, 0, 0}, {-40.0f, G + 20.0f, 60.0f}, {0, 0, 0}, "TSCONT"},
                        {0, {0, 0, 0}, {80.0f, G, 0.0f}, {0, 0, 0}, "SASA"},
                        {0, {0, 0, 0}, {-80.0f, G, 0.0f}, {20.0f, 20.0f, 20.0f}, "FISH"},
                        {0, {0, 0, 0}, {150.0f, G, -100.0f}, {30.0f, 200.0f, 30.0f}, "WIND"}};
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    // The upward current lifts a player standing in it.
    Task* current = Placed(stg18::TYPE_WIND);
    ASSERT_NE(current, nullptr);
    PlayerSetPosition(0, 150.0f, G, -100.0f);
    Frame();
    EXPECT_EQ(current->data1->ang[2] & 1, 1);
    // Entering it rumbles the pad once: 20 frames, strength 3, the length taken from the strength.
    ASSERT_GE(PlayerPort[0], 0);
    ASSERT_NE(VibTasks[PlayerPort[0]], nullptr);
    const VibRecord* vib = SlotAs<VibRecord*>(VibTasks[PlayerPort[0]]->work16->word[VIB_WORK_RECORD]);
    ASSERT_NE(vib, nullptr);
    EXPECT_EQ(vib->mode, VIB_MODE_STRENGTH);
    EXPECT_EQ(vib->strength, 3);
    EXPECT_EQ(vib->duration, 20);
    EXPECT_EQ(vib->length, 3);
    ASSERT_GE(Until(60, [] { return PlayerData1Tbl[0]->pos.y > G + 5.0f; }), 0);
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_EQ(current->data1->ang[2] & 1, 0);
    ASSERT_GE(Until(120, [] { return (PlayerData1Tbl[0]->status & 1) != 0; }), 0);
    // A school of no fish is inert.
    Task* fish = Placed(stg18::TYPE_FISH);
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(stg18::FishOf(fish), nullptr);
    // A bush rustles only for a player moving faster than 0.2.
    Task* bush = Placed(stg18::TYPE_SASA);
    ASSERT_NE(bush, nullptr);
    for (int f = 0; f < 5; f++) {
        PlayerSetPosition(0, 80.0f, G, 0.0f);
        Frame();
    }
    EXPECT_EQ(bush->userWord, 0u);
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerSetPosition(0, 80.0f, G, 0.0f);
                        PlayerWorkTbl[0]->spd.x = 0.5f;
                        return bush->userWord > 0;
                    }),
              0);
    // Above the water the debris is hidden.
    Frame();
    ASSERT_NE(MizugomiTask, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    if (CameraViewPtr[0]->pos.y > 3.0f) {
        EXPECT_EQ(MizugomiTask->data1->action, 1);
    }

    // Riding (action 87) the side current does not push; otherwise it posts request 8.
    ASSERT_NE(StageTaskCreate(1, RiderInput, "RiderInput"), nullptr);
    g_rider = 3;
    for (int f = 0; f < 5; f++) {
        PlayerSetPosition(0, 0.0f, G, 150.0f);
        Frame();
        EXPECT_FALSE((PlayerData1Tbl[0]->status & 0x1000) && PlayerData1Tbl[0]->index == 8) << f;
    }
    g_rider = 0;
    PlayerData1Tbl[0]->action = 0;
    PlayerSetPosition(0, 0.0f, G, 150.0f);
    Frame();
    EXPECT_TRUE((PlayerData1Tbl[0]->status & 0x1000) && PlayerData1Tbl[0]->index == 8);

    // A spin breaks the lower crate for 20 points; the upper one drops 20 and lands.
    Task* lower = Placed(stg18::TYPE_TSCONT, 0);
    Task* upper = Placed(stg18::TYPE_TSCONT, 1);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    const s32 score = Score;
    PlayerSetPosition(0, -54.0f, G, 60.0f);
    PlayerData1Tbl[0]->action = 0;
    Frame();
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [&] { return lower->data1->index != CONT_INTACT; }), 0);
    EXPECT_EQ(Score, score + 20);
    PlayerSetPosition(0, 100.0f, G, 0.0f);
    ASSERT_GE(Until(10, [&] { return upper->data1->scale.y > 0.0f; }), 0);
    EXPECT_EQ(upper->data1->scale.y, 20.0f);
    // The spinning player was stopped and his pad rumbles: 7 frames (kept as the shortest 15),
    // strength 3, the length taken from the strength.
    ASSERT_NE(VibTasks[PlayerPort[0]], nullptr);
    const VibRecord* stopVib = SlotAs<VibRecord*>(VibTasks[PlayerPort[0]]->work16->word[VIB_WORK_RECORD]);
    ASSERT_NE(stopVib, nullptr);
    EXPECT_EQ(stopVib->mode, VIB_MODE_STRENGTH);
    EXPECT_EQ(stopVib->strength, 3);
    EXPECT_EQ(stopVib->duration, 15);
    EXPECT_EQ(stopVib->length, 3);
    // Its 24 panels, one of each panel model of its look in the data module, fly off at 0.4 to 1.2
    // (slower than the common containers' 0.7 to 1.9); at most one step of the pieces' drag and
    // fall has passed when they are seen.
    const char* const kPanels[24] = {
        "object_stg18_cont0_panel00", "object_stg18_cont0_panel01", "object_stg18_cont0_panel02",
        "object_stg18_cont0_panel03", "object_stg18_cont0_panel04", "object_stg18_cont0_panel05",
        "object_stg18_cont0_panel06", "object_stg18_cont0_panel07", "object_stg18_cont0_panel08",
        "object_stg18_cont0_panel09", "object_stg18_cont0_panel10", "object_stg18_cont0_panel11",
        "object_stg18_cont0_panel12", "object_stg18_cont0_panel13", "object_stg18_cont0_panel14",
        "object_stg18_cont0_panel15", "object_stg18_cont0_panel16", "object_stg18_cont0_panel17",
        "object_stg18_cont0_panel18", "object_stg18_cont0_panel19", "object_stg18_cont0_panel20",
        "object_stg18_cont0_panel21", "object_stg18_cont0_panel22", "object_stg18_cont0_panel23"};
    std::vector<const void*> panelModels;
    for (const char* name : kPanels) {
        const auto* panel = static_cast<const KZS_OBJECT*>(GetDataExport(name));
        ASSERT_NE(panel, nullptr) << name;
        panelModels.push_back(panel->model);
    }
    // Per panel model, the speeds of the pieces that carry it.
    auto panelSpeeds = [&] {
        std::vector<std::vector<f32>> out(24);
        for (CrashPiece* p = CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr; p; p = p->next)
            for (size_t i = 0; i < panelModels.size(); i++)
                if (p->chunkModel == panelModels[i])
                    out[i].push_back(std::sqrt(p->vel.x * p->vel.x + p->vel.y * p->vel.y + p->vel.z * p->vel.z));
        return out;
    };
    ASSERT_GE(Until(10, [&] { return !panelSpeeds()[0].empty(); }), 0);
    const std::vector<std::vector<f32>> speeds = panelSpeeds();
    for (size_t i = 0; i < speeds.size(); i++) {
        ASSERT_EQ(speeds[i].size(), 1u) << kPanels[i];
        EXPECT_LT(speeds[i][0], 1.35f) << kPanels[i];
    }
    ASSERT_GE(Until(60, [&] { return upper->data1->scale.y == 0.0f && upper->data1->scale.z == 0.0f; }), 0);
    EXPECT_NEAR(upper->data1->pos.y, G, 0.001f);
}

// A hunter's attack bursts the pot into the pieces of its data module's piece tree (it burst into
// nothing before) and the broken pot stays broken when it comes back.
TEST_F(Stage18Scenario, APotBurstsIntoItsPiecesUnderAHuntersAttack) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 60.0f}, {0, 0, 0}, "TSUBO"}};
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* pot = Placed(stg18::TYPE_TSUBO);
    ASSERT_NE(pot, nullptr);
    const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg18_tsubo_parts"));
    ASSERT_NE(tree, nullptr);
    auto pieces = [&] {
        s32 n = 0;
        for (CrashPiece* p = CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr; p; p = p->next)
            if (p->chunkModel == tree->model) n++;
        return n;
    };
    EXPECT_EQ(pieces(), 0);
    PlayerWorkTbl[0]->baseChar = 4; // the treasure hunter
    ASSERT_GE(Until(20,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, G, 55.0f};
                        PlayerData1Tbl[0]->action = 72;
                        return pot->data1->action == TSUBO_BROKEN;
                    }),
              0);
    EXPECT_EQ(pot->setStatus->userByte, 1);
    ASSERT_GE(Until(5, [&] { return pieces() > 0; }), 0);
    EXPECT_EQ(pieces(), 1); // the writers' tree is one node
}

// The ring (in both looks), the pot, the small pot and the splash draw with their own texture
// lists of the data module and draw nothing where the module lacks that list (with another list
// current, they drew their models with it).
TEST(Stage18Draws, EachDisplayDrawsOnlyWithItsOwnTextureList) {
    struct Case {
        const char* list;
        void (*display)(Task*);
        s16 angX; // the ring's look in bit 4
    };
    const Case cases[] = {
        {"texlist_stg18_warp0", stg18::WarpDisplay, 0},
        {"texlist_stg18_warp1", stg18::WarpDisplay, 0x10},
        {"texlist_stg18_tsubo", stg18::TsuboDisplay, 0},
        {"texlist_stg18_tsubo_small", stg18::MiniTsuboDisplay, 0},
        {"texlist_stg18_splash00", stg18::EffectShibukiDisplay, 0},
    };
    for (const Case& c : cases) {
        const ListDraws draws = DrawsWithAndWithoutList(c.list, [&] {
            Task task{};
            TaskData1 data{};
            task.data1 = &data;
            data.pos = {0.0f, 0.0f, -60.0f};
            data.ang[0] = c.angX;
            data.byte3 = 60;
            data.scale = {1.0f, 1.0f, 1.0f};
            c.display(&task);
        });
        EXPECT_GT(draws.whole, 0u) << c.list;
        EXPECT_EQ(draws.lacking, 0u) << c.list << " lacking";
    }
}

// The debris specks: a random vector of the debris field is (0, length, 0) turned about x by b and
// then about z by a; the length is r x u, or r - 5u on a reseed (so 94 to 100 from the centre at
// radius 100 - u); a and b are u x 360 degrees. Three draws each, in the order length, a, b.
TEST(Stage18Debris, RandomVectorInSphereTakesLengthThenTwoAngles) {
    struct Case {
        f32 radius;
        s32 flag;
        std::vector<s32> draws;
        KZS_VECTOR want; // components compared by size: the turn's sense is the library's
    } cases[] = {
        {100.0f, 0, {16384, 0, 0}, {0.0f, 50.0f, 0.0f}},
        {100.0f, 0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}},
        {100.0f, 1, {0, 0, 0}, {0.0f, 100.0f, 0.0f}},
        {99.0f, 1, {32767, 0, 0}, {0.0f, 99.0f - 5.0f * (32767.0f / 32768.0f), 0.0f}},
        {100.0f, 0, {16384, 16384, 0}, {0.0f, 50.0f, 0.0f}},      // a half turn about z
        {100.0f, 0, {16384, 8192, 0}, {50.0f, 0.0f, 0.0f}},       // a quarter turn about z
        {100.0f, 0, {16384, 0, 8192}, {0.0f, 0.0f, 50.0f}},       // a quarter turn about x
        {100.0f, 0, {16384, 8192, 8192}, {0.0f, 0.0f, 50.0f}},    // about x first: z stays
    };
    for (const Case& c : cases) {
        ScriptedRandom random(c.draws);
        KZS_VECTOR v = {9.0f, 9.0f, 9.0f};
        RandomVectorInSphere(&v, c.radius, c.flag);
        EXPECT_EQ(random.used(), 3);
        EXPECT_NEAR(std::fabs(v.x), c.want.x, 1e-3f) << c.draws[0] << " " << c.draws[1] << " " << c.draws[2];
        EXPECT_NEAR(std::fabs(v.y), c.want.y, 1e-3f) << c.draws[0] << " " << c.draws[1] << " " << c.draws[2];
        EXPECT_NEAR(std::fabs(v.z), c.want.z, 1e-3f) << c.draws[0] << " " << c.draws[1] << " " << c.draws[2];
    }
}

// Stage 18's 1270 specks draw in the second further pass: a quad for each speck in front (here
// under an identity view about the centre) while shown, none while hidden.
// The constant alpha at each draw of the recording device, the outer watch called on.
std::vector<f32> g_drawAlphas;
void (*g_outerDraw)(plat::RecordingGpu&, const plat::GpuDrawRecord&) = nullptr;
void AlphaAtDraw(plat::RecordingGpu& gpu, const plat::GpuDrawRecord& d) {
    g_drawAlphas.push_back(ConstMaterialColour.a);
    if (g_outerDraw) g_outerDraw(gpu, d);
}

// The water surfaces and ripple sheets replace their material colours by the constant one at full
// alpha, whatever alpha an object's display left before them; the alpha is put back afterwards.
TEST_F(Stage18Scenario, TheWaterDrawsAtFullConstantAlphaAboveAndUnderWater) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    ASSERT_NE(Stage18BgExec, nullptr);
    ASSERT_NE(Stage18BgExec->disp3, nullptr);
    CameraView* view = CameraViewPtr[0];
    ASSERT_NE(view, nullptr);
    const KZS_VECTOR kept = view->pos;
    const s32 keptScreen = CameraCurScreen, keptMask = LandAreaMask[0];
    CameraCurScreen = 0;
    GpuFixture harness;
    g_outerDraw = plat::RecordingGpu::drawObserver;
    plat::RecordingGpu::drawObserver = AlphaAtDraw;
    // Lagoon (water at 0): the camera above it, then below it.
    for (const f32 y : {50.0f, -50.0f}) {
        kzInitMatrixStack();
        view->pos = {200.0f, y, 0.0f};
        LandAreaMask[0] = 0x2;
        ConstMaterialColour = {0.0f, 0.5f, 0.5f, 0.5f};
        g_drawAlphas.clear();
        Stage18BgExec->disp3(Stage18BgExec);
        // A surface and a ripple sheet.
        ASSERT_EQ(g_drawAlphas.size(), 2u) << y;
        for (const f32 a : g_drawAlphas) EXPECT_EQ(a, 1.0f) << y;
        EXPECT_EQ(ConstMaterialColour.a, 0.0f) << y;
    }
    plat::RecordingGpu::drawObserver = g_outerDraw;
    view->pos = kept;
    CameraCurScreen = keptScreen;
    LandAreaMask[0] = keptMask;
}

// The first water surface steps its picture with the frame clock, 15 + clock mod 14 above water
// and clock mod 15 under it, the clock counted as unsigned: past the top of the integers it goes
// on in its cycle and never takes a picture before or past its run.
TEST_F(Stage18Scenario, TheFirstSurfaceStepsItsPictureAtAnyClock) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(
        Until(400,
              [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
        0);
    ASSERT_NE(Stage18BgExec, nullptr);
    ASSERT_NE(Stage18BgExec->disp3, nullptr);
    CameraView* view = CameraViewPtr[0];
    ASSERT_NE(view, nullptr);
    const KZS_VECTOR kept = view->pos;
    const s32 keptScreen = CameraCurScreen, keptMask = LandAreaMask[0], keptFrame = GameFrameCount;
    CameraCurScreen = 0;
    GpuFixture harness;
    const struct {
        const char* surface;
        f32 y; // the camera above the lagoon's water at 0, or under it
        s32 frame;
        u16 picture;
    } cases[] = {
        {"object_stg18_suimen_above0", 50.0f, 5, 20},         {"object_stg18_suimen_above0", 50.0f, 29, 16},
        {"object_stg18_suimen_above0", 50.0f, INT32_MIN, 17}, {"object_stg18_suimen_above0", 50.0f, -1, 18},
        {"object_stg18_suimen_under0", -50.0f, 5, 5},         {"object_stg18_suimen_under0", -50.0f, 29, 14},
        {"object_stg18_suimen_under0", -50.0f, INT32_MIN, 8}, {"object_stg18_suimen_under0", -50.0f, -1, 0},
    };
    for (const auto& c : cases) {
        DataExportCache cache{};
        KZS_CHUNK_MODEL* model = DataChunkModelOnce(&cache, c.surface, "test");
        ASSERT_NE(model, nullptr) << c.surface;
        u16 list[] = {0x0001, 0x0008, 0xC000, 0x0009, 0x0003, 0x00FF};
        const MadeBlock lent(list, sizeof list); // lent to a model of the data module
        void* keptChunks = model->polygonChunks;
        model->polygonChunks = list;
        kzInitMatrixStack();
        view->pos = {200.0f, c.y, 0.0f};
        LandAreaMask[0] = 0x2;
        GameFrameCount = c.frame;
        Stage18BgExec->disp3(Stage18BgExec);
        EXPECT_EQ(list[2] & 0x3FFF, c.picture) << c.surface << " " << c.frame;
        EXPECT_EQ(list[2] & 0xC000, 0xC000) << c.surface << " " << c.frame;
        model->polygonChunks = keptChunks;
    }
    GameFrameCount = keptFrame;
    view->pos = kept;
    CameraCurScreen = keptScreen;
    LandAreaMask[0] = keptMask;
}

TEST_F(Stage18Scenario, TheDebrisSpecksDrawAQuadForEachSpeckInFrontWhileShown) {
    stage.stage = 18;
    stage.objectList = &Stage18Objects;
    const std::vector<uint8_t> objects =
        PrsEncode(TextureArchiveNamed({"ts_awa"}, 900)); // the specks' texture
    res.Put("objtex_stg18.PRS", std::string(objects.begin(), objects.end()));
    Start();
    DirectStart = {18, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    ASSERT_NE(MizugomiTask, nullptr);
    ASSERT_NE(MizugomiTask->disp2, nullptr);
    EXPECT_EQ(MizugomiTask->disp, nullptr);
    TaskData1* d = MizugomiTask->data1;
    s32 n = 0;
    const KZS_VECTOR* pts = MizugomiPoints(MizugomiTask, &n);
    ASSERT_EQ(n, 1270);
    size_t front = 0;
    for (s32 i = 0; i < n; i++) front += d->pos.z + pts[i].z <= 0.0f;
    ASSERT_GT(front, 0u);
    GpuFixture harness;
    const u8 action = d->action;
    for (const u8 shown : {0, 1}) {
        kzInitMatrixStack();
        d->action = shown;
        const size_t before = harness.gpu.draws.size();
        MizugomiTask->disp2(MizugomiTask);
        EXPECT_EQ(harness.gpu.draws.size() - before, shown == 0 ? front : 0u) << (int)shown;
    }
    d->action = action;
}

} // namespace
