// Stage 25, the tomb hunt, and the shared stage helpers: the area and water tables, the floor
// lights, the camera-under-surface test, the scaled draws and the player-touch query; then the
// stage through the program's own path (direct start, game-mode machine, stage frame loop): its
// tasks, motions and hunt tables, two stacked crates broken by a spin, and a free that leaves
// nothing of the stage behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/shader_manager.h"
#include "src/datalib.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_contiron.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_file.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg08_rendel/stg08.h"
#include "src/random.h"
#include "src/stg25_Yorrik/o_dc_bat.h"
#include "src/stg25_Yorrik/o_dc_bug.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/stg25_Yorrik/o_dc_torch.h"
#include "src/stg25_Yorrik/o_dc_torch2.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg25_Yorrik/o_dc_mecha.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg25_Yorrik/o_dc_mikoshi.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/stg25_Yorrik/o_lionhead.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/stg25_Yorrik/o_dc_spinner.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/OBJECT/o_emerald.h"
#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzrender.h"
#include "src/stg25_Yorrik/o_dc_painting.h"
#include "src/stg25_Yorrik/o_dc_mouth.h"
#include "src/stg25_Yorrik/o_dc_store.h"
#include "src/stg25_Yorrik/o_dc_map.h"
#include "src/stg25_Yorrik/o_dc_biribiri.h"
#include "src/player_request.h"
#include "src/score.h"
#include "platform/system.h"
#include "tests/support/game_scenario.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/warp_counter.h"

namespace {

TEST(Stage25Tables, AreaOfTheCameraAndWaterUnderIt) {
    struct Area {
        f32 x, y, z;
        u32 bit;
    };
    const Area areas[] = {{0, 0, 700, 0x200000},   {0, 0, 100, 0x1000},     {0, -40, 100, 0x800},
                          {300, 0, -700, 0x8},     {300, 0, -400, 0x8000},  {0, 0, 1100, 0x400000},
                          {1100, 0, 0, 0x80000000}, {300, 0, 400, 0x4000},  {450, 0, 700, 0x4},
                          {-300, 0, 400, 0x2000},  {-450, 0, 700, 0x2},     {0, 0, 300, 0x20},
                          {0, -40, -700, 0x10000}};
    for (const Area& a : areas) EXPECT_EQ(Stage25AreaOf(a.x, a.y, a.z), a.bit) << a.x << " " << a.y << " " << a.z;

    struct Water {
        f32 x, z, h;
    };
    const Water water[] = {{-700, -700, -95}, {-600, -600, -10}, {800, -800, 10}, {900, -800, -40},
                           {-750, -750, -45}, {-720, -720, -45}, {-820, -750, -95}, {0, 500, -20000}};
    for (const Water& w : water) EXPECT_EQ(Stage25WaterHeightAt(w.x, w.z), w.h) << w.x << " " << w.z;
}

TEST(Stage25Tables, FloorTilesRiseForFiveFramesAndFadeToAFloorOfOneFifth) {
    EXPECT_EQ(FloorTileColour(1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(FloorTileColour(0.0f), 0xFF503C32u);
    EXPECT_EQ(FloorTileColour(0.5f), 0xFFA79D98u);
    struct Case {
        s32 frame, phase;
        f32 f;
    };
    const Case cases[] = {{0, 0, 0.2f},   {2, 0, 0.5f},           {4, 0, 1.0f},  {5, 0, 1.0f},
                          {62, 0, 0.5f},  {119, 0, 0.2f},         {179, 0, 0.2f}, {180, 0, 0.2f},
                          {0, 1, 59.0f / 114.0f}, {120, 1, 0.2f}, {60, 3, 59.0f / 114.0f}, {121, 1, 0.25f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Stage25TileBrightness(c.frame, c.phase), c.f) << c.frame << " " << c.phase;
}

TEST(Stage25Tables, SandglassTickAndDoorStepLengths) {
    EXPECT_EQ(SandglassTickInterval(600.0f, 0), 62);
    EXPECT_EQ(SandglassTickInterval(600.0f, 600), 2);
    EXPECT_EQ(SandglassTickInterval(600.0f, 300), 32);
    // A SET duration beyond what an s32 holds: the frames left stay as many as it holds.
    EXPECT_EQ(SandglassTickInterval(3.0e9f, 0), (s32)(1 + (2147483647LL + 15) / 10));
    // The running stream's frame: count / duration x 59, within 0..59 for any duration.
    struct Run {
        f32 duration;
        s32 count;
        f32 frame;
    };
    const Run runs[] = {{600.0f, 300, 29.5f}, {600.0f, 600, 59.0f}, {0.0f, 1, 0.0f},
                        {1.0e-30f, 1, 59.0f}, {-5.0f, 1, 0.0f},     {std::nanf(""), 1, 0.0f}};
    for (const Run& r : runs) EXPECT_FLOAT_EQ(SandglassRunFrame(r.duration, r.count), r.frame) << r.duration;
    struct Door {
        f32 duration, step;
        s32 dust;
    };
    const Door doors[] = {{600.0f, 33.6875f, 33}, {300.0f, 16.1875f, 16}, {240.0f, 12.6875f, 25}, {100.0f, 4.5625f, 15}};
    for (const Door& d : doors) {
        EXPECT_FLOAT_EQ(DoorStepLength(d.duration), d.step) << d.duration;
        EXPECT_EQ(DoorDustInterval(d.duration), d.dust) << d.duration;
    }
    // Near 22 frames the step is nothing (and below, negative): such a door shuts at once.
    EXPECT_LT(DoorStepLength(22.0f), 1.0f);
    EXPECT_LT(DoorStepLength(10.0f), 1.0f);
}

class StageDrawHelpers : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        keptView = CameraViewPtr[0];
        keptScreen = CameraCurScreen;
        CameraViewPtr[0] = &view;
        CameraCurScreen = 0;
    }
    void TearDown() override {
        CameraViewPtr[0] = keptView;
        CameraCurScreen = keptScreen;
    }
    CameraView view{};
    CameraView* keptView = nullptr;
    s32 keptScreen = 0;
};

TEST_F(StageDrawHelpers, CameraViewBottomCheckLooksForTheViewsLowerEdgeUnderTheSurface) {
    struct Case {
        f32 above; // camera height above the surface
        s32 pitch;
        s32 result;
    };
    // The edge point of a level view lies 0.525 below the camera.
    const Case cases[] = {{0.4f, 0, 1}, {0.6f, 0, 0}, {0.0f, 0, 1}, {3.0f, 0, 0}, {3.0001f, 0, 0}, {-0.1f, 0, 0},
                          // looking 30 degrees down the edge dips further (0.525 cos + sin = 0.95)
                          {0.9f, 0xFFFF - 0x1555 + 1, 1}, {1.0f, 0xFFFF - 0x1555 + 1, 0},
                          // looking up 30 degrees it rises above the camera
                          {0.1f, 0x1555, 0}};
    for (const Case& c : cases) {
        view.pos = {10.0f, 5.0f + c.above, -3.0f};
        view.ang[0] = c.pitch;
        EXPECT_EQ(CameraViewBottomCheck(5.0f), c.result) << c.above << " pitch " << c.pitch;
    }
    // A camera exactly 3 above passes the height test (and the edge stays above the surface).
    view.ang[0] = 0;
    view.pos.y = 5.0f + 3.0f;
    EXPECT_EQ(CameraViewBottomCheck(5.0f), 0);
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base); // the pushed matrix is popped
}

TEST_F(StageDrawHelpers, ScaledDrawsScaleTheCurrentMatrixAndPutTheRadiusBack) {
    KZS_MESH_MODEL mesh{};
    mesh.radius = 7.0f;
    ASSERT_EQ(kzPushMatrix(), 1);
    *kzMatrixStack.current = kzUnitMatrix;
    DrawMeshModelScaled(&mesh, 2.0f, 0.5f, 1.0f);
    EXPECT_EQ(mesh.radius, 7.0f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[0], 2.0f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[5], 0.5f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[10], 1.0f);
    *kzMatrixStack.current = kzUnitMatrix;
    kzTranslate(kzMatrixStack.current, 1.0f, 2.0f, 3.0f);
    DrawMeshModelUniform(&mesh, 3.0f);
    EXPECT_EQ(mesh.radius, 7.0f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[0], 3.0f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[10], 3.0f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[3], 1.0f); // the translation stays
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[11], 3.0f);
    // A tinted draw of a model without a coloured-vertex list draws it plainly and keeps it.
    u32 words[2] = {0x00000010u, 0xFFu};
    KZS_CHUNK_MODEL chunk{words, nullptr, {0, 0, 0}, 4.0f};
    ModelDrawScaledTinted(&chunk, 1.0f, 1.0f, 1.0f, 0x80FFFFFFu);
    ModelDrawScaledTinted(&chunk, 1.0f, 3.0f, 2.0f, 0xFFFFFFFFu);
    EXPECT_EQ(chunk.vertexChunks, static_cast<void*>(words));
    EXPECT_EQ(chunk.radius, 4.0f);
    kzPopMatrix();
}

TEST_F(StageDrawHelpers, PlacedAndAdditiveDrawsPutBackTheRadiusAndEveryStateWordTheyChange) {
    KZS_MESH_MODEL mesh{};
    mesh.radius = 5.0f;
    ASSERT_EQ(kzPushMatrix(), 1);
    *kzMatrixStack.current = kzUnitMatrix;
    const KZS_VECTOR scale = {2.0f, 0.5f, 1.0f}, at = {10.0f, 0.0f, 0.0f};
    const KZS_ANGLE ang[3] = {0, 0x4000, 0};
    DrawMeshModelPlaced(&scale, &at, ang, &mesh, 60.0f);
    EXPECT_EQ(mesh.radius, 5.0f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[0], 2.0f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[5], 0.5f);
    kzPopMatrix();
    // The glow draw leaves the draw-control word, strip masks, constant colour and blend as found.
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    const KzColourF colour = ConstMaterialColour;
    const u32 attribute = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    u32 words[2] = {0x00000010u, 0xFFu};
    KZS_CHUNK_MODEL chunk{words, nullptr, {0, 0, 0}, 4.0f};
    DrawModelAdditiveTint(&chunk, 0xA0C0A0A0u);
    DrawModelAdditiveTint(&chunk, 0xFFFFFFFFu);
    EXPECT_EQ(DrawCtrlFlags, flags);
    EXPECT_EQ(StripFlagAndMask, andMask);
    EXPECT_EQ(StripFlagOrMask, orMask);
    EXPECT_EQ(ConstMaterialColour.a, colour.a);
    if (kzCurrentTexState) {
        EXPECT_EQ(kzCurrentTexState->attribute, attribute);
    }
    EXPECT_EQ(chunk.vertexChunks, static_cast<void*>(words));
}

TEST(ModelTextureNumberTest, WritesTheFirstTextureChunkKeepingItsTwoFlagBits) {
    // A bit chunk, a texture chunk (type 8, flags 0xC000 in its word), a second texture chunk,
    // the end.
    u16 list[] = {0x0001, 0x0008, 0xC005, 0x0009, 0x0003, 0x00FF};
    KZS_CHUNK_MODEL model{nullptr, list, {0, 0, 0}, 1.0f};
    const struct {
        s32 number;
        u16 word;
    } cases[] = {{12, 0xC00C}, {63, 0xC03F}, {0x4001, 0xC001}};
    for (const auto& c : cases) {
        EXPECT_EQ(ModelTextureNumberSet(&model, c.number), 1);
        EXPECT_EQ(list[2], c.word) << c.number;
        EXPECT_EQ(list[4], 0x0003); // only the first
    }
    u16 bare[] = {0x0001, 0x00FF};
    KZS_CHUNK_MODEL none{nullptr, bare, {0, 0, 0}, 1.0f};
    EXPECT_EQ(ModelTextureNumberSet(&none, 3), 0);
    EXPECT_EQ(ModelTextureNumberSet(nullptr, 3), 0);
}

// The line of sight from the screen's player to its camera against a door at (100, 0, 0) that
// faces +x (y angle 0x4000): the upright door spans z -25..25 (with 5 to spare) and y -10..50.
TEST(DoorLineOfSightTest, CrossesOnlyWhereTheSegmentMeetsTheDoorsFace) {
    TaskData1 dd{};
    dd.pos = {100.0f, 0.0f, 0.0f};
    dd.ang[1] = 0x4000;
    dd.scale.x = 1.0f;
    Task door{};
    door.data1 = &dd;
    TaskData1 pd{};
    CameraView view{};
    TaskData1* keptPlayer = PlayerData1Tbl[0];
    CameraView* keptView = CameraViewPtr[0];
    const s32 keptScreen = CameraCurScreen;
    PlayerData1Tbl[0] = &pd;
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    struct Case {
        KZS_VECTOR player, camera;
        s32 wall, floor;
    };
    const Case cases[] = {
        {{120.0f, 0.0f, 0.0f}, {60.0f, 20.0f, 0.0f}, 1, 0},    // straight through the middle
        {{120.0f, 0.0f, 29.0f}, {60.0f, 20.0f, 29.0f}, 1, 0},  // within the 5 to spare
        {{120.0f, 0.0f, 31.0f}, {60.0f, 20.0f, 31.0f}, 0, 0},  // past the edge
        {{120.0f, 0.0f, 0.0f}, {80.0f, 120.0f, 0.0f}, 0, 0},   // over the top (crosses at y 60)
        {{120.0f, 0.0f, 0.0f}, {110.0f, 20.0f, 0.0f}, 0, 0},   // both in front
        {{110.0f, 20.0f, 10.0f}, {90.0f, -20.0f, 10.0f}, 1, 1}, // through the floor plane too
    };
    for (const Case& c : cases) {
        pd.pos = c.player;
        view.pos = c.camera;
        EXPECT_EQ(DoorLineOfSightWall(&door), c.wall) << c.player.z << " " << c.camera.y;
        EXPECT_EQ(DoorLineOfSightFloorPlane(&door), c.floor) << c.player.z << " " << c.camera.y;
    }
    PlayerData1Tbl[0] = keptPlayer;
    CameraViewPtr[0] = keptView;
    CameraCurScreen = keptScreen;
}

TEST(ScorpionPlaceTest, AnOddSecondParameterLaysTheCarvingFlat) {
    struct Case {
        f32 p2;
        bool flat;
    } cases[] = {{0.0f, false}, {1.0f, true}, {2.0f, false}, {3.5f, true}, {-1.0f, true}};
    for (const Case& c : cases) {
        TaskData1 d{};
        d.pos = {5.0f, 6.0f, 7.0f};
        d.ang[1] = 0x4000;
        d.scale.y = c.p2;
        KZS_MATRIX m = kzUnitMatrix;
        KZS_ANGLE lights[3] = {1, 1, 1};
        stg25::ScorpionPlace(&d, &m, lights);
        // The carving's own up axis: still up when it stands, level when it lies.
        EXPECT_NEAR(m.m[5], c.flat ? 0.0f : 1.0f, 1e-4f) << c.p2;
        EXPECT_FLOAT_EQ(m.m[3], 5.0f);
        // The lights' angles (applied Z, Y, X) turn as the SET angles do.
        KZS_MATRIX lit = kzUnitMatrix;
        kzRotateZYX(&lit, lights[2], lights[1], lights[0]);
        KZS_MATRIX set = kzUnitMatrix;
        kzRotateY(&set, 0x4000);
        for (s32 k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(lit.m[k], set.m[k], 1e-3f) << k;
    }
}

// A fan starts at a random turn over the whole circle: trunc(r x 65535) with r = rand / 32768.
TEST(FanStartTest, TheRandomStartingTurnSpansTheWholeCircle) {
    struct Case {
        s32 rand;
        u32 turn;
    } cases[] = {{0, 0u}, {16384, 32767u}, {32767, 65533u}};
    for (const Case& c : cases) {
        static s32 value;
        value = c.rand;
        GameRandomHook = [] { return value; };
        SetStatus status{};
        status.flags = SET_STATUS_ALIVE | SET_STATUS_NOCULL;
        Task* fan = TaskSpawn(TASK_DATA1, 2, nullptr, "fan");
        ASSERT_NE(fan, nullptr);
        fan->setStatus = &status;
        stg25::FanCreate(fan);
        GameRandomHook = nullptr;
        EXPECT_EQ(fan->exec, stg25::FanExec);
        EXPECT_EQ(fan->spare, c.turn) << c.rand;
        fan->setStatus = nullptr;
        TaskRelease(fan);
    }
}

TEST(ColliHitHasPlayerTest, CountsBodiesOfThePlayerUpToTheFirstEmptyEntry) {
    // Objects of players 0 and 1 (kind 5) with body collision records (list 0), and a stage
    // object (list 4).
    ColliInfo bodyColli{}, objColli{};
    bodyColli.kind = 0;
    objColli.kind = 4;
    TaskData1 p0{}, p1{}, obj{};
    p0.kind = 5;
    p0.index = 0;
    p0.colli = &bodyColli;
    p1.kind = 5;
    p1.index = 1;
    p1.colli = &bodyColli;
    obj.kind = 5;
    obj.index = 1;
    obj.colli = &objColli;
    Task t0{}, t1{}, tObj{};
    t0.data1 = &p0;
    t1.data1 = &p1;
    tObj.data1 = &obj;

    ColliInfo mine{};
    for (ColliHit& h : mine.hits) h = {0, 255, 0, nullptr};
    mine.hits[0] = {0, 1, 0, &t0};   // player 0's second shape: not its body
    mine.hits[1] = {0, 0, 0, &tObj}; // list 4
    mine.hits[2] = {0, 0, 0, &t1};
    mine.hits[4] = {0, 0, 0, &t0};   // after the empty entry 3
    EXPECT_EQ(ColliHitHasPlayer(&mine, 1), 1);
    EXPECT_EQ(ColliHitHasPlayer(&mine, 0), 0);
    mine.hits[3] = {0, 0, 0, &t0};
    EXPECT_EQ(ColliHitHasPlayer(&mine, 0), 1);
    EXPECT_EQ(ColliHitHasPlayer(&mine, 2), 0);
    EXPECT_EQ(ColliHitHasPlayer(nullptr, 0), 0);

    // A child answers with its parent's own number: a player task's (byte 0 of its record), but
    // none for an object of a player, whose index byte counts only when it has no parent.
    PlayerWork work{};
    work.pl = 3;
    TaskData1 playerData{}, childData{};
    playerData.kind = 1;
    childData.kind = 5;
    childData.index = 2;
    childData.colli = &bodyColli;
    Task playerTask{}, child{};
    playerTask.data1 = &playerData;
    playerTask.work16 = reinterpret_cast<TaskWork16*>(&work);
    child.data1 = &childData;
    ColliInfo childHits{};
    for (ColliHit& h : childHits.hits) h = {0, 255, 0, nullptr};
    childHits.hits[0] = {0, 0, 0, &child};
    child.parent = &playerTask;
    EXPECT_EQ(ColliHitHasPlayer(&childHits, 3), 1);
    EXPECT_EQ(ColliHitHasPlayer(&childHits, 2), 0);
    child.parent = &t1; // an object of player 1 has no own number
    EXPECT_EQ(ColliHitHasPlayer(&childHits, 1), 0);
    EXPECT_EQ(ColliHitHasPlayer(&childHits, 2), 0);
    child.parent = nullptr;
    EXPECT_EQ(ColliHitHasPlayer(&childHits, 2), 1);
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

class Stage25Scenario : public GameScenario {
  protected:
    // Walks player 1 along +x from (x, G, 0) for n frames; the x it reaches.
    f32 WalkEast(f32 x, s32 frames) {
        PlayerSetPosition(0, x, G, 0.0f);
        for (s32 f = 0; f < frames; f++) {
            PlayerSetVelocity(0, 1.5f, 0.0f, 0.0f);
            Frame();
        }
        return PlayerData1Tbl[0]->pos.x;
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        }
};

TEST_F(Stage25Scenario, StartsItsTasksLendsMotionsAndBreaksStackedCratesThenFreesCleanly) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "CONTWOOD"},
                        {0, {0, 0, 0}, {-40.0f, G + 20.0f, 60.0f}, {0, 0, 0}, "CONTWOOD"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);

    EXPECT_EQ(CurrentMode->init, Stage25Init);
    EXPECT_EQ(KzDefaultLightVectors[0].x, 0.0f); // the camera's reference vector points up
    EXPECT_EQ(KzDefaultLightVectors[0].y, 1.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].z, 0.0f);
    for (const char* name : {"BgClip", "FogExec", "BgExec", "ObjectFloorExec"})
        EXPECT_NE(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    EXPECT_EQ(HuntPieceRouteCount, 16);
    EXPECT_EQ(HuntPieceRoutes, Stage25HuntRoutes);
    EXPECT_EQ(Stage25HuntRoutes[15]->count, 241);
    // The routes' points are the data module's (the writers' rings of the stage's counts).
    const auto* routeData = static_cast<const PathData*>(GetDataExport("pathlist_stg25_hunt"));
    ASSERT_NE(routeData, nullptr);
    EXPECT_EQ(Stage25HuntRoutes[15]->points, routeData[15].points);
    EXPECT_EQ(Stage25HuntRoutes[0]->points, routeData[0].points);
    EXPECT_EQ(LandAttrMapOn, 1);
    // The stage's own sounds 0-10 are in its table, each its own cue of the stage's sheet.
    for (SeId id = 0; id <= 10; id++) {
        const SeParam* se = SeParamLookup(id);
        ASSERT_NE(se, nullptr) << id;
        EXPECT_EQ(se->cue, id);
    }
    EXPECT_EQ(PlayerMotionTbl[117].motion, Stage25Motions[1].motion);
    EXPECT_EQ(PlayerMotionTbl[187].motion, Stage25Motions[12].motion);
    EXPECT_EQ(PlayerMotionTbl[187].nodeCount, 62);
    // The stage's hunt pieces spin slower and bob.
    EXPECT_EQ(EmeraldLook.spin, 192);
    EXPECT_EQ(EmeraldLook.bobAmplitude, 3.0f);
    EXPECT_EQ(EmeraldLook.bobRate, 384);
    // All three kinds take the stage's piece, its second model and its texture list.
    for (s32 i = 0; i < 3; i++) {
        EXPECT_NE(EmeraldLook.model[i], nullptr) << i;
        EXPECT_NE(EmeraldLook.glow[i], nullptr) << i;
        EXPECT_NE(EmeraldLook.texList[i], nullptr) << i;
        EXPECT_EQ(EmeraldLook.model[i], EmeraldLook.model[0]);
        EXPECT_EQ(EmeraldLook.texList[i], EmeraldLook.texList[0]);
    }
    EXPECT_NE(EmeraldLook.model[0], EmeraldLook.glow[0]);
    // The clip follows the camera.
    Frame();
    ASSERT_NE(CameraViewPtr[0], nullptr);
    const CameraView* v = CameraViewPtr[0];
    EXPECT_EQ((u32)LandAreaMask[0], Stage25AreaOf(v->pos.x, v->pos.y, v->pos.z));

    // The stage's crates: the spin breaks the lower one for 20 points, the upper drops 20 and
    // lands on the floor; the broken one is gone for good.
    Task* lower = Placed(stg25::TYPE_CONTWOOD, 0);
    Task* upper = Placed(stg25::TYPE_CONTWOOD, 1);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(lower->disp, stg28::ContWoodDisplay);
    const s32 score = Score;
    PlayerData1Tbl[0]->pos = {-54.0f, G, 60.0f};
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [&] { return lower->data1->index != CONT_INTACT; }), 0);
    EXPECT_EQ(Score, score + 20);
    EXPECT_EQ(lower->exec, stg28::ContWoodExec);
    PlayerData1Tbl[0]->pos = {100.0f, G, 0.0f};
    ASSERT_GE(Until(10, [&] { return upper->data1->scale.y > 0.0f; }), 0);
    EXPECT_EQ(upper->data1->scale.y, 20.0f);
    // Its panels fly with the stages' own panel texture.
    ASSERT_GE(Until(10, [] { return CrashPieceCount() > 0; }), 0);
    s32 panels = 0;
    for (const CrashPiece* c = SlotAs<CrashPiece*>(CrashManager->work16); c; c = c->next, panels++) {
        ASSERT_NE(c->texList, nullptr);
        ASSERT_EQ(c->texList->count, 1u);
        EXPECT_STREQ(c->texList->entries[0].name, "sikake_18_128e");
    }
    EXPECT_EQ(panels, 24);
    ASSERT_GE(Until(60, [&] { return upper->data1->scale.y == 0.0f && upper->data1->scale.z == 0.0f; }), 0);
    EXPECT_NEAR(upper->data1->pos.y, G, 0.001f);
    EXPECT_EQ(Placed(stg25::TYPE_CONTWOOD, 0), nullptr); // the broken one does not come back

    // The end of play frees the stage: no stage task, no motion of its own, no hunt table.
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (const char* name : {"BgClip", "FogExec", "BgExec", "ObjectFloorExec"})
        EXPECT_EQ(TaskFindByName(name), nullptr) << name;
    for (s32 i = 0; i < 13; i++) EXPECT_NE(PlayerMotionTbl[Stage25Motions[i].slot].motion, Stage25Motions[i].motion) << i;
    EXPECT_EQ(HuntHintIndex, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, -1);
    EXPECT_EQ(EmeraldLook.spin, EmeraldLookDefault.spin);
    EXPECT_EQ(EmeraldLook.bobRate, EmeraldLookDefault.bobRate);
    EXPECT_EQ(EmeraldLook.model[0], nullptr);
    EXPECT_EQ(EmeraldLook.texList[0], nullptr);
}

// Above the water the stage holds the fog off with the lock; leaving the stage lifts it, so that
// the mode that follows (a cut-scene switching its fog on) reaches the renderer.
TEST_F(Stage25Scenario, LeavingAboveTheWaterLiftsTheFogLock) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({2000.0f, G, 2000.0f}); // far from every pool
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Frame();
    ASSERT_EQ(Stage25WaterHeight(), -20000.0f);
    EXPECT_EQ(KzFogLock, 1);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(KzFogLock, 0);
    const f32 nearZ = KzFogNear;
    KzFogNear = 123.0f;
    KzFogEnable = 1;
    kzUpdateFog();
    EXPECT_EQ(ShaderLibFog.nearZ, 123.0f);
    KzFogEnable = 0;
    KzFogNear = nearZ;
    kzUpdateFog();
}

// A stage crate broken just before the player is beyond its clip distance still breaks for good:
// it is not culled while it breaks, so it neither comes back whole nor scores again.
TEST_F(Stage25Scenario, ACrateBrokenWhileThePlayerLeavesAtOnceStaysBroken) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "CONTWOOD"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* crate = Placed(stg25::TYPE_CONTWOOD, 0);
    ASSERT_NE(crate, nullptr);
    const s32 score = Score;
    PlayerData1Tbl[0]->pos = {-54.0f, G, 60.0f};
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [&] { return crate->data1->index != CONT_INTACT; }), 0);
    EXPECT_EQ(Score, score + 20);
    PlayerSetPosition(0, 5000.0f, G, 5000.0f);
    for (s32 f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(stg25::TYPE_CONTWOOD, 0), nullptr);
    EXPECT_EQ(CrashPieceCount(), 24);
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    for (s32 f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(stg25::TYPE_CONTWOOD, 0), nullptr);
    EXPECT_EQ(Score, score + 20);
}

// A stage crate without its collision record (the test takes it away: it stands for an attach
// whose allocation failed) still falls with its stack when the crate below it breaks.
TEST_F(Stage25Scenario, ACrateWithoutItsCollisionRecordStillDropsWithItsStack) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "CONTWOOD"},
                        {0, {0, 0, 0}, {-40.0f, G + 20.0f, 60.0f}, {0, 0, 0}, "CONTWOOD"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* lower = Placed(stg25::TYPE_CONTWOOD, 0);
    Task* upper = Placed(stg25::TYPE_CONTWOOD, 1);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    ColliRelease(upper);
    ASSERT_EQ(upper->data1->colli, nullptr);
    PlayerData1Tbl[0]->pos = {-54.0f, G, 60.0f};
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [&] { return lower->data1->index != CONT_INTACT; }), 0);
    PlayerData1Tbl[0]->pos = {100.0f, G, 0.0f};
    ASSERT_GE(Until(80, [&] { return upper->data1->scale.y == 0.0f && upper->data1->pos.y < G + 10.0f; }), 0);
    EXPECT_NEAR(upper->data1->pos.y, G, 0.001f);
    EXPECT_EQ(upper->exec, stg28::ContWoodExec);
}

// A placed sandglass that finds no memory for its work stays its own creation and tries again
// every frame; it says so rate-limited, not on every try, and with memory back it is made.
TEST_F(Stage25Scenario, ASandglassWithoutMemoryRetriesAndSaysItRateLimited) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* glass = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, SandglassCreate, "SANDGLASS");
    ASSERT_NE(glass, nullptr);
    glass->data1->pos = PlayerData1Tbl[0]->pos;
    constexpr s32 kTries = 10;
    plat::DebugCaptureStart();
    {
        MemoryProbe probe;
        probe.failAfter(0);
        for (s32 f = 0; f < kTries; f++) SandglassCreate(glass);
        probe.failAfter(-1);
    }
    const size_t said = Occurrences(plat::DebugCaptureTake(), "sandglass: ");
    EXPECT_GE(said, 1u);
    EXPECT_LT(said, (size_t)kTries / 2);
    EXPECT_EQ(glass->exec, SandglassCreate);
    SandglassCreate(glass);
    EXPECT_EQ(glass->exec, ObjectSandglassExec);
    TaskRelease(glass);
}

// A carried sandglass that finds no memory for its work is not made, and no task of it is left
// behind: whichever allocation fails, the level ring holds no sandglass afterwards.
TEST(SandglassSpawnTest, WithoutMemoryNoTaskIsLeftBehind) {
    const KZS_VECTOR hand = {0.0f, 10.0f, 50.0f};
    for (int ok = 0; ok < 8; ok++) {
        Task* made = nullptr;
        {
            MemoryProbe probe;
            probe.failAfter(ok);
            made = SandglassSpawn(2, &hand, 0, 30.0f);
            probe.failAfter(-1);
        }
        if (made) {
            TaskRelease(made);
            continue;
        }
        EXPECT_EQ(TaskFindByName("ObjectSandglassExec"), nullptr) << ok;
        while (Task* left = TaskFindByName("ObjectSandglassExec")) TaskRelease(left);
    }
}
// A glass that ends through its exec (a cull, a retire) gives back its matrix and its work as one
// released straight away does.
TEST(SandglassSpawnTest, ARetiredGlassGivesBackItsMatrixAndWork) {
    const KZS_VECTOR hand = {0.0f, 10.0f, 50.0f};
    for (bool retired : {false, true}) {
        MemoryProbe probe;
        Task* glass = SandglassSpawn(2, &hand, 0, 30.0f);
        ASSERT_NE(glass, nullptr);
        const SandglassWork* w = SandglassWorkOf(glass);
        ASSERT_NE(w, nullptr);
        const void* matrix = w->matrix;
        if (retired) TaskRetire(glass); // what the distance cull does
        TaskRelease(glass);
        probe.flushAll();
        EXPECT_TRUE(probe.released(matrix)) << retired;
        EXPECT_TRUE(probe.released(w)) << retired;
        EXPECT_EQ(SandglassRegistry, nullptr);
    }
}

TEST_F(Stage25Scenario, AHuntersPunchTurnsTheSandglassAndItsDoorOpensRattlesClosesAndShuts) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 1}, {40.0f, G, 0.0f}, {600.0f, 0, 0}, "SANDGLASS"},
                        {0, {0, 0, 1}, {100.0f, G, 0.0f}, {0, 0, 0}, "DOOR"},
                        {0, {0, 0, 1 | 0x100}, {100.0f, G, 100.0f}, {0, 0, 0}, "DOOR"},
                        {0, {3, 0, 1}, {100.0f, G, -300.0f}, {0, 0, 0}, "DOOR"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    Task* glass = Placed(stg25::TYPE_SANDGLASS);
    Task* door = Placed(stg25::TYPE_DOOR, 0);
    Task* small = Placed(stg25::TYPE_DOOR, 1);
    Task* tall = Placed(stg25::TYPE_DOOR, 2); // type 3: rises, quakes again when it shuts
    ASSERT_NE(glass, nullptr);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(tall, nullptr);
    ASSERT_EQ(SandglassFindByKey(1), glass);
    EXPECT_EQ(glass->data1->action, SANDGLASS_STANDING);
    Frame();
    // A punch of a character that is no treasure hunter does nothing.
    PlayerData1Tbl[0]->pos = {30.0f, G, 0.0f};
    for (int f = 0; f < 5; f++) {
        PlayerData1Tbl[0]->action = 71;
        Frame();
    }
    EXPECT_EQ(glass->data1->action, SANDGLASS_STANDING);
    // The treasure hunter's punch: it is stopped, the glass hops, lands and runs.
    PlayerWorkTbl[0]->baseChar = 4;
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerData1Tbl[0]->action = 71;
                        return glass->data1->action != SANDGLASS_STANDING;
                    }),
              0);
    EXPECT_EQ(glass->data1->action, SANDGLASS_HOPPING);
    PlayerData1Tbl[0]->pos = {-60.0f, G, 0.0f};
    ASSERT_GE(Until(120, [&] { return glass->data1->action == SANDGLASS_RUNNING; }), 0);
    EXPECT_EQ(glass->data1->pos.y, G);
    EXPECT_EQ(SandglassIsRunning(1), 1);
    // The doors open in 20 frames: 48 up, the small one 38.4.
    ASSERT_GE(Until(30, [&] { return door->data1->action == DOOR_RATTLING; }), 0);
    // Fully open, each door shakes player 1's screen by 8 over its distance; the nearer door's
    // stronger shake holds (160 along x, the door about 48 up).
    EXPECT_NE(CameraScreens[0].shakeState, 0);
    EXPECT_NEAR(CameraScreens[0].shakeAmp, 8.0f / std::sqrt(160.0f * 160.0f + 48.0f * 48.0f), 0.002f);
    EXPECT_NEAR(door->data1->pos.y, G + 48.0f, 0.2001f); // fully open, the rattle's first swing
    EXPECT_NEAR(small->data1->pos.y, G + 38.4f, 0.3f);
    // The rattle ends at count 61 (past 60.02); the closing state runs from the next frame.
    ASSERT_GE(Until(60, [&] { return door->data1->action == DOOR_CLOSING; }), 0);
    EXPECT_EQ(SandglassWorkOf(glass)->count, 62);
    EXPECT_FLOAT_EQ(SandglassTimeLeft(1), 600.0f - 62.0f);
    // Half way through the run it is half closed, then shut for good when the sand is out.
    ASSERT_GE(Until(300, [&] { return SandglassWorkOf(glass)->count == 330; }), 0);
    EXPECT_GT(door->data1->pos.y, G + 18.0f);
    EXPECT_LT(door->data1->pos.y, G + 30.0f);
    CameraScreens[0].shakeAmp = 0.0f;
    CameraScreens[0].shakeCount = 0;
    ASSERT_GE(Until(300, [&] { return glass->data1->action == SANDGLASS_STANDING; }), 0);
    Frame();
    Frame();
    EXPECT_EQ(door->data1->action, DOOR_SHUT);
    EXPECT_EQ(door->data1->pos.y, G);
    EXPECT_EQ(tall->data1->action, DOOR_SHUT);
    // Only the type-3 door quakes as the run ends (player 1 at (-60, 0): 160 by 300 from it);
    // the nearer doors of type 0 shut without a shake.
    EXPECT_NEAR(CameraScreens[0].shakeAmp, 8.0f / std::sqrt(160.0f * 160.0f + 300.0f * 300.0f), 0.002f);
    EXPECT_EQ(SandglassIsRunning(1), 0);

    // The boss's commands: a grab only of a standing glass, carried, thrown, lands at -40 and runs.
    const KZS_VECTOR hand = {0.0f, 10.0f, 50.0f};
    EXPECT_EQ(SandglassGrab(glass, &hand, 0x1000), 1);
    Frame();
    EXPECT_EQ(glass->data1->action, SANDGLASS_CARRIED);
    EXPECT_EQ(SandglassGrab(glass, &hand, 0), 0);
    Task* own = SandglassSpawn(2, &hand, 0, 30.0f);
    ASSERT_NE(own, nullptr);
    SandglassCarry(own, &hand, 0x2000);
    SandglassThrow(own, 0x2000);
    ASSERT_GE(Until(120, [&] { return own->data1->action == SANDGLASS_RUNNING; }), 0);
    EXPECT_EQ(own->data1->pos.y, -40.0f);
    EXPECT_GT(SandglassTimeLeft(2), 0.0f);
    ASSERT_GE(Until(40, [&] { return own->data1->action == SANDGLASS_STANDING; }), 0);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(SandglassRegistry, nullptr);
}

TEST_F(Stage25Scenario, OnlyAHuntersStrikeBreaksTheShrineAndTheChestForGood) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 0}, {40.0f, G, 0.0f}, {0, 0, 4.0f}, "MIKOSHI"},
                        {0, {0, 0, 0}, {-40.0f, G, 0.0f}, {0, 0, 0}, "TREASURE"},
                        {0, {0, 0, 0x50}, {0.0f, G, 80.0f}, {0, 0, 0}, "LIONHEAD"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    Task* shrine = Placed(66);
    Task* chest = Placed(67);
    Task* lion = Placed(stg25::TYPE_LIONHEAD);
    ASSERT_NE(shrine, nullptr);
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(lion, nullptr);
    EXPECT_EQ(lion->exec, LionHeadExec);
    EXPECT_EQ(lion->data1->byte3, 0x50);
    // The hero's punch only bumps into them.
    for (Task* t : {shrine, chest}) {
        for (int f = 0; f < 6; f++) {
            PlayerData1Tbl[0]->pos = {t->data1->pos.x - 12.0f, G, 0.0f};
            PlayerData1Tbl[0]->action = 71;
            Frame();
        }
        EXPECT_EQ(t->data1->action, SHRINE_STANDING);
        EXPECT_NE(t->exec, TaskRelease);
    }
    // The treasure hunter's breaks each at once; they are gone for good.
    PlayerData1Tbl[0]->pos = {0.0f, G, -60.0f};
    PlayerData1Tbl[0]->action = 0;
    Frame();
    PlayerWorkTbl[0]->baseChar = 5;
    for (u16 type : {u16{66}, u16{67}}) {
        Task* t = Placed(type);
        ASSERT_NE(t, nullptr);
        const f32 x = t->data1->pos.x;
        ASSERT_GE(Until(10,
                        [&] {
                            PlayerData1Tbl[0]->pos = {x - 12.0f, G, 0.0f};
                            PlayerData1Tbl[0]->action = 72;
                            return Placed(type) == nullptr;
                        }),
                  0)
            << type;
    }
    PlayerData1Tbl[0]->pos = {0.0f, G, -60.0f};
    for (int f = 0; f < 30; f++) Frame();
    EXPECT_EQ(Placed(66), nullptr);
    EXPECT_EQ(Placed(67), nullptr);
    for (s32 i = 0; i < 2; i++) {
        EXPECT_EQ(SetStatusTbl[i].userByte, 1) << i;
        EXPECT_EQ(SetStatusTbl[i].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0) << i;
    }
}

TEST_F(Stage25Scenario, AWarpHoleCarriesPlayerOneToItsDestinationBetweenTwoFades) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {2, 0, 0x1000}, {40.0f, G, 0.0f}, {200.0f, G, 150.0f}, "WARP2"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    Task* hole = Placed(74);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->data1->byte3, 40);
    ASSERT_NE(hole->data1->colli, nullptr);
    EXPECT_NEAR(hole->data1->colli->shapes[0].a, 6.667f, 0.001f);
    // Standing in the hole does nothing.
    for (int f = 0; f < 5; f++) {
        PlayerData1Tbl[0]->pos = {40.0f, G, 0.0f};
        PlayerData1Tbl[0]->action = 0;
        Frame();
    }
    EXPECT_EQ(WarpCounter(hole), 0);
    // Through it in action 78 at speed: the warp starts and play stops.
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerData1Tbl[0]->pos = {40.0f, G, 0.0f};
                        PlayerData1Tbl[0]->action = 78;
                        PlayerWorkTbl[0]->spd.x = 2.0f;
                        return WarpCounter(hole) > 0;
                    }),
              0);
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(InPlayFlag, 0);
    ASSERT_GE(Until(80, [&] { return WarpCounter(hole) > WARP_ARRIVAL; }), 0);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, 200.0f, 2.0f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, 150.0f, 2.0f);
    EXPECT_EQ((u16)PlayerData1Tbl[0]->ang[1], 0x3000);
    ASSERT_GE(Until(45, [&] { return WarpCounter(hole) == 0; }), 0);
    EXPECT_EQ(PlayEnded, 0);
    EXPECT_EQ(InPlayFlag, 1);
}

// Poses player 1 in the hunter's digging action at motion frame 10 (a level-1 task made after the
// player, so it runs after the player's own step).
void RingDigPose(Task*) {
    if (!PlayerData1Tbl[0] || !PlayerWorkTbl[0]) return;
    PlayerData1Tbl[0]->action = 65;
    PlayerWorkTbl[0]->motion.frame = 10.0f;
}

// The upright ring runs stage 18's warp, which hides the HUD for its sequence: a ring freed in the
// middle of it (the stage left, a demo ended by a button) gives the HUD back for the next play.
TEST_F(Stage25Scenario, ARingWarpFreedInTheMiddleGivesTheHudBack) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 0}, {40.0f, G + 10.0f, 0.0f}, {200.0f, G, 150.0f}, "WARP"}};
    u16 type = 0;
    while (type < Stage25Objects.count && std::string(Stage25Objects.entries[type].name) != "WARP") type++;
    ASSERT_LT(type, Stage25Objects.count);
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    Task* ring = Placed(type);
    ASSERT_NE(ring, nullptr);
    PlayerData1Tbl[0]->pos = {40.0f, G, 0.0f};
    ASSERT_NE(StageTaskCreate(1, RingDigPose, "RingDigPose"), nullptr);
    ASSERT_GE(Until(10, [&] { return WarpCounter(ring) > 0; }), 0);
    EXPECT_EQ(HudShown, 0);
    StageLeave();
    TaskReleaseAll();
    EXPECT_EQ(HudShown, 1);
}

TEST_F(Stage25Scenario, SpinnersStepTheirMotionAndATorchLightOfNoRangeIsCulledAtOnce) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 0}, {40.0f, G, 0.0f}, {0, 150.0f, 0}, "SPINNER"},
                        {0, {0, 0, 0}, {-40.0f, G, 0.0f}, {0, 0, 0}, "TAIMATSU"},
                        {0, {0, 0, 0}, {0.0f, G, 40.0f}, {0, 0, 0}, "FAN"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    // The torch light of range 0 is released as soon as it is made.
    Task* light = Placed(72);
    EXPECT_TRUE(light == nullptr || light->exec == TaskRelease);
    Task* spinner = Placed(78);
    Task* fan = Placed(75);
    ASSERT_NE(spinner, nullptr);
    ASSERT_NE(fan, nullptr);
    // 0, 51, then 0 again (51 + 151 - 100 is still not below 100).
    const f32 first = spinner->data1->scale.z;
    Frame();
    const f32 second = spinner->data1->scale.z;
    Frame();
    const f32 third = spinner->data1->scale.z;
    EXPECT_TRUE((first == 0.0f && second == 51.0f && third == 0.0f) || (first == 51.0f && second == 0.0f && third == 51.0f))
        << first << " " << second << " " << third;
    // A fan with a z angle of 0 does not turn.
    const u32 turn = fan->spare;
    Frame();
    EXPECT_EQ(fan->spare, turn);
}

// A spinner's motion frame stays within its 100 frames whatever its step: a step that is not a
// number counts as 0 (one frame a step), a backward step wraps below 0 as a forward one wraps at 100.
TEST_F(Stage25Scenario, SpinnerFrameStaysWithinItsMotion) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 0}, {40.0f, G, 0.0f}, {0, std::nanf(""), 0}, "SPINNER"},
                        {0, {0, 0, 0}, {-40.0f, G, 0.0f}, {0, -51.0f, 0}, "SPINNER"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    Task* unnumbered = Placed(78);
    Task* backward = Placed(78, 1);
    ASSERT_NE(unnumbered, nullptr);
    ASSERT_NE(backward, nullptr);
    for (s32 f = 0; f < 3; f++) {
        const f32 a = unnumbered->data1->scale.z, b = backward->data1->scale.z;
        EXPECT_TRUE(a >= 0.0f && a < 100.0f && a == std::floor(a)) << a;
        EXPECT_TRUE(b == 0.0f || b == 50.0f) << b; // 0, -50 + 100, 0, ...
        Frame();
    }
}

TEST_F(Stage25Scenario, BugsMachinePartsShadesAndFirePotsTakeTheirSizesCollisionAndCull) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 0}, {40.0f, G, 0.0f}, {1.0f, 0.0f, 7.0f}, "BUG"},
                        {0, {0, 0, 0}, {-40.0f, G, 0.0f}, {0.0f, 1.0f, 0.0f}, "BUG"},
                        {0, {0, 0, 0}, {0.0f, G, -40.0f}, {0, 0, 1.0f}, "MECHA"},
                        {0, {0, 0, 0}, {0.0f, G, -60.0f}, {1.0f, 2.0f, 0}, "SHADOW"},
                        {0, {0, 0, 0}, {3000.0f, G, 0.0f}, {0, 0, 0}, "SHADOW"},
                        {0, {0x1234, 0, 0}, {60.0f, G, -40.0f}, {1.0f, 0.0f, 2.0f}, "FIREPOT"},
                        {0, {0, 0x4000, 0}, {-60.0f, G, -40.0f}, {1.0f, 0.0f, 1.0f}, "TORCH2"},
                        {0, {0, 0, 0}, {-80.0f, G, 40.0f}, {0.0f, 12.0f, 0.0f}, "TORCH"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 60.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* big = Placed(91);
    Task* loose = Placed(91, 1);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(big->exec, BugExec);
    EXPECT_EQ(big->disp, BugDisplay);
    const ColliInfo* c = big->data1->colli;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->radius, 12.5f);
    EXPECT_EQ(c->shapes[0].form, COLLI_FORM_SEGMENT);
    EXPECT_EQ(c->shapes[0].attr, 0x402000u);
    EXPECT_EQ(c->shapes[0].a, 20.0f);
    EXPECT_EQ(c->shapes[0].b, 6.0f);
    EXPECT_EQ(c->shapes[0].angle[1], 0x4000);
    // Only the even-parameter bug takes part in the collision pass (the pass empties the lists:
    // run both execs once more on their own and look).
    Frame();
    ASSERT_EQ(ColliFrameLists[4].count, 0);
    big->exec(big);
    loose->exec(loose);
    const ColliFrameList& list = ColliFrameLists[4];
    bool bigIn = false, looseIn = false;
    for (u32 i = 0; i < list.count; i++) {
        bigIn = bigIn || list.tasks[i] == big;
        looseIn = looseIn || list.tasks[i] == loose;
    }
    EXPECT_TRUE(bigIn);
    EXPECT_FALSE(looseIn);
    // The machine part and the shade decal nearby draw and keep the distance cull; the far
    // decal is gone at once.
    Task* mecha = Placed(76);
    Task* shade = Placed(70);
    ASSERT_NE(mecha, nullptr);
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(mecha->disp, stg25::MechaDisplay);
    EXPECT_EQ(shade->disp, stg25::ShadeDecalDisplay);
    EXPECT_EQ(shade->exec, ObjectDeleteOutOfRange);
    Task* far = Placed(70, 1);
    EXPECT_TRUE(far == nullptr || far->exec == TaskRelease);
    // A fire pot of p1 = 1, p2 = 0: twice as wide, as high; its flame counter steps 0-15.
    Task* pot = Placed(62);
    ASSERT_NE(pot, nullptr);
    ASSERT_NE(pot->data1->colli, nullptr);
    const ColliShape* flame = &pot->data1->colli->shapes[0];
    EXPECT_EQ(flame->a, 18.0f);
    EXPECT_EQ(flame->b, 20.0f);
    EXPECT_EQ(flame->centre.y, 37.0f);
    EXPECT_EQ(flame->attr, 0x400400u);
    EXPECT_EQ(pot->data1->colli->shapes[1].a, 30.0f);
    EXPECT_EQ(pot->data1->ang[0], 0);
    EXPECT_EQ(pot->disp2, FirepotFlameDisplay);
    const u32 counter = pot->spare;
    EXPECT_LT(counter, 16u);
    Frame();
    EXPECT_EQ(pot->spare, (counter + 1) & 15);
    // A wall torch of size 2: flame cylinder radius 6, height 10, 31 up and 10 out.
    Task* torch = Placed(65);
    ASSERT_NE(torch, nullptr);
    ASSERT_NE(torch->data1->colli, nullptr);
    const ColliShape* tf = &torch->data1->colli->shapes[0];
    EXPECT_EQ(tf->a, 6.0f);
    EXPECT_EQ(tf->b, 10.0f);
    EXPECT_EQ(tf->centre.y, 31.0f);
    EXPECT_EQ(tf->centre.z, 10.0f);
    EXPECT_EQ(torch->data1->colli->shapes[1].a, 20.0f);
    EXPECT_EQ(torch->disp2, Torch2FlameDisplay);
    // A standing torch is raised by its second parameter.
    Task* standing = Placed(64);
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(standing->data1->pos.y, G + 12.0f);
    EXPECT_EQ(standing->disp2, TorchFlameDisplay);
    ASSERT_NE(standing->data1->colli, nullptr);
    EXPECT_EQ(standing->data1->colli->shapes[2].form, COLLI_FORM_BOX);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

const DynColliEntry* DynEntryOf(const Task* owner) {
    for (s32 i = 0; DynColliList && i < DynColliCount; i++)
        if (DynColliList[i].owner == owner) return &DynColliList[i];
    return nullptr;
}

// Sizes and heights that are no number or infinite read as 0: each piece keeps the collision and
// land of its plain size 1 and stays where it is placed.
TEST_F(Stage25Scenario, PiecesWithDamagedSizesKeepThePlainShapesAndPlace) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    const f32 bad[2] = {nan, inf};
    for (s32 i = 0; i < 2; i++) {
        const f32 x = 200.0f * (f32)i;
        const f32 v = bad[i];
        stage.setObjects.push_back({0, {0, 0, 0}, {x + 40.0f, G, 0.0f}, {v, 0, 0}, "BUG"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x + 60.0f, G, -40.0f}, {v, v, 0}, "FIREPOT"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x - 60.0f, G, -40.0f}, {v, 0, 0}, "TORCH2"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x - 80.0f, G, 40.0f}, {0, v, 0}, "TORCH"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x - 80.0f, G + 40.0f, 0.0f}, {v, v, 0}, "MOUTH"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x - 80.0f, G, -80.0f}, {v, 0, 0}, "STORE"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x + 80.0f, G, 80.0f}, {v, 0, 0}, "SANDGLASS"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x + 40.0f, G, 80.0f}, {v, 0, 0}, "TAIMATSU"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x + 80.0f, G, -80.0f}, {v, v, 0}, "SHADOW"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x, G + 30.0f, -100.0f}, {v, v, 0}, "MAP"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x + 120.0f, G, 0.0f}, {v, 0, 0}, "SPINNER"});
        stage.setObjects.push_back({0, {0, 0, 0}, {x + 120.0f, G, 40.0f}, {v, 0, 0}, "FAN"});
    }
    auto type = [](const char* name) {
        u16 t = 0;
        while (t < Stage25Objects.count && std::string(Stage25Objects.entries[t].name) != name) t++;
        return t;
    };
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 60.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    for (s32 i = 0; i < 2; i++) {
        Task* bug = Placed(type("BUG"), i);
        Task* pot = Placed(type("FIREPOT"), i);
        Task* wall = Placed(type("TORCH2"), i);
        Task* torch = Placed(type("TORCH"), i);
        Task* mouth = Placed(type("MOUTH"), i);
        Task* store = Placed(type("STORE"), i);
        ASSERT_TRUE(bug && pot && wall && torch && mouth && store) << i;
        ASSERT_TRUE(bug->data1->colli && pot->data1->colli && wall->data1->colli && torch->data1->colli && mouth->data1->colli);
        EXPECT_EQ(bug->data1->colli->shapes[0].a, 10.0f) << i;
        EXPECT_EQ(bug->data1->colli->shapes[0].b, 3.0f) << i;
        EXPECT_EQ(pot->data1->colli->shapes[0].a, 9.0f) << i;
        EXPECT_EQ(pot->data1->colli->shapes[0].b, 20.0f) << i;
        EXPECT_EQ(pot->data1->colli->shapes[0].centre.y, 37.0f) << i;
        EXPECT_EQ(wall->data1->colli->shapes[0].a, 3.0f) << i;
        EXPECT_EQ(wall->data1->colli->shapes[0].centre.y, 15.5f) << i;
        EXPECT_EQ(torch->data1->pos.y, G) << i;
        EXPECT_EQ(mouth->data1->colli->shapes[0].a, 3.5f) << i;
        EXPECT_EQ(mouth->data1->colli->shapes[0].centre.z, 12.6816f) << i;
        ASSERT_TRUE(DynLandSlot(mouth) && DynLandSlot(store)) << i;
        EXPECT_EQ(DynLandSlot(mouth)->scale[0], 1.0f) << i;
        EXPECT_EQ(DynLandSlot(mouth)->scale[1], 1.0f) << i;
        EXPECT_EQ(DynLandSlot(store)->scale[0], 1.0f) << i;
        Task* glass = Placed(type("SANDGLASS"), i);
        ASSERT_NE(glass, nullptr) << i;
        EXPECT_EQ(glass->data1->scale.x, 0.0f) << i; // a run of no length, which ends at its first step
        Task* light = Placed(type("TAIMATSU"), i);
        EXPECT_TRUE(light == nullptr || light->exec == TaskRelease) << i; // a light of no range
        // Drawn pieces: the decal and the spinner at the plain size, the map's marker at its centre.
        for (const char* name : {"SHADOW", "MAP", "SPINNER", "FAN"}) {
            Task* piece = Placed(type(name), i);
            ASSERT_NE(piece, nullptr) << name << " " << i;
            EXPECT_EQ(piece->data1->scale.x, 0.0f) << name << " " << i;
            EXPECT_EQ(piece->data1->scale.y, 0.0f) << name << " " << i;
        }
    }
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// The solid pieces register land models of their own (not drawing models) with their flags and
// carry a player who stands on them; the chest's land goes with it when it breaks. The wall
// mouth, jar, map, spark, painting, carving and door lamp come from the object list with their
// routines, and the free leaves no land entry of theirs.
TEST_F(Stage25Scenario, DoorsChestsMouthsAndJarsAreSolidThroughTheirOwnLandModels) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 3}, {0.0f, G, 80.0f}, {0, 0, 0}, "DOOR"},
                        {0, {0, 0x2000, 0}, {80.0f, G, 0.0f}, {0, 0, 0}, "TREASURE"},
                        {0, {0, 0, 0}, {-80.0f, G + 40.0f, 0.0f}, {1.0f, 0.0f, 0}, "MOUTH"},
                        {0, {0, 0, 0}, {-80.0f, G, -80.0f}, {0.0f, 0.0f, 0}, "STORE"},
                        {0, {0, 0, 0}, {0.0f, G + 30.0f, -100.0f}, {3.0f, 4.0f, 1.0f}, "MAP"},
                        {0, {0, 0, 0}, {20.0f, G + 30.0f, -100.0f}, {0, 0, 0}, "BIRIBIRI"},
                        {0, {0, 0, 0}, {40.0f, G + 30.0f, -100.0f}, {0, 0, 0}, "PAINTING"},
                        {0, {0, 0, 0}, {60.0f, G + 30.0f, -100.0f}, {0, 1.0f, 0}, "SCORPION"},
                        {0, {0, 0, 0}, {80.0f, G + 30.0f, -100.0f}, {0, 0, 0}, "DOOR LIGHT"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Frame();
    Task* door = Placed(stg25::TYPE_DOOR);
    Task* chest = Placed(67);
    Task* mouth = Placed(63);
    Task* jar = Placed(68);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(mouth, nullptr);
    ASSERT_NE(jar, nullptr);
    const struct {
        Task* task;
        u32 flags;
    } solid[] = {{door, 0x48000001u}, {chest, 0x40000001u}, {mouth, 0x40000001u}, {jar, 0x40000001u}};
    for (const auto& c : solid) {
        const DynColliEntry* e = DynEntryOf(c.task);
        ASSERT_NE(e, nullptr) << c.task->name;
        EXPECT_EQ(e->flags, c.flags);
        EXPECT_EQ(e->object, DynLandSlot(c.task));
        EXPECT_EQ(c.task->dest, DynLandRelease);
        const auto* model = static_cast<const LandColliModel*>(e->object->model);
        ASSERT_NE(model, nullptr);
        EXPECT_GT(model->meshSetCount, 0); // a collision model with polygons
    }
    EXPECT_EQ(DynLandSlot(mouth)->scale[0], 2.0f);
    EXPECT_EQ(DynLandSlot(mouth)->scale[1], 1.0f);
    EXPECT_EQ(mouth->data1->colli->shapes[0].centre.z, 2.0f * 12.6816f);
    EXPECT_EQ(mouth->data1->colli->radius, 20.0f);
    EXPECT_EQ(DynLandSlot(chest)->ang[1], 0x2000);
    // A player dropped onto the shut door lands on its top, 50 up; on the chest 25 up.
    PlayerSetPosition(0, 0.0f, G + 70.0f, 80.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    Until(40, [] { return false; });
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, G + 50.0f, 0.5f);
    EXPECT_NE(door->data1->status & 0x100, 0);
    PlayerSetPosition(0, 80.0f, G + 45.0f, 0.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    Until(40, [] { return false; });
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, G + 25.0f, 0.5f);
    EXPECT_EQ(door->data1->status & 0x100, 0); // far from the door its land rests
    // The treasure hunter breaks the chest: its land entry and slot go with it.
    PlayerSetPosition(0, 68.0f, G, 0.0f);
    PlayerWorkTbl[0]->baseChar = 5;
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerData1Tbl[0]->pos = {68.0f, G, 0.0f};
                        PlayerData1Tbl[0]->action = 72;
                        return Placed(67) == nullptr;
                    }),
              0);
    const s32 before = DynColliCount;
    Frame(); // released at its next exec
    EXPECT_EQ(DynColliCount, before - 1);
    EXPECT_EQ(DynEntryOf(chest), nullptr);
    // The decorations take their routines; the map's glyphs scroll two a frame.
    Task* map = Placed(84);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->exec, stg25::MapExec);
    const MapChannel* ch = stg25::MapChannels(map);
    ASSERT_NE(ch, nullptr);
    const u8 offset = ch[0].offset;
    const s16 timer = ch[0].timer;
    EXPECT_GE(timer, 0);
    Frame();
    if (ch[0].state == 0 && timer > 1) {
        EXPECT_EQ(ch[0].offset, (u8)(offset + 2));
        EXPECT_EQ(ch[0].timer, timer - 1);
    }
    EXPECT_EQ(map->data1->colli->shapes[0].a, 20.05f);
    const struct {
        u16 type;
        TaskRoutine disp;
    } decor[] = {{80, stg25::BiribiriDisplay}, {69, stg25::PaintingDisplay}, {90, stg25::ScorpionDisplay},
                 {81, DoorLightDisplay}};
    for (const auto& c : decor) {
        Task* t = Placed(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_EQ(t->disp, c.disp) << c.type;
    }
    EXPECT_LT(Placed(80)->spare, 64u);
    EXPECT_EQ(door->disp2, DoorGhostDisplay);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (Task* t : {door, mouth, jar}) EXPECT_EQ(DynEntryOf(t), nullptr);
}

// The hunt of the stage in one run: the shut door stops the player, the hunter's punch turns the
// sandglass, the door stands 48 open 20 frames into the run and lets the player through, the
// crates by the start break for 20 points, and when the sand is out the door is shut and solid
// again.
TEST_F(Stage25Scenario, TheSandglassOpensTheDoorForTheRunAndTheShutDoorStopsThePlayer) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 1}, {40.0f, G, 40.0f}, {600.0f, 0, 0}, "SANDGLASS"},
                        {0, {0, 0x4000, 1}, {100.0f, G, 0.0f}, {0, 0, 0}, "DOOR"},
                        {0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "CONTWOOD"},
                        {0, {0, 0, 0}, {-40.0f, G + 20.0f, 60.0f}, {0, 0, 0}, "CONTWOOD"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({60.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* glass = Placed(stg25::TYPE_SANDGLASS);
    Task* door = Placed(stg25::TYPE_DOOR);
    ASSERT_NE(glass, nullptr);
    ASSERT_NE(door, nullptr);
    EXPECT_LT(WalkEast(60.0f, 40), 95.0f); // the door's face

    const s8 base = PlayerWorkTbl[0]->baseChar;
    PlayerWorkTbl[0]->baseChar = 4;
    PlayerSetPosition(0, 30.0f, G, 40.0f);
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerData1Tbl[0]->action = 71;
                        return glass->data1->action != SANDGLASS_STANDING;
                    }),
              0);
    PlayerData1Tbl[0]->action = 0;
    PlayerWorkTbl[0]->baseChar = base;
    PlayerSetPosition(0, 60.0f, G, 0.0f);
    ASSERT_GE(Until(120, [&] { return glass->data1->action == SANDGLASS_RUNNING; }), 0);
    ASSERT_GE(Until(25, [&] { return SandglassWorkOf(glass)->count == 21; }), 0);
    EXPECT_NEAR(door->data1->pos.y, G + 48.0f, 0.2001f);
    EXPECT_EQ(DynLandSlot(door)->pos[1], door->data1->pos.y); // the land goes up with it
    // A player on the door is carried by its movement of the frame (both players' entries of its
    // carry record), and by nothing else: no routine, no turn.
    {
        const f32 y0 = door->data1->pos.y;
        Frame();
        const f32 rise = door->data1->pos.y - y0;
        EXPECT_GT(rise, 0.0f);
        const auto* carry = reinterpret_cast<const FloorCarryWork*>(door->work56);
        ASSERT_NE(carry, nullptr);
        for (s32 k = 0; k < 2; k++) {
            EXPECT_EQ(carry[k].callback, nullptr) << k;
            for (s32 a = 0; a < 3; a++)
                EXPECT_EQ(carry[k].angleDelta[a], 0) << k << " " << a;
            EXPECT_EQ(carry[k].move.x, 0.0f) << k;
            EXPECT_FLOAT_EQ(carry[k].move.y, rise) << k;
            EXPECT_EQ(carry[k].move.z, 0.0f) << k;
        }
    }
    EXPECT_GT(WalkEast(60.0f, 50), 120.0f);

    // Back at the crates the spin breaks the lower one for 20 points; the upper drops 20.
    Task* upper = Placed(stg25::TYPE_CONTWOOD, 1);
    ASSERT_NE(upper, nullptr);
    const s32 score = Score;
    PlayerSetPosition(0, -54.0f, G, 60.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [&] { return Score == score + 20; }), 0);
    PlayerSetPosition(0, 60.0f, G, 0.0f);
    ASSERT_GE(Until(10, [&] { return upper->data1->scale.y > 0.0f; }), 0);
    ASSERT_GE(Until(60, [&] { return upper->data1->scale.y == 0.0f && upper->data1->scale.z == 0.0f; }), 0);
    EXPECT_NEAR(upper->data1->pos.y, G, 0.001f);

    // Out of sand (600 frames into the run) the door is shut and stops the player again.
    ASSERT_GE(Until(600, [&] { return glass->data1->action == SANDGLASS_STANDING; }), 0);
    Frame();
    EXPECT_EQ(door->data1->action, DOOR_SHUT);
    EXPECT_EQ(door->data1->pos.y, G);
    EXPECT_LT(WalkEast(60.0f, 40), 95.0f);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// A second glass of the door's key flipped while the door closes: the door takes its offset from
// the newer run, whose count lies before the closing began (10 frames before it): no step is
// done yet, and the eased part of the step is taken from the wrapped frame.
TEST_F(Stage25Scenario, ADoorClosingOnANewerRunCountsTheStepsDoneTowardZero) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 1}, {40.0f, G, 0.0f}, {600.0f, 0, 0}, "SANDGLASS"},
                        {0, {0, 0, 1}, {100.0f, G, 0.0f}, {0, 0, 0}, "DOOR"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    Task* glass = Placed(stg25::TYPE_SANDGLASS);
    Task* door = Placed(stg25::TYPE_DOOR);
    ASSERT_NE(glass, nullptr);
    ASSERT_NE(door, nullptr);
    // Driven by hand: the glass runs at count 100, and the door steps through opening and
    // rattling into closing.
    glass->data1->action = SANDGLASS_RUNNING;
    SandglassWorkOf(glass)->count = 100;
    for (int i = 0; i < 4 && door->data1->action != DOOR_CLOSING; i++) DoorExec(door);
    ASSERT_EQ(door->data1->action, DOOR_CLOSING);
    const KZS_VECTOR at = {40.0f, G, 40.0f};
    Task* newer = SandglassSpawn(1, &at, 0, 600.0f);
    ASSERT_NE(newer, nullptr);
    newer->data1->action = SANDGLASS_RUNNING;
    SandglassWorkOf(newer)->count = 50;
    ASSERT_EQ(SandglassFindByKey(1), newer);
    DoorExec(door);
    // 50 - (600 x 0.0667 + 20) is -10.02: frame -10 of steps of 539 / 16 frames; none done, and
    // -10 wraps to 23.6875 of the step: eased (1 - cos) x 3 of the turn 23.6875 / 33.6875 x 16384.
    const f32 turn = (f32)(s32)(23.6875f / 33.6875f * 16384.0f) * 6.2831853f / 65536.0f;
    const f32 closed = (1.0f - std::cos(turn)) * 3.0f;
    EXPECT_EQ(door->data1->action, DOOR_CLOSING);
    EXPECT_NEAR(door->data1->pos.y, G + 48.0f - closed, 0.01f);
    // Frame -33 of that run is a multiple of the dust interval (33): the closing edge puffs.
    const auto dust = [] {
        s32 n = 0;
        for (const Particle* p = DustKindA.first; p && n < 100000; p = p->next) n++;
        return n;
    };
    const s32 before = dust();
    SandglassWorkOf(newer)->count = 27;
    DoorExec(door);
    EXPECT_GT(dust(), before);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// A short run whose steps are shorter than a frame (30 frames: 7 closing frames, a step of 0.4375)
// still closes the door in its eased steps: fully open as the closing begins, two steps and a
// part of the third one frame later.
TEST_F(Stage25Scenario, ADoorOfAShortRunClosesInStepsShorterThanAFrame) {
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 1}, {40.0f, G, 0.0f}, {30.0f, 0, 0}, "SANDGLASS"},
                        {0, {0, 0, 1}, {100.0f, G, 0.0f}, {0, 0, 0}, "DOOR"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    Task* glass = Placed(stg25::TYPE_SANDGLASS);
    Task* door = Placed(stg25::TYPE_DOOR);
    ASSERT_NE(glass, nullptr);
    ASSERT_NE(door, nullptr);
    // Driven by hand: the glass runs at count 23, past 30 x 0.0667 + 20 = 22.001.
    glass->data1->action = SANDGLASS_RUNNING;
    SandglassWorkOf(glass)->count = 23;
    for (int i = 0; i < 4 && door->data1->action != DOOR_CLOSING; i++) DoorExec(door);
    ASSERT_EQ(door->data1->action, DOOR_CLOSING);
    EXPECT_NEAR(door->data1->pos.y, G + 48.0f, 0.01f);
    SandglassWorkOf(glass)->count = 24;
    DoorExec(door);
    // Frame 1 of the closing: two whole steps and 0.125 of the third.
    const f32 turn = (f32)(s32)(0.125f / 0.4375f * 16384.0f) * 6.2831853f / 65536.0f;
    EXPECT_NEAR(door->data1->pos.y, G + 48.0f - (1.0f - std::cos(turn)) * 3.0f - 6.0f, 0.01f);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

TEST_F(Stage25Scenario, BatsWakeOnlyWithinFiftyOfTheirRoostFlyToTheTargetAndCircleTheCentre) {
    // Every draw comes out 0: each bat hangs at the roost line's start, its first target is
    // the centre raised by 0.75 x the flight radius, and every one-in-n chance comes out.
    struct Zero {
        Zero() { GameRandomHook = [] { return 0; }; }
        ~Zero() { GameRandomHook = nullptr; }
    } zero;
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    // Centre (100, G, 0); roost centre (120, G + 40, 0), half-length 20 along x; three bats,
    // spread 0x1000 (speed 0.666), flight radius 40.
    stage.setObjects = {{0, {20, 0x1003, 40}, {100.0f, G, 0.0f}, {120.0f, G + 40.0f, 0.0f}, "BAT"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({130.0f, G, 25.0f}); // Manhattan 55 from the roost point (100, G + 40, 0)
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* bat = Placed(71);
    ASSERT_NE(bat, nullptr);
    EXPECT_EQ(bat->exec, BatExec);
    s32 n = 0;
    for (const BatNode* b = BatListOf(bat); b; b = b->next, n++) {
        EXPECT_EQ(b->state, BAT_ROOSTING);
        EXPECT_EQ(b->roost.x, 100.0f);
        EXPECT_EQ(b->roost.y, G + 40.0f);
        EXPECT_EQ(b->scale, 1.75f);
        EXPECT_NEAR(b->target.y, G + 30.0f, 0.01f);
    }
    EXPECT_EQ(n, 3);
    for (s32 i = 0; i < 5; i++) {
        PlayerData1Tbl[0]->pos = {130.0f, G, 25.0f};
        Frame();
    }
    EXPECT_EQ(BatListOf(bat)->state, BAT_ROOSTING);
    // Manhattan 45: they take off, reach the target 8 below at 0.666 a frame and circle.
    PlayerData1Tbl[0]->pos = {120.0f, G, 25.0f};
    ASSERT_GE(Until(40, [&] { return BatListOf(bat)->state == BAT_CIRCLING; }), 0);
    for (s32 i = 0; i < 30; i++) {
        Frame();
        for (const BatNode* b = BatListOf(bat); b; b = b->next) {
            const f32 r = std::sqrt((b->pos.x - 100.0f) * (b->pos.x - 100.0f) + (b->pos.y - G) * (b->pos.y - G) + b->pos.z * b->pos.z);
            EXPECT_GE(r, 19.99f);
            EXPECT_LE(r, 40.01f);
        }
    }
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// A bat that has circled for hours (its path phases grown by whole turns far past what an integer
// angle holds) flies the same path as one that has just taken off with the same angles.
TEST_F(Stage25Scenario, ABatCirclingForHoursKeepsItsPath) {
    struct Zero {
        Zero() { GameRandomHook = [] { return 0; }; }
        ~Zero() { GameRandomHook = nullptr; }
    } zero;
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {20, 0x1002, 40}, {100.0f, G, 0.0f}, {120.0f, G + 40.0f, 0.0f}, "BAT"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({120.0f, G, 25.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* bat = Placed(71);
    ASSERT_NE(bat, nullptr);
    ASSERT_GE(Until(60, [&] { return BatListOf(bat)->state == BAT_CIRCLING && BatListOf(bat)->next->state == BAT_CIRCLING; }), 0);
    BatNode* fresh = BatListOf(bat);
    BatNode* old = fresh->next;
    BatNode* const links[2] = {old->prev, old->next};
    *old = *fresh;
    old->prev = links[0];
    old->next = links[1];
    fresh->phaseA = 1024.0f, fresh->phaseB = 16384.0f, fresh->phaseC = 8192.0f;
    const f32 turns = 65536.0f * 40000.0f; // 2.6e9, whole turns
    old->phaseA = fresh->phaseA + turns, old->phaseB = fresh->phaseB + turns, old->phaseC = fresh->phaseC + turns;
    for (s32 i = 0; i < 3; i++) {
        Frame();
        EXPECT_NEAR(old->pos.x, fresh->pos.x, 0.01f) << i;
        EXPECT_NEAR(old->pos.y, fresh->pos.y, 0.01f) << i;
        EXPECT_NEAR(old->pos.z, fresh->pos.z, 0.01f) << i;
    }
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

TEST_F(Stage25Scenario, BatsReadTheirFlightRadiusFromTheSixteenBitAngleAndStillReachTheirTarget) {
    // Rotation z 0xFE10 (-496 as stored) is the 16-bit angle 65040: radius 40, as 40 itself.
    // Taken signed it was -496, a negative speed that flew the bats away from their target.
    struct Zero {
        Zero() { GameRandomHook = [] { return 0; }; }
        ~Zero() { GameRandomHook = nullptr; }
    } zero;
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {20, 0x1003, -496}, {100.0f, G, 0.0f}, {120.0f, G + 40.0f, 0.0f}, "BAT"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({120.0f, G, 25.0f}); // Manhattan 45 from the roost point
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* bat = Placed(71);
    ASSERT_NE(bat, nullptr);
    for (const BatNode* b = BatListOf(bat); b; b = b->next) EXPECT_NEAR(b->target.y, G + 30.0f, 0.01f);
    ASSERT_GE(Until(40, [&] { return BatListOf(bat)->state == BAT_CIRCLING; }), 0);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

} // namespace
