// Stage 28, the stone halls: the area clip, the blink, the pair rule and the keyhole's glow as
// tables; then the stage through the program's own path (direct start, game-mode machine, stage
// frame loop): its tasks, paths, zones and motions, and the key puzzle played out (the key
// caught, seated, the keyhole sinking, the door rising and closing behind player 1).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/input.h"
#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/datalib.h"
#include "src/c_colli.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/Kzutil/kzmotion.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/vibration.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_miss.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stg28_Hobbrin/o_pc_fire.h"
#include "src/stg28_Hobbrin/o_pc_ironbar.h"
#include "src/stg28_Hobbrin/o_pc_key.h"
#include "src/stg28_Hobbrin/o_pc_keydoor.h"
#include "src/stg28_Hobbrin/o_pc_keyhole.h"
#include "src/stg28_Hobbrin/o_pc_sandglass.h"
#include "src/stg28_Hobbrin/o_pc_hangring.h"
#include "src/stg28_Hobbrin/o_pc_warp.h"
#include "src/stg28_Hobbrin/o_pc_chimney.h"
#include "src/stg28_Hobbrin/o_pc_ship.h"
#include "src/stg28_Hobbrin/o_pc_light.h"
#include "src/stg28_Hobbrin/o_pc_neon.h"
#include "src/stg28_Hobbrin/o_pc_pyramid.h"
#include "src/stg28_Hobbrin/o_pc_weed.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/stg28_Hobbrin/o_pc_board.h"
#include "src/stg28_Hobbrin/o_pc_wall.h"
#include "src/OBJECT/o_modmod.h"
#include "src/OBJECT/comobj.h"
#include "src/random.h"
#include "src/stg28_Hobbrin/o_pc_windmill.h"
#include "src/sound.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/stage_play.h"
#include "src/screen_fade.h"
#include "src/stagelight.h"
#include "src/stg28_Hobbrin/stg28.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/warp_counter.h"

namespace {

TEST(Stage28Tables, AreasFollowPlayerOnesPositionWithEveryBoundIncluded) {
    struct Case {
        f32 x, z;
        u32 area;
    } cases[] = {{0.0f, -4000.0f, 2},        {-2150.0f, -4000.01f, 4},   {-2150.01f, -4000.01f, 8},
                 {0.0f, -8650.0f, 4},        {0.0f, -8650.01f, 16},      {0.0f, -9600.01f, 32},
                 {0.0f, -11600.01f, 64},     {0.0f, -13600.01f, 128},    {0.0f, -15900.01f, 256},
                 {0.0f, -18550.0f, 256},     {-900.0f, -19000.0f, 512},  {-850.0f, -19000.0f, 1024},
                 {-900.0f, -20000.01f, 1024}, {-900.0f, -21790.0f, 1024}, {0.0f, -21800.0f, 2048}};
    for (const Case& c : cases) EXPECT_EQ(Stage28AreaOf(c.x, c.z), c.area) << c.x << " " << c.z;
}

TEST(Stage28Tables, LightsBlinkOnASixtyFrameCycleAndTheKeyholeGlowsOnOneOfOneEighty) {
    const u32 blink[][2] = {{0, 0}, {1, 63}, {2, 127}, {3, 191}, {4, 255}, {5, 255}, {32, 127}, {59, 0}, {60, 0}, {64, 255}};
    for (const auto& b : blink) EXPECT_EQ(Stage28BlinkAlpha(b[0]), b[1]) << b[0];
    // Light i runs 30 frames behind light i - 1; before frame 30 i the count wraps as an unsigned
    // 32-bit value: (2^32 - 30) mod 180 = 46.
    EXPECT_EQ(KeyholeLightColour(30, 0) >> 24, 127u);
    EXPECT_EQ(KeyholeLightColour(60, 1) >> 24, 127u);
    EXPECT_EQ(KeyholeLightColour(0, 1) >> 24, 195u);
    EXPECT_EQ(KeyholeLightColour(179, 0), 0x00FFFFFFu);
    EXPECT_EQ(KeyholeGlowColour(89) >> 24, 192u);
    EXPECT_EQ(KeyholeGlowColour(90) >> 24, 189u);
    EXPECT_EQ(KeyholeGlowColour(180) >> 24, 0u);
}

TEST(Stage28Tables, ThePairIsTheWholePartOfTheThirdParameterModTwo) {
    const f32 cases[][2] = {{2.0f, 0}, {3.0f, 1}, {2.9f, 0}, {-2.1f, 0}, {-3.5f, 1}, {0.5f, 0}, {NAN, 0}};
    for (const auto& c : cases) {
        TaskData1 d{};
        d.scale.z = c[0];
        EXPECT_EQ(KeyPuzzlePair(&d), (s32)c[1]) << c[0];
    }
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

class Stage28Scenario : public GameScenario {
  protected:
    void Play() {
        stage.stage = 28;
        pads.input.SetPadConnected(0, true);
        stage.objectList = &Stage28Objects;
        Start();
        DirectStart = {28, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_F(Stage28Scenario, StartsItsTasksPathsZonesAndMotionsClipsByPlayerOneThenFreesCleanly) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 300.0f}, {0, 0, 0}, "RING"}};
    Play();
    EXPECT_EQ(KzDefaultLightVectors[0].x, 0.0f); // the camera's reference vector points up
    EXPECT_EQ(KzDefaultLightVectors[0].y, 1.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].z, 0.0f);
    EXPECT_EQ(CurrentMode->init, Stage28Init);
    for (const char* name : {"BgClip", "BgExec"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(LandAttrMapOn, 1);
    for (s32 i = 0; i < 8; i++) {
        EXPECT_EQ(PlayerMotionTbl[Stage28Motions[i].slot].motion, Stage28Motions[i].motion) << i;
        EXPECT_EQ(PlayerMotionTbl[Stage28Motions[i].slot].nodeCount, 62) << i;
    }
    EXPECT_EQ(Stage28Motions[7].slot, 86);
    // Thirteen paths of point form 1, the first five caught within 40, the rest ridden.
    ASSERT_EQ(Stage28PathsCheck(Stage28Paths), 13);
    EXPECT_EQ(Stage28Paths[0]->control, PathCtrlExecGrab);
    EXPECT_EQ(Stage28Paths[5]->control, PathCtrlInitFeet);
    // Their points and lengths are the data module's.
    const auto* paths = static_cast<const PathData*>(GetDataExport("pathlist_stg28"));
    ASSERT_NE(paths, nullptr);
    for (s32 i = 0; i < 13; i++) {
        EXPECT_EQ(Stage28Paths[i]->points, paths[i].points) << i;
        EXPECT_EQ(Stage28Paths[i]->length, paths[i].length) << i;
        EXPECT_EQ(Stage28Paths[i]->control, i < 5 ? PathCtrlExecGrab : PathCtrlInitFeet) << i;
    }
    EXPECT_EQ(Stage28Paths[13], nullptr);
    for (s32 i = 0; i < 8; i++) EXPECT_EQ(Stage28Zones[i].flags, 0x3FFFFu) << i;
    EXPECT_EQ(Stage28Zones[8].model, nullptr);
    EXPECT_EQ(FallZoneTable, Stage28Zones);
    // Each zone's node is the data module's zone model.
    const auto* zone7 = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg28_fallzone7"));
    ASSERT_NE(zone7, nullptr);
    EXPECT_EQ(Stage28Zones[7].model->model, zone7->model);
    EXPECT_EQ(Stage28Zones[7].model->pos[1], zone7->pos[1]);
    // The clip follows player 1.
    PlayerSetPosition(0, -900.0f, G, -19000.0f);
    Frame();
    EXPECT_EQ(LandAreaMask[0], 512);
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    Frame();
    EXPECT_EQ(LandAreaMask[0], 2);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (const char* name : {"BgClip", "BgExec"}) EXPECT_EQ(TaskFindByName(name), nullptr) << name;
    for (s32 i = 0; i < 8; i++) EXPECT_NE(PlayerMotionTbl[Stage28Motions[i].slot].motion, Stage28Motions[i].motion) << i;
}

TEST(Stage28Paths, APathOfAnotherFormOrWithoutPointsIsLeftOut) {
    PathPoint1 pts[2] = {};
    PathData good = {1, 2, 10.0f, pts, nullptr}, form2 = {2, 2, 10.0f, pts, nullptr}, one = {1, 1, 10.0f, pts, nullptr};
    PathData* list[] = {&good, &form2, &one, &good, nullptr};
    EXPECT_EQ(Stage28PathsCheck(list), 2);
}

// The keyhole draws with the data module's lists, which the stage's texture table binds to the
// textures of its archives: with stage 28's archives in the data set its base, moving part, glows
// and lights draw; without them (a data set lacking them) nothing draws, and the list current
// before stays current.
TEST_F(Stage28Scenario, WithoutItsArchivesTheKeyholeDrawsNothing) {
    stage.setObjects = {{0, {0, 0, 0}, {60.0f, G, 0.0f}, {0, 0, 2.0f}, "KEYHOLE"}};
    for (const bool archives : {true, false}) {
        if (!archives) {
            TearDown();
            stage.dataListArchivesWithout = {"objtex_stg28", "bgtex28"};
            for (const char* file : {"objtex_stg28.PRS", "bgtex28.PRS"})
                std::remove((res.Folder() / (std::string("resource/gd_PC/") + file)).c_str());
        }
        Play();
        Task* hole = KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][0];
        ASSERT_NE(hole, nullptr) << archives;
        GpuFixture harness;
        kzInitMatrixStack();
        KZS_TEXTURE_LIST other = {nullptr, 0};
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        KeyholeDisplay(hole);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 400),
                  archives ? (std::map<uint32_t, int>{{10, 5}, {34, 2}}) : (std::map<uint32_t, int>{}))
            << archives;
        if (!archives) {
            EXPECT_EQ(kzCurrentTexState->texList, &other);
        }
    }
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

TEST_F(Stage28Scenario, TheSeatedKeySinksWithItsKeyholeAndTheDoorRisesThenClosesBehindPlayerOne) {
    const f32 hx = 60.0f;
    stage.setObjects = {{0, {0, 0, 0}, {hx, G, 0.0f}, {0, 0, 2.0f}, "KEYHOLE"},
                        {0, {0, 0, 0}, {hx + 10.0f, G + 10.0f, 0.0f}, {0, 0, 0.0f}, "KEY"},
                        {0, {0, 0, 0}, {150.0f, G, 0.0f}, {0, 0, 4.0f}, "KEYDOOR"}};
    Play();
    Task* key = KeyPuzzleSlots[KEYPUZZLE_KEY][0];
    Task* hole = KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][0];
    Task* door = KeyPuzzleSlots[KEYPUZZLE_KEYDOOR][0];
    ASSERT_NE(key, nullptr);
    ASSERT_NE(hole, nullptr);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(key, Placed(stg28::TYPE_KEY));
    EXPECT_EQ(KeyPuzzleSlots[KEYPUZZLE_KEY][1], nullptr);
    // The keyhole draws its base and moving part (boxes), their glows and its three lights
    // (sprites, by their names), each light with its own texture list (the third bound last).
    {
        GpuFixture harness;
        kzInitMatrixStack();
        const size_t before = harness.gpu.draws.size();
        KeyholeDisplay(hole);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{10, 5}, {34, 2}}));
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg28_keyhole_light2"));
        // The key door's frame draws with the frame's own list; the door (seen, not between the
        // camera and player 1) with the door's list, last. With the door between them the first
        // pass draws the frame only.
        KeyDoorDisplay(door);
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg28_keydoor0"));
        CameraView between{};
        CameraView* keptView = CameraViewPtr[0];
        const KZS_VECTOR keptPos = PlayerData1Tbl[0]->pos;
        between.pos = {150.0f, G + 10.0f, 40.0f};
        CameraViewPtr[0] = &between;
        CameraCurScreen = 0;
        PlayerData1Tbl[0]->pos = {150.0f, G + 10.0f, -20.0f};
        ASSERT_EQ(KeyDoorLineOfSight(door), 1);
        KeyDoorDisplay(door);
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg28_keydoor_frame0"));
        PlayerData1Tbl[0]->pos = keptPos;
        CameraViewPtr[0] = keptView;
    }

    // Caught at once, the key glides to the keyhole's centre, sinks and seats.
    ASSERT_GE(Until(20, [&] { return KeyWorkOf(key)->state == KEY_GLIDING; }), 0);
    ASSERT_GE(Until(200, [&] { return KeyWorkOf(key)->state == KEY_SEATED; }), 0);
    EXPECT_FLOAT_EQ(key->data1->pos.x, hx);
    EXPECT_NEAR(key->data1->pos.y, G + 7.1281f, 1e-4f);
    // The next step starts the keyhole; the door starts with it.
    ASSERT_GE(Until(3, [&] { return KeyholeWorkOf(hole)->state == KEYHOLE_SINKING; }), 0);
    Frame();
    EXPECT_EQ(KeyDoorWorkOf(door)->state, KEYDOOR_RISING);
    s32 steps = 1; // the sinking steps run so far
    while (KeyholeWorkOf(hole)->state == KEYHOLE_SINKING && steps < 400) {
        if (KeyDoorWorkOf(door)->frames == 187) {
            EXPECT_NEAR(KeyDoorLift(door), 24.9333f, 1e-3f);
        }
        Frame();
        steps++;
    }
    // The 375th step reaches -7.5 (the state reads sunk from the next); the key went down by the
    // same amount, the last partial step included.
    EXPECT_EQ(steps, 376);
    EXPECT_FLOAT_EQ(KeyholeWorkOf(hole)->offset, -7.5f);
    EXPECT_NEAR(key->data1->pos.y, G + 7.1281f - 7.5f, 1e-3f);
    ASSERT_GE(Until(3, [&] { return KeyDoorWorkOf(door)->state == KEYDOOR_OPEN; }), 0);
    EXPECT_EQ(KeyDoorLift(door), 50.0f);
    EXPECT_EQ(door->data1->pos.y, G + 50.0f);
    EXPECT_EQ(CameraScreens[0].shakeState, 1);
    EXPECT_NEAR(CameraScreens[0].shakeAmp, 8.0f / std::sqrt(150.0f * 150.0f + 50.0f * 50.0f), 0.01f);

    // Player 1 walks under the open door into the sensor behind it: it closes in 30 frames along a
    // cosine and stays shut.
    PlayerSetPosition(0, 150.0f, G, 20.0f);
    ASSERT_GE(Until(120,
                    [&] {
                        PlayerSetVelocity(0, 0.0f, 0.0f, -1.5f);
                        return KeyDoorWorkOf(door)->state == KEYDOOR_CLOSING;
                    }),
              0);
    EXPECT_LT(PlayerData1Tbl[0]->pos.z, -25.0f);
    ASSERT_GE(Until(40, [&] { return KeyDoorWorkOf(door)->frames == 15; }), 0);
    EXPECT_NEAR(KeyDoorLift(door), 50.0f * std::cos(3.14159265f / 4.0f), 0.01f);
    ASSERT_GE(Until(40, [&] { return KeyDoorWorkOf(door)->state == KEYDOOR_SHUT; }), 0);
    EXPECT_EQ(KeyDoorWorkOf(door)->frames, 30);
    for (s32 f = 0; f < 30; f++) Frame();
    EXPECT_EQ(KeyDoorWorkOf(door)->state, KEYDOOR_SHUT);
    EXPECT_EQ(door->data1->pos.y, G);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (s32 r = 0; r < 3; r++) EXPECT_EQ(KeyPuzzleSlots[r][0], nullptr) << r;
}

// The key left 200 from its pedestal, both in view and near the camera, is not lost: its
// pedestal shows no copy. Behind the camera it is lost and the copy is drawn there.
TEST_F(Stage28Scenario, APedestalShowsTheKeysCopyOnlyWhenTheKeyIsLost) {
    const KZS_VECTOR home = {-100.0f, G, 0.0f};
    stage.setObjects = {{0, {0, 0, 0}, {home.x, home.y, home.z}, {0, 0, 0.0f}, "KEY"}};
    Play();
    Task* key = KeyPuzzleSlots[KEYPUZZLE_KEY][0];
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(KeyWorkOf(key)->state, KEY_FREE);
    GpuFixture harness;
    kzInitMatrixStack();
    const KZS_ANGLE keptAngle = KzViewAngle;
    CameraView* keptView = CameraViewPtr[0];
    const KZS_VECTOR keptPos = key->data1->pos;
    KzViewAngle = 10922;
    KZS_CAMERA cam;
    kzInitCamera(&cam);
    cam.pos = {0.0f, G, 200.0f};
    kzSetCamera(&cam);
    CameraView view{};
    view.pos = cam.pos;
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    auto drawsAt = [&](const KZS_VECTOR& at) {
        key->data1->pos = at;
        const size_t before = harness.gpu.draws.size();
        KeyDisplay(key);
        return harness.gpu.draws.size() - before;
    };
    const KZS_VECTOR inView = {100.0f, G, 0.0f}, behind = {-100.0f, G, 260.0f};
    const size_t atHome = drawsAt(home);
    EXPECT_EQ(KeyIsLost(key), 0);
    EXPECT_GT(atHome, 0u);
    key->data1->pos = inView;
    ASSERT_EQ(KeyIsLost(key), 0);
    EXPECT_EQ(drawsAt(inView), atHome);
    key->data1->pos = behind;
    ASSERT_EQ(KeyIsLost(key), 1);
    EXPECT_GT(drawsAt(behind), atHome);
    key->data1->pos = keptPos;
    CameraViewPtr[0] = keptView;
    KzViewAngle = keptAngle;
}

// A key door whose creation runs out of memory tries again on its next run; the children made
// before the failing step go with the failed try, so the tries do not pile them up.
TEST_F(Stage28Scenario, AKeyDoorsFailedCreationLeavesNoChildrenBehind) {
    Play();
    Task* door = TaskSpawn(TASK_DATA1 | TASK_WORK56 | TASK_WORK64, 2, KeyDoorCreate, "KEYDOOR");
    ASSERT_NE(door, nullptr);
    door->data1->pos = {150.0f, G, 0.0f};
    const auto children = [door] { return TaskRingLive(door->child).size(); };
    {
        MemoryProbe probe;
        // Two blocks a child (task and common record): the sensor fails, then the door's record.
        for (const int ok : {2, 4}) {
            for (int tries = 0; tries < 3; tries++) {
                probe.failAfter(ok);
                door->exec(door);
                probe.failAfter(-1);
                EXPECT_EQ(door->exec, KeyDoorCreate) << ok;
                EXPECT_EQ(children(), 0u) << ok;
            }
        }
    }
    door->exec(door);
    EXPECT_EQ(door->exec, KeyDoorExec);
    EXPECT_EQ(children(), 2u);
    TaskRelease(door);
}

TEST_F(Stage28Scenario, APlayerBehindTheRisingDoorDropsItForGood) {
    stage.setObjects = {{0, {0, 0, 0}, {60.0f, G, 0.0f}, {0, 0, 1.0f}, "KEYHOLE"},
                        {0, {0, 0, 0}, {70.0f, G + 10.0f, 0.0f}, {0, 0, 3.0f}, "KEY"},
                        {0, {0, 0, 0}, {150.0f, G, 0.0f}, {0, 0, -1.0f}, "KEYDOOR"}};
    Play();
    Task* door = KeyPuzzleSlots[KEYPUZZLE_KEYDOOR][1];
    ASSERT_NE(door, nullptr);
    ASSERT_GE(Until(300, [&] { return KeyDoorWorkOf(door)->state == KEYDOOR_RISING && KeyDoorWorkOf(door)->frames > 20; }), 0);
    PlayerSetPosition(0, 150.0f, G, -50.0f);
    ASSERT_GE(Until(5, [&] { return KeyDoorWorkOf(door)->state == KEYDOOR_SHUT; }), 0);
    EXPECT_EQ(KeyDoorLift(door), 0.0f);
    for (s32 f = 0; f < 400; f++) Frame();
    EXPECT_EQ(KeyDoorWorkOf(door)->state, KEYDOOR_SHUT);
    EXPECT_EQ(door->data1->pos.y, G);
}

// A door placed beyond its clip from the keyhole is made only when player 1 comes near, here after
// the keyhole has sunk: it still rises and opens.
TEST_F(Stage28Scenario, AKeyDoorMadeAfterItsKeyholeSankStillOpens) {
    stage.setObjects = {{0, {0, 0, 0}, {60.0f, G, 0.0f}, {0, 0, 2.0f}, "KEYHOLE"},
                        {0, {0, 0, 0}, {70.0f, G + 10.0f, 0.0f}, {0, 0, 0.0f}, "KEY"},
                        {0, {0, 0, 0}, {1500.0f, G, 0.0f}, {0, 0, 4.0f}, "KEYDOOR"}};
    Play();
    ASSERT_NE(KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][0], nullptr);
    ASSERT_GE(Until(700, [] { return KeyholeWorkOf(KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][0])->state == KEYHOLE_SUNK; }), 0);
    EXPECT_EQ(KeyPuzzleSlots[KEYPUZZLE_KEYDOOR][0], nullptr);
    const auto stay = [] {
        PlayerSetPosition(0, 800.0f, G, 0.0f);
        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    };
    ASSERT_GE(Until(30, [&] { stay(); return KeyPuzzleSlots[KEYPUZZLE_KEYDOOR][0] != nullptr; }), 0);
    Task* door = KeyPuzzleSlots[KEYPUZZLE_KEYDOOR][0];
    ASSERT_GE(Until(400, [&] { stay(); return KeyDoorWorkOf(door)->state == KEYDOOR_OPEN; }), 0);
    EXPECT_EQ(door->data1->pos.y, G + 50.0f);
}

TEST_F(Stage28Scenario, TheIronBarSwingsAPlayerAndThrowsHimAlongItsArcToTheTarget) {
    // A bar 50 long at height 0 with 2 of extra grab radius; its target 100 away at the same height.
    stage.setObjects = {{0, {50, 0, 2}, {0.0f, 0.0f, -100.0f}, {100.0f, 0.0f, -100.0f}, "IRONBAR"}};
    Play();
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    ASSERT_GE(Until(5, [] { return Placed(stg28::TYPE_IRONBAR) != nullptr; }), 0);
    Task* bar = Placed(stg28::TYPE_IRONBAR);
    Frame();
    const BarWork* w = SwingBarWorkOf(bar);
    ASSERT_NE(w, nullptr);
    // The bar's capsule (22 long, radius 3 + 2) and the posts child's two capsules.
    ASSERT_NE(bar->data1->colli, nullptr);
    EXPECT_EQ(bar->data1->colli->shapes[0].b, 22.0f);
    EXPECT_EQ(bar->data1->colli->shapes[0].a, 5.0f);
    ASSERT_NE(bar->child, nullptr);
    ASSERT_NE(bar->child->data1->colli, nullptr);
    EXPECT_EQ(bar->child->data1->colli->shapeCount, 2);
    // The arc: apex 50 above, rise and fall of sqrt(100 / g) frames each.
    const f32 g = PlayerWorkTbl[0]->phys.gravity;
    ASSERT_GT(g, 0.0f);
    const f32 half = std::sqrt(100.0f / g);
    EXPECT_EQ(w->riseFrames, (s32)half);
    EXPECT_EQ(w->flightFrames, (s32)(2.0f * half));
    EXPECT_NEAR(w->velocity.y, half * g, 1e-3f);
    EXPECT_NEAR(w->velocity.x, 100.0f / (2.0f * half), 1e-3f);

    // A standing grab swings at about 3 degrees a frame (the frame's fall adds a little).
    ASSERT_GE(Until(30,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, -10.0f, -100.0f};
                        return bar->data1->action == BAR_SWING;
                    }),
              0);
    EXPECT_NEAR(std::fabs(w->swingSpeed), 3.0f, 0.5f);
    auto inWindow = [w] {
        const u16 d = (u16)(w->launchAngle - w->swingAngle);
        return w->swingSpeed < 0.0f ? (d >= 1 && d <= 21844) : (d >= 21847 && d <= 43690);
    };
    ASSERT_GE(Until(200, inWindow), 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    ASSERT_EQ(bar->data1->action, BAR_FLIGHT);
    ASSERT_GE(Until(400, [bar] { return bar->data1->action == BAR_IDLE; }), 0);
    const KZS_VECTOR target = {100.0f, 0.0f, -100.0f};
    EXPECT_LT(kzDistance(&PlayerData1Tbl[0]->pos, &target), 5.0f);
    EXPECT_EQ(w->cameraLevel, -1);
}

// The halls' own rules: the bar lies along its x axis, a catch and a throw do not rumble, the
// throw runs under the bar's own camera, the somersault moves the motion frame by at most one a
// frame, and a flyer hurt in the air is still carried through that frame, then dropped.
TEST_F(Stage28Scenario, TheIronBarsThrowKeepsItsOwnRulesAndDropsAHurtFlyer) {
    stage.setObjects = {{0, {50, 0, 0}, {0.0f, 0.0f, -100.0f}, {100.0f, 0.0f, -100.0f}, "IRONBAR"}};
    Play();
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    ASSERT_GE(Until(5, [] { return Placed(stg28::TYPE_IRONBAR) != nullptr; }), 0);
    Task* bar = Placed(stg28::TYPE_IRONBAR);
    Frame();
    const IronBarWork* w = SwingBarWorkOf(bar);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(bar->dest, IronBarDestruct);
    EXPECT_EQ(bar->data1->colli->shapes[0].angle[2], 0x4000);
    EXPECT_EQ(bar->data1->colli->shapes[0].a, 3.0f);
    ASSERT_GE(PlayerPort[0], 0);
    ASSERT_GE(Until(30,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, -10.0f, -100.0f};
                        return bar->data1->action == BAR_SWING;
                    }),
              0);
    EXPECT_EQ(VibTasks[PlayerPort[0]], nullptr);
    ASSERT_GE(Until(200, [w] { return SwingBarInWindow(w); }), 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    ASSERT_EQ(bar->data1->action, BAR_FLIGHT);
    EXPECT_EQ(VibTasks[PlayerPort[0]], nullptr);
    const PlayerMotionCtrl& m = PlayerWorkTbl[0]->motion;
    s32 steps = 0;
    for (s32 f = 0; f < 6 && bar->data1->action == BAR_FLIGHT; f++) {
        const f32 before = m.frame;
        const s16 mode = m.mode;
        Frame();
        if (bar->data1->action != BAR_FLIGHT) break;
        ASSERT_GE(w->cameraLevel, 15);
        EXPECT_EQ(CameraScreens[0].modes[w->cameraLevel].routine, IronBarCamera);
        if (mode == 2 || m.mode == 2 || bar->data1->index == 2) continue;
        f32 moved = std::fabs(m.frame - before);
        if (moved > 1.0f + 1e-4f) moved = std::fabs(moved - (f32)(s32)(moved + 0.5f)); // wrapped round
        EXPECT_LE(moved, 1.0f + 1e-4f) << "frame " << f;
        steps++;
    }
    EXPECT_GT(steps, 0);
    // Hurt in the air: the bar still sets him on the arc this frame, then lets go.
    const KZS_VECTOR far = {500.0f, 300.0f, 500.0f};
    ASSERT_EQ(bar->data1->action, BAR_FLIGHT);
    PlayerData1Tbl[0]->pos = far;
    PlayerData1Tbl[0]->action = 15;
    Frame();
    EXPECT_EQ(bar->data1->action, BAR_IDLE);
    EXPECT_EQ(bar->data1->byte3, 20);
    EXPECT_LT(kzDistance(&PlayerData1Tbl[0]->pos, &bar->data1->pos), 80.0f);
    EXPECT_EQ(w->cameraLevel, -1);
}

// A stone halls' bar at (300, 0, -100) facing its target 100 along +x, and the villain on foot in
// the test character's place, as the base-character switch makes him: his body pushes what does
// not refuse it and keeps its shapes' centres in world space, as every player module's does (the
// test character's body does neither).
class Stage28BarVillain : public Stage28Scenario {
  protected:
    const KZS_VECTOR at = {300.0f, 0.0f, -100.0f};
    // The bar, placed with the villain 100 from it; null when either is missing.
    Task* BarAndVillain() {
        stage.setObjects = {{0, {50, 0, 0}, {at.x, at.y, at.z}, {at.x + 100.0f, at.y, at.z}, "IRONBAR"}};
        Play();
        TaskRelease(PlayerTaskTbl[0]);
        CreateDrumlow(0);
        if (!PlayerData1Tbl[0]) return nullptr;
        Until(5, [this] { return Away(); });
        return Placed(stg28::TYPE_IRONBAR);
    }
    // The villain 100 from the bar; false (to run on).
    bool Away() {
        PlayerSetPosition(0, at.x, G, at.z + 100.0f);
        return false;
    }
};

// The bar and its posts stand fast when a player walks into them.
TEST_F(Stage28BarVillain, TheIronBarAndItsPostsStandFastWhenAPlayerWalksIntoThem) {
    Task* bar = BarAndVillain();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->child, nullptr);
    const Task* posts = bar->child;
    // Into a post, then into the bar itself.
    for (const KZS_VECTOR into : {KZS_VECTOR{at.x + 37.1f, at.y - 4.0f, at.z + 8.0f}, KZS_VECTOR{at.x + 2.0f, at.y - 4.0f, at.z + 2.0f}}) {
        Until(10, [&] {
            PlayerSetPosition(0, into.x, into.y, into.z);
            PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
            return false;
        });
        for (const Task* t : {(const Task*)bar, posts}) {
            EXPECT_FLOAT_EQ(t->data1->pos.x, at.x) << into.x;
            EXPECT_FLOAT_EQ(t->data1->pos.y, at.y) << into.x;
            EXPECT_FLOAT_EQ(t->data1->pos.z, at.z) << into.x;
        }
    }
}

// The bar takes hold where the player's body touched it: the grip along the bar and the first
// swing angle come from the body point, which the player modules keep in world space.
TEST_F(Stage28BarVillain, TheIronBarTakesHoldWhereTheBodyTouchedIt) {
    Task* bar = BarAndVillain();
    ASSERT_NE(bar, nullptr);
    const BarWork* w = SwingBarWorkOf(bar);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(bar->data1->ang[1], 0); // facing its target: bar space is world space less the bar's place
    struct Case {
        f32 along, across; // where the body touches: along the bar from its middle, and toward +z
    };
    for (const Case& c : {Case{8.0f, 2.0f}, Case{-6.0f, -1.5f}}) {
        ASSERT_GE(Until(40,
                        [&] {
                            if (bar->data1->action == BAR_SWING) return true;
                            PlayerSetPosition(0, at.x + c.along, at.y - 7.0f, at.z + c.across);
                            PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
                            return false;
                        }),
                  0)
            << c.along;
        const ColliShape& body = PlayerData1Tbl[0]->colli->shapes[0];
        ASSERT_NE(body.attr & COLLI_ATTR_WORLD, 0u);
        const KZS_VECTOR p = body.centre; // the body point of the frame the bar took hold
        EXPECT_NEAR(p.x - at.x, c.along, 0.5f) << c.along;
        EXPECT_NEAR(w->gripOffset, p.x - at.x, 0.01f) << c.along;
        // Below the bar and to its side: a push of the body within the frame moves the angle little.
        const s32 swing = (s32)(std::atan2(p.y - at.y, p.z - at.z) * 65536.0f / 6.2831853f);
        EXPECT_NEAR((f32)(s16)(w->swingAngle - swing), 0.0f, 300.0f) << c.along;
        // A jump outside the release window lets go; away from the bar until its hold-off has run out.
        ASSERT_GE(Until(200, [w] { return !SwingBarInWindow(w); }), 0);
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
        ASSERT_EQ(bar->data1->action, BAR_IDLE);
        Until(25, [this] { return Away(); });
    }
}

// Two running glasses of one key: the doors follow the newer one, but the older one ticks too.
TEST_F(Stage28Scenario, EveryRunningSandGlassTicksNotOnlyTheOneItsDoorsFollow) {
    stage.setObjects = {{0, {0, 0, 1}, {0.0f, G, -80.0f}, {600.0f, 0, 0}, "SANDGLASS"},
                        {0, {0, 0, 1}, {60.0f, G, -80.0f}, {600.0f, 0, 0}, "SANDGLASS"}};
    Play();
    PlayerSetPosition(0, 0.0f, G, 40.0f);
    ASSERT_GE(Until(5, [] { return Placed(stg28::TYPE_SANDGLASS, 1) != nullptr; }), 0);
    Task* older = Placed(stg28::TYPE_SANDGLASS, 0);
    Task* newer = Placed(stg28::TYPE_SANDGLASS, 1);
    ASSERT_TRUE(older && newer);
    Frame();
    SandglassWork* wo = SandglassWorkOf(older);
    SandglassWork* wn = SandglassWorkOf(newer);
    ASSERT_TRUE(wo && wn);
    older->data1->action = newer->data1->action = SANDGLASS_RUNNING;
    wo->count = 100;
    wo->tick = 1;
    wn->count = 10;
    wn->tick = 50;
    EXPECT_EQ(SandglassFindByKey(1), newer);
    EXPECT_LT(SeFind(nullptr, 4), 0);
    Frame();
    EXPECT_GE(SeFind(nullptr, 4), 0);
    EXPECT_EQ(wo->tick, SandglassTickInterval(600.0f, 100));
}

// The bulb is drawn in the second pass, after every object's first pass has bound its own list
// (stood for here by another list bound before it): it draws with the glass's list.
TEST_F(Stage28Scenario, TheSandGlassBulbDrawsWithTheGlassList) {
    stage.setObjects = {{0, {0, 0, 1}, {0.0f, G, -80.0f}, {600.0f, 0, 0}, "SANDGLASS"}};
    Play();
    PlayerSetPosition(0, 0.0f, G, 40.0f);
    ASSERT_GE(Until(5, [] { return Placed(stg28::TYPE_SANDGLASS) != nullptr; }), 0);
    Task* glass = Placed(stg28::TYPE_SANDGLASS);
    Frame();
    ASSERT_NE(SandglassWorkOf(glass), nullptr);
    GpuFixture harness;
    kzInitMatrixStack();
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    const size_t before = harness.gpu.draws.size();
    SandglassPcGlassDisplay(glass);
    EXPECT_GT(harness.gpu.draws.size(), before);
    EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg28_sandglass"));
}

// Each piece of the stage's scenery draws with its own texture list of the data module and
// draws nothing where the module lacks that list, whatever list an earlier display left current
// (they drew their models with no list at all, untextured).
class Stage28Lists : public Stage28Scenario, public ::testing::WithParamInterface<bool> {};

TEST_P(Stage28Lists, EachPieceDrawsOnlyWithItsOwnTextureList) {
    const bool lacking = GetParam();
    if (lacking)
        stage.dataModuleWithout = {
            "texlist_stg28_eye", "texlist_stg28_sandglass", "texlist_stg28_sanddoor00",
            "texlist_stg28_sanddoor_frame00", "texlist_stg28_keyhole0", "texlist_stg28_keyhole_part0",
            "texlist_stg28_keyhole_light0", "texlist_stg28_keyhole_light1", "texlist_stg28_keyhole_light2",
            "texlist_stg28_key0", "texlist_stg28_key_pedestal0", "texlist_stg28_keydoor0",
            "texlist_stg28_keydoor_frame0", "texlist_stg28_wall0", "texlist_stg28_chimney0",
            "texlist_stg28_sneakrail", "texlist_stg28_windmill", "texlist_stg28_windmill_sail",
            "texlist_stg28_block", "texlist_stg28_snakestatue0", "texlist_stg28_board0",
            "texlist_stg28_spiderweb", "texlist_stg28_fire1", "texlist_stg28_fire_flame",
            "texlist_stg28_hangring_frame", "texlist_stg28_hangring_wheel", "texlist_stg28_hangring_axle",
            "texlist_stg28_neon", "texlist_stg28_ironbar", "texlist_stg28_pyramid", "texlist_stg28_ship0"};
    const struct {
        const char* name;
        u16 type;
    } pieces[] = {{"EYE", 80},       {"SANDGLASS", 70}, {"DOOR", 71},       {"KEYHOLE", 68},   {"KEY", 67},
                  {"KEYDOOR", 69},   {"WALL", 66},      {"CHIMNEY", 72},    {"SNEAKRAIL", 77}, {"WINDMILL", 82},
                  {"BLOCK", 78},     {"SNAKESTATUE", 87}, {"BOARD", 91},    {"SPIDERWEB", 90}, {"SNAKEDISH2", 92},
                  {"HANGRING", 89},  {"NEON", 73},      {"IRONBAR", 65},    {"PYRAMID", 86},   {"SHIP", 88}};
    stage.setObjects.clear();
    for (size_t i = 0; i < std::size(pieces); i++)
        stage.setObjects.push_back({0, {0, 0, 0}, {-360.0f + 40.0f * (f32)i, G, -150.0f}, {0, 0, 0}, pieces[i].name});
    Play();
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    Frame();
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const auto& piece : pieces) {
        const char* name = piece.name;
        Task* t = Placed(piece.type);
        ASSERT_NE(t, nullptr) << name;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        for (TaskRoutine disp : {t->disp, t->disp2})
            if (disp) disp(t);
        if (lacking) {
            EXPECT_EQ(harness.gpu.draws.size(), before) << name;
            EXPECT_EQ(kzCurrentTexState->texList, &other) << name;
        } else {
            EXPECT_GT(harness.gpu.draws.size(), before) << name;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(WithAndWithout, Stage28Lists, ::testing::Bool());

TEST_F(Stage28Scenario, TheHerosAttackHopsTheSandGlassAndItsDoorOpensWithinTwelveFrames) {
    stage.setObjects = {{0, {0, 0, 1}, {0.0f, G, -80.0f}, {600.0f, 0, 0}, "SANDGLASS"},
                        {0, {0, 0, 1}, {0.0f, G, -160.0f}, {0, 0, 0}, "DOOR"}};
    Play();
    PlayerSetPosition(0, 0.0f, G, 40.0f);
    ASSERT_GE(Until(5, [] { return Placed(stg28::TYPE_SANDGLASS) && Placed(stg28::TYPE_DOOR); }), 0);
    Task* glass = Placed(stg28::TYPE_SANDGLASS);
    Task* door = Placed(stg28::TYPE_DOOR);
    Frame();
    ASSERT_NE(SandglassWorkOf(glass), nullptr);
    // Its top sensor is the stone halls' own: 27.5 up, radius 6.25, height 2.5.
    const Task* top = SandglassWorkOf(glass)->top;
    ASSERT_TRUE(top && top->data1 && top->data1->colli);
    EXPECT_FLOAT_EQ(top->data1->colli->shapes[0].centre.y, 27.5f);
    EXPECT_FLOAT_EQ(top->data1->colli->shapes[0].a, 6.25f);
    EXPECT_FLOAT_EQ(top->data1->colli->shapes[0].b, 2.5f);
    // A standing glass's top is in the players' near lists; a running one's is not.
    EXPECT_NE(top->data1->colli->flags & COLLI_NEAR_LIST, 0);
    // Touching it outside an attack does nothing; the hero's attack (action 62) hops it.
    ASSERT_EQ(PlayerWorkTbl[0]->baseChar, 0);
    for (s32 f = 0; f < 5; f++) {
        PlayerSetPosition(0, 0.0f, G, -70.0f);
        Frame();
    }
    EXPECT_EQ(glass->data1->action, SANDGLASS_STANDING);
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerSetPosition(0, 0.0f, G, -70.0f);
                        PlayerData1Tbl[0]->action = 62;
                        return glass->data1->action != SANDGLASS_STANDING;
                    }),
              0);
    EXPECT_EQ(glass->data1->action, SANDGLASS_HOPPING);
    PlayerSetPosition(0, 0.0f, G, 40.0f);
    ASSERT_GE(Until(120, [&] { return glass->data1->action == SANDGLASS_RUNNING; }), 0);
    EXPECT_EQ(glass->data1->pos.y, G);
    EXPECT_EQ(glass->data1->ang[1], 0);
    Frame();
    EXPECT_EQ(top->data1->colli->flags & COLLI_NEAR_LIST, 0);
    // Twelve counted frames open the door 48 (then it rattles).
    CameraScreens[0].shakeAmp = 0.0f;
    ASSERT_GE(Until(30, [&] { return door->data1->action == DOOR_RATTLING; }), 0);
    EXPECT_LE(SandglassWorkOf(glass)->count, 14);
    // Fully open, it shakes player 1's screen by 8 over his distance (about 205).
    EXPECT_GT(CameraScreens[0].shakeAmp, 8.0f / 210.0f);
    EXPECT_LT(CameraScreens[0].shakeAmp, 8.0f / 200.0f);
    EXPECT_NEAR(door->data1->pos.y, G + 48.0f, 0.201f);
    // Fully open it slams at the door at volume 100 (player 1 200 away: the tomb's range level
    // would be 0).
    const s32 slam = SeFind(door, 2);
    ASSERT_GE(slam, 0);
    EXPECT_EQ(SeTable->slots[slam].volume, 100);
    // It rattles until 600 x 0.0667 + 12 = 52.02, then closes, grinding on its own key.
    ASSERT_GE(Until(60, [&] { return door->data1->action == DOOR_CLOSING; }), 0);
    EXPECT_EQ(SandglassWorkOf(glass)->count, 54);
    Frame();
    EXPECT_GE(SeFind(reinterpret_cast<u8*>(door) + 1, 0x1016), 0);
    EXPECT_LT(SeFind(door, 0x1016), 0);
    // The step of the closing: 16 steps over trunc(600 - 52.02) frames; the dust every 34.
    EXPECT_FLOAT_EQ(DoorStepLength(600.0f, 12.0f), 547.0f / 16.0f);
    EXPECT_EQ(DoorDustInterval(600.0f, 12.0f), 34);
}

TEST_F(Stage28Scenario, FireBurnersTakeTheirSizesAndHumPointsAndTheirFlamesHurtWhileBodiesOnlyBlock) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -200.0f}, {1.0f, 0, 0}, "SNAKEDISH2"},
                        {0, {0, 0x4000, 0}, {200.0f, G, 0.0f}, {0, 0, 0}, "SNEAKHEAD"},
                        {0, {0, 0x4000, 0}, {-200.0f, G, 0.0f}, {0, 0, 0}, "AWNING"},
                        {0, {0, 0, 0}, {0.0f, G, 100.0f}, {0, 0, 0}, "TORCHCUP"}};
    Play();
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    Frame();
    Task* dish = Placed(92);
    Task* head = Placed(76);
    Task* awning = Placed(79);
    Task* cup = Placed(75);
    ASSERT_TRUE(dish && head && awning && cup);
    // Parameter 1 = 1 doubles the twin bowl: flame at twice the height, hum at 220.
    const ColliInfo* c = dish->data1->colli;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->shapeCount, 8);
    EXPECT_FLOAT_EQ(c->shapes[0].centre.y, 2.0f * 108.664f);
    EXPECT_FLOAT_EQ(c->shapes[0].a, 50.0f);
    EXPECT_EQ(c->shapes[0].form, COLLI_FORM_CAPSULE);
    EXPECT_EQ(c->shapes[0].attr, 0x400u);
    EXPECT_EQ(c->shapes[1].attr, 0x2000u);
    KZS_VECTOR hum[3];
    ASSERT_EQ(FireBurnerHumPoints(dish, hum), 1);
    EXPECT_FLOAT_EQ(hum[0].y, G + 220.0f);
    // The snake head hums at both flames; the awning's hum turns with its heading (20 ahead, 20 up).
    ASSERT_EQ(FireBurnerHumPoints(head, hum), 2);
    EXPECT_NEAR(hum[0].x, 200.0f, 1e-3f);
    EXPECT_NEAR(hum[0].z, -70.0f, 1e-3f);
    EXPECT_NEAR(hum[1].z, 70.0f, 1e-3f);
    ASSERT_EQ(FireBurnerHumPoints(awning, hum), 1);
    EXPECT_NEAR(hum[0].x, -180.0f, 1e-3f);
    EXPECT_NEAR(hum[0].y, G + 20.0f, 1e-3f);
    EXPECT_NEAR(hum[0].z, 0.0f, 1e-3f);
    // The cup hums 75 above its foot (scale 1), within 100.
    ASSERT_EQ(FireBurnerHumPoints(cup, hum), 1);
    EXPECT_NEAR(hum[0].y, G + 75.0f, 1e-3f);
    EXPECT_NEAR(hum[0].z, 100.0f, 1e-3f);
    EXPECT_EQ(head->dest, DynLandRelease);
    EXPECT_LT(cup->userWord, 16u);
    // Player 1 in the cup's flame is hurt.
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerSetPosition(0, 0.0f, G + 60.0f, 100.0f);
                        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
                        return PlayerData1Tbl[0]->colli && (PlayerData1Tbl[0]->colli->flags & COLLI_DAMAGED);
                    }),
              0);
}

TEST_F(Stage28Scenario, TheWarpZoneStopsPlayMovesPlayerOneOnFrame75AndResumesAt116) {
    // Rotation z 0: player 1 arrives facing 0x4000.
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, -200.0f}, {50.0f, G, 400.0f}, "WARP"}};
    Play();
    Task* zone = Placed(stg28::TYPE_WARP);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->exec, Stage28WarpExec);
    ASSERT_NE(zone->data1->colli, nullptr);
    const ColliShape& box = zone->data1->colli->shapes[0];
    EXPECT_EQ(box.form, COLLI_FORM_BOX);
    EXPECT_EQ(box.attr, 0x2000u);
    EXPECT_FLOAT_EQ(box.centre.y, -10.0f);
    EXPECT_FLOAT_EQ(box.a, 25.0f);
    EXPECT_FLOAT_EQ(box.c, 25.0f);
    StageLightPlayer[0] = StageLightPlayer[1] = StageLightPlayerDefault + 1;
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerSetPosition(0, 0.0f, G, -200.0f);
                        return WarpCounter(zone) > 0;
                    }),
              0);
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(InPlayFlag, 0);
    ASSERT_GE(Until(80, [&] { return WarpCounter(zone) >= WARP_ARRIVAL; }), 0);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, 50.0f, 0.01f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, 400.0f, 0.01f);
    EXPECT_EQ((u16)PlayerData1Tbl[0]->ang[1], 0x4000);
    EXPECT_EQ(ScreenFadeColor, 0xFF000000u);
    EXPECT_EQ(StageLightPlayer[0], StageLightPlayerDefault);
    EXPECT_EQ(StageLightPlayer[1], StageLightPlayerDefault);
    // Far from the zone now, it still counts to the end and is not culled.
    ASSERT_GE(Until(45, [&] { return WarpCounter(zone) == 0; }), 0);
    EXPECT_EQ(Placed(stg28::TYPE_WARP), zone);
    EXPECT_EQ(InPlayFlag, 1);
    EXPECT_EQ(PlayEnded, 0);
}

TEST_F(Stage28Scenario, HangingRingsTurnByTheirSpeedAndStretchTheirAxleWithSpokesFollowing) {
    // p1 = 38 moves each end out by 19; p3 = 1 turns 256 a frame, p3 = -0.5 turns back 128.
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 100.0f, 200.0f}, {38.0f, 0, 1.0f}, "HANGRING"},
                        {0, {0, 0, 0}, {0.0f, G + 100.0f, -200.0f}, {0, 0, -0.5f}, "HANGRING"}};
    Play();
    Task* rings[2] = {Placed(89, 0), Placed(89, 1)};
    ASSERT_TRUE(rings[0] && rings[1]);
    const ColliInfo* c = rings[0]->data1->colli;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->shapeCount, 4);
    EXPECT_FLOAT_EQ(c->shapes[0].centre.x, 60.0f);
    EXPECT_FLOAT_EQ(c->shapes[0].b, 38.0f);
    EXPECT_FLOAT_EQ(c->shapes[1].centre.x, -60.0f);
    EXPECT_FLOAT_EQ(c->shapes[2].centre.x, 108.0f);
    EXPECT_FLOAT_EQ(c->shapes[3].centre.x, -108.0f);
    EXPECT_EQ(c->shapes[0].attr, 0x200u);
    std::vector<Task*> spokes;
    if (Task* t = rings[0]->child) do {
            if (t->exec == HangRingSpokeExec) spokes.push_back(t);
            t = t->next;
        } while (t && t != rings[0]->child && spokes.size() < 10);
    ASSERT_EQ(spokes.size(), 6u);
    const KZS_ANGLE start[2] = {rings[0]->data1->ang[0], rings[1]->data1->ang[0]};
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ((s16)(rings[0]->data1->ang[0] - start[0]), 2560);
    EXPECT_EQ((s16)(rings[1]->data1->ang[0] - start[1]), -1280);
    // The spoke without a roll offset turns with the wheel about x alone.
    Task* first = nullptr;
    for (Task* t : spokes)
        if (t->spare == 0) first = t;
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR((s16)(first->data1->ang[0] - rings[0]->data1->ang[0]), 0, 256 + 2);
    EXPECT_EQ(first->data1->pos.z, 200.0f);
}

// A spoke's bars stay in the wheel's frame turned by the spoke's roll, whatever the ring's heading
// or turn: the spoke of roll 6553 (36 degrees) carries its bars at (+-16.331, +-11.864, 0) of
// that frame, their axes along (-0.588, 0.809, 0). A heading of 0x4000 takes frame x to world -z;
// a turn of 0x4000 takes frame y to world z.
TEST_F(Stage28Scenario, HangingRingSpokeBarsFollowTheWheelsHeadingAndTurn) {
    stage.setObjects = {{0, {0, 0x4000, 0}, {0.0f, G + 100.0f, 200.0f}, {0, 0, 0}, "HANGRING"},
                        {0, {0x4000, 0, 0}, {0.0f, G + 100.0f, -200.0f}, {0, 0, 0}, "HANGRING"}};
    struct Case {
        KZS_VECTOR bar, axis;
    } const cases[2] = {{{0.0f, 11.864f, -16.331f}, {0.0f, 0.809f, 0.588f}},
                        {{16.331f, 0.0f, 11.864f}, {-0.588f, 0.0f, 0.809f}}};
    Play();
    Frame();
    for (s32 i = 0; i < 2; i++) {
        Task* ring = Placed(89, i);
        ASSERT_NE(ring, nullptr) << i;
        Task* spoke = ring->child;
        for (s32 n = 0; spoke && spoke->spare != 6553 && n < 10; n++)
            spoke = spoke->next;
        ASSERT_TRUE(spoke && spoke->spare == 6553 && spoke->data1->colli) << i;
        const ColliInfo* c = spoke->data1->colli;
        ASSERT_EQ(c->shapeCount, 2) << i;
        const KZS_VECTOR& at = ring->data1->pos;
        for (s32 s = 0; s < 2; s++) {
            const f32 side = s == 0 ? 1.0f : -1.0f;
            KZS_VECTOR centre, axis;
            ColliShapeWorldCenter(spoke->data1, &c->shapes[s], &centre);
            ColliShapeAxis(spoke->data1, &c->shapes[s], &axis);
            EXPECT_NEAR(centre.x - at.x, side * cases[i].bar.x, 0.05f) << i << s;
            EXPECT_NEAR(centre.y - at.y, side * cases[i].bar.y, 0.05f) << i << s;
            EXPECT_NEAR(centre.z - at.z, side * cases[i].bar.z, 0.05f) << i << s;
            EXPECT_NEAR(axis.x, cases[i].axis.x, 0.01f) << i << s;
            EXPECT_NEAR(axis.y, cases[i].axis.y, 0.01f) << i << s;
            EXPECT_NEAR(axis.z, cases[i].axis.z, 0.01f) << i << s;
        }
    }
}

// An axle stretch that is no number or infinite reads as 0: the ring keeps the shapes of the plain
// axle (ends 41 and spheres 70 out) instead of shapes at no place.
TEST_F(Stage28Scenario, AHangingRingWithADamagedStretchKeepsThePlainAxle) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 100.0f, 200.0f}, {std::nanf(""), 0, 0}, "HANGRING"},
                        {0, {0, 0, 0}, {0.0f, G + 100.0f, -200.0f}, {INFINITY, 0, 0}, "HANGRING"}};
    Play();
    for (s32 i = 0; i < 2; i++) {
        Task* ring = Placed(89, i);
        ASSERT_TRUE(ring && ring->data1->colli && ring->data1->colli->shapeCount == 4) << i;
        const ColliShape* s = ring->data1->colli->shapes;
        EXPECT_EQ(s[0].centre.x, 41.0f) << i;
        EXPECT_EQ(s[0].b, 19.0f) << i;
        EXPECT_EQ(s[1].centre.x, -41.0f) << i;
        EXPECT_EQ(s[2].centre.x, 70.0f) << i;
        EXPECT_EQ(s[3].centre.x, -70.0f) << i;
    }
}

const DynColliEntry* DynEntryOf(const Task* owner) {
    for (s32 i = 0; DynColliList && i < DynColliCount; i++)
        if (DynColliList[i].owner == owner) return &DynColliList[i];
    return nullptr;
}

TEST_F(Stage28Scenario, WindmillSailsTurnByRotationZWithTheirLandAtTheHubLiveOnlyNearIt) {
    // Two mills of the same data, heading 0x4000: the hub lies 50 along the turned x axis (-z).
    stage.setObjects = {{0, {0, 0x4000, 256}, {200.0f, G + 100.0f, 0.0f}, {50.0f, 0, 0}, "WINDMILL"},
                        {0, {0, 0x4000, 256}, {-200.0f, G + 100.0f, 0.0f}, {50.0f, 0, 0}, "WINDMILL"}};
    Play();
    Task* mills[2] = {Placed(stg28::TYPE_WINDMILL, 0), Placed(stg28::TYPE_WINDMILL, 1)};
    ASSERT_TRUE(mills[0] && mills[1]);
    Task* m = mills[0];
    EXPECT_EQ(m->data1->timer, 256);
    EXPECT_EQ(m->data1->ang[2], 0);
    EXPECT_NE(m->userWord, mills[1]->userWord); // random starting angles
    const DynColliEntry* e = DynEntryOf(m);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, 0x38400001u);
    EXPECT_EQ(e->object, DynLandSlot(m));
    EXPECT_EQ(m->dest, DynLandRelease);
    EXPECT_NEAR(e->object->pos[0], 200.0f, 1e-3f);
    EXPECT_NEAR(e->object->pos[2], -50.0f, 1e-3f);
    EXPECT_EQ(e->object->ang[1], 0x4000);
    const ColliInfo* c = m->data1->colli;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->shapeCount, 3);
    EXPECT_EQ(c->shapes[0].form, COLLI_FORM_BOX);
    EXPECT_FLOAT_EQ(c->shapes[0].a, 100.0f);
    EXPECT_FLOAT_EQ(c->shapes[0].b, 0.175f);
    EXPECT_FLOAT_EQ(c->shapes[2].centre.x, -100.0f);
    EXPECT_EQ(c->shapes[1].attr, 0x2000u);
    // 256 a frame: 128 frames are half a turn; the land node takes the angle each frame.
    const u32 start = m->userWord;
    for (int f = 0; f < 128; f++) Frame();
    EXPECT_EQ((m->userWord - start) & 0xFFFFu, 0x8000u);
    EXPECT_EQ((u16)DynLandSlot(m)->ang[0], (u16)(m->userWord - 256u));
    for (int f = 0; f < 128; f++) Frame();
    EXPECT_EQ(m->userWord, start);
    // Live within 88.74 of the hub only.
    EXPECT_EQ(m->data1->status & 0x100, 0);
    PlayerSetPosition(0, 200.0f, G + 100.0f, -50.0f + 88.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_NE(m->data1->status & 0x100, 0);
    EXPECT_EQ(mills[1]->data1->status & 0x100, 0);
}

TEST(Stage28Tables, TheShipsEngineIsFullUpTo1500FallsTo30At2500AndIsNotKeptFrom3500) {
    const struct {
        f32 d;
        bool kept;
        s32 volume;
    } cases[] = {{0.0f, true, 85}, {1500.0f, true, 85}, {2500.0f, true, 30}, {3300.0f, true, -14},
                 {3499.0f, true, -24}, {3500.0f, false, 0}, {NAN, false, 0}};
    for (const auto& c : cases) {
        s32 v = 0;
        EXPECT_EQ(ShipEngineVolume(c.d, &v), c.kept) << c.d;
        if (c.kept) {
            EXPECT_EQ(v, c.volume) << c.d;
        }
    }
}

TEST_F(Stage28Scenario, TheShipsEngineFollowsPlayerOneAndItsMotionRunsLoopsFreezesOrRunsBackwards) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -2500.0f}, {0, 0, 0}, "SHIP"},
                        {0, {0, 0, 0}, {0.0f, G, 2500.0f}, {0, -3.0f, 0}, "SHIP"},
                        {0, {0, 0, 0}, {2500.0f, G, 0.0f}, {0, -1.0f, 2.0f}, "SHIP"}};
    Play();
    Task* ships[3] = {Placed(stg28::TYPE_SHIP, 0), Placed(stg28::TYPE_SHIP, 1), Placed(stg28::TYPE_SHIP, 2)};
    ASSERT_TRUE(ships[0] && ships[1] && ships[2]);
    // Kind 0's motion (the data module's) made ten frames long, both moving ships back at frame 0.
    KZS_MOTION* motion = ShipMotion(0);
    ASSERT_NE(motion, nullptr);
    motion->frameCount = 10;
    ships[0]->userWord = ships[1]->userWord = 0;
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    Frame();
    const s32 slot = SeFind(ships[0], 10);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(SeTable->slots[slot].volume, 30);
    auto frame = [](const Task* t) {
        f32 f;
        std::memcpy(&f, &t->userWord, sizeof f);
        return f;
    };
    // Forward at 0.667 a frame, back to 0 past frame 9; p2 -3 wraps to the last frame; -1 holds.
    f32 last[2] = {frame(ships[0]), frame(ships[1])};
    s32 loops[2] = {0, 0};
    for (int i = 0; i < 30; i++) {
        Frame();
        const f32 f[2] = {frame(ships[0]), frame(ships[1])};
        if (f[0] < last[0]) {
            loops[0]++;
            EXPECT_EQ(f[0], 0.0f);
        } else {
            EXPECT_NEAR(f[0] - last[0], 0.667f, 1e-4f);
        }
        if (f[1] > last[1]) {
            loops[1]++;
            EXPECT_EQ(f[1], 9.0f);
        } else {
            EXPECT_NEAR(last[1] - f[1], 2.0f * 0.667f, 1e-4f);
        }
        EXPECT_LE(f[0], 9.0f);
        EXPECT_GE(f[1], 0.0f);
        last[0] = f[0];
        last[1] = f[1];
    }
    EXPECT_GE(loops[0], 2);
    EXPECT_GE(loops[1], 3);
    EXPECT_EQ(frame(ships[2]), 0.0f);
    // 3700 from the ship its engine is no longer kept and dies out after 15 frames.
    // (The scenario's frame leaves out the sound step of the full frame: run here.)
    for (int i = 0; i < 20; i++) {
        PlayerSetPosition(0, 0.0f, G, 1200.0f);
        Frame();
        SeTableUpdate();
    }
    EXPECT_LT(SeFind(ships[0], 10), 0);
    // The ship draws its kind's tree posed by its motion, with its kind's texture list.
    GpuFixture harness;
    kzInitMatrixStack();
    const size_t before = harness.gpu.draws.size();
    Stage28ShipDisplay(ships[0]);
    EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 1}}));
    EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg28_ship0"));
}

TEST(Stage28Tables, ChimneyBodiesSwellOverTenStepsAndBackgroundChimneysPuffElevenFramesApart) {
    const s32 body[10] = {1, 2, 3, 4, 5, 4, 3, 2, 1, 0};
    for (s32 n = 0; n < 10; n++) EXPECT_EQ(ChimneyBodyFrame(n), body[n]) << n;
    const struct {
        s32 i;
        u32 frame;
        s32 step;
    } cases[] = {{0, 0, 0}, {0, 9, 9}, {0, 10, -1}, {1, 0, -1}, {1, 289, 0}, {1, 298, 9},
                 {2, 278, 0}, {27, 3, 0}, {0, 300, 0}, {0, 0xFFFFFFFFu, -1}};
    for (const auto& c : cases) EXPECT_EQ(ChimneyBgStep(c.i, c.frame), c.step) << c.i << " " << c.frame;
}

s32 g_fixedRandom = 0;
s32 FixedRandom() {
    return g_fixedRandom;
}

TEST_F(Stage28Scenario, AChimneyPuffsForTwentyFramesOnARollBelowOneIn300HeardOnlyWithin250) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -100.0f}, {1.0f, 0, 0}, "CHIMNEY"},
                        {0, {0, 0, 0}, {600.0f, G, -100.0f}, {0, 0, 0}, "CHIMNEY"}};
    Play();
    Task* near = Placed(stg28::TYPE_CHIMNEY, 0);
    Task* far = Placed(stg28::TYPE_CHIMNEY, 1);
    ASSERT_TRUE(near && far);
    const ColliInfo* c = near->data1->colli;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, 4);
    EXPECT_EQ(c->shapes[0].form, COLLI_FORM_CAPSULE);
    EXPECT_EQ(c->shapes[0].attr, 0xA000u);
    EXPECT_FLOAT_EQ(c->shapes[0].centre.y, -380.0f);
    EXPECT_FLOAT_EQ(c->shapes[0].a, 50.0f);
    EXPECT_FLOAT_EQ(c->shapes[0].b, 600.0f);
    PlayerSetPosition(0, 0.0f, G, -100.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    struct Hook {
        Hook() { GameRandomHook = FixedRandom; }
        ~Hook() { GameRandomHook = nullptr; }
    } hook;
    // A roll of 110 / 32768 is above 1 / 300: nothing; 109 / 32768 below: both puff.
    for (s32 roll : {110, 109}) {
        GameRandomHook = nullptr;
        for (int i = 0; i < 30 && (near->data1->action || far->data1->action); i++) Frame();
        ASSERT_EQ(near->data1->action, CHIMNEY_RESTING);
        GameRandomHook = FixedRandom;
        g_fixedRandom = roll;
        Frame();
        EXPECT_EQ(near->data1->action, roll == 109 ? CHIMNEY_PUFFING : CHIMNEY_RESTING) << roll;
        EXPECT_EQ(far->data1->action, near->data1->action) << roll;
    }
    g_fixedRandom = 30000;
    EXPECT_GE(SeFind(near, 12), 0);
    EXPECT_LT(SeFind(far, 12), 0);
    s32 frames = 1;
    while (near->data1->action == CHIMNEY_PUFFING && frames < 40) {
        EXPECT_LE(near->userWord, 9u);
        Frame();
        frames++;
        if (near->data1->action == CHIMNEY_PUFFING) {
            EXPECT_GE(SeFind(near, 13), 0);
            EXPECT_LT(SeFind(far, 13), 0);
        }
    }
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(far->data1->action, CHIMNEY_RESTING);
    EXPECT_EQ(near->userWord, 0u);
    // Each puff step draws its puff with that step's own texture list.
    {
        GpuFixture harness;
        near->data1->action = CHIMNEY_PUFFING;
        for (u32 step : {0u, 7u}) {
            near->userWord = step;
            kzInitMatrixStack();
            stg28::ChimneyDisplay(near);
            const std::string list = "texlist_stg28_chimney_smoke" + std::to_string(step);
            EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(list.c_str())) << step;
        }
        near->data1->action = CHIMNEY_RESTING;
        near->userWord = 0;
    }

    // The background chimneys of a tree: one collision task per child node.
    static KZS_OBJECT nodes[4] = {};
    nodes[0].child = &nodes[1];
    nodes[1].sibling = &nodes[2];
    nodes[2].sibling = &nodes[3];
    nodes[3].pos[1] = 50.0f;
    nodes[3].ang[1] = 0x1000;
    EXPECT_EQ(ChimneyBgCreate(nullptr), 0);
    EXPECT_EQ(ChimneyBgCreate(&nodes[0]), 3);
    EXPECT_EQ(TaskCountByName("ChimneyBGExec"), 3);
    Task* bg = TaskFindByName("ChimneyBGExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->exec, EnlistExec);
    EXPECT_EQ(bg->data1->scale.x, 3.0f);
    ASSERT_NE(bg->data1->colli, nullptr);
    EXPECT_FLOAT_EQ(bg->data1->colli->shapes[0].centre.y, -570.0f);
    EXPECT_FLOAT_EQ(bg->data1->colli->shapes[0].a, 82.5f);
    EXPECT_FLOAT_EQ(bg->data1->colli->shapes[0].b, 900.0f);
    Frame();
    EXPECT_EQ(TaskCountByName("ChimneyBGExec"), 3);
    // Their draws walk the same nodes (the models are empty) and leave the matrix stack as found.
    const KZS_MATRIX* top = kzMatrixStack.current;
    ChimneyTopsDraw(&nodes[0]);
    ChimneyPuffsDraw(&nodes[0]);
    EXPECT_EQ(kzMatrixStack.current, top);
}

// Without their own texture lists a chimney's body and puff draw nothing, placed or in a
// background tree, whatever list an earlier display left current.
TEST_F(Stage28Scenario, ChimneyBodiesAndPuffsWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_stg28_chimney0", "texlist_stg28_chimney3", "texlist_stg28_chimney_smoke2"};
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -100.0f}, {0, 0, 0}, "CHIMNEY"}};
    Play();
    Task* chimney = Placed(stg28::TYPE_CHIMNEY);
    ASSERT_NE(chimney, nullptr);
    static KZS_OBJECT tree[2] = {};
    tree[0].child = &tree[1];
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    // Step 2 of a puff draws body 3 and puff 2; the first background chimney is at step 2 on frame 2.
    const struct {
        const char* what;
        u8 action;
        void (*draw)(Task*);
    } cases[] = {{"resting", CHIMNEY_RESTING, stg28::ChimneyDisplay},
                 {"puffing", CHIMNEY_PUFFING, stg28::ChimneyDisplay},
                 {"background bodies", CHIMNEY_RESTING, [](Task*) { ChimneyTopsDraw(&tree[0]); }},
                 {"background puffs", CHIMNEY_RESTING, [](Task*) { ChimneyPuffsDraw(&tree[0]); }}};
    for (const auto& c : cases) {
        chimney->data1->action = c.action;
        chimney->userWord = 2;
        GameFrameCount = 2;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        c.draw(chimney);
        EXPECT_EQ(harness.gpu.draws.size(), before) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
    }
    chimney->data1->action = CHIMNEY_RESTING;
    chimney->userWord = 0;
}

TEST(Stage28Tables, TheBoardsGlowRisesToTwoHundredAndEightInFourFramesThenFades) {
    const u32 cases[][2] = {{0, 0}, {1, 52}, {2, 104}, {3, 156}, {4, 208}, {5, 208}, {32, 104}, {59, 0}, {64, 208}};
    for (const auto& c : cases) EXPECT_EQ(BoardGlowLevel(c[0]), c[1]) << c[0];
}

TEST_F(Stage28Scenario, SceneryStandsOnItsLandNodesLiveOnlyNearAndTheWallTurnsSeeThroughInTheLineOfSight) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -100.0f}, {0, 0, 1.0f}, "WALL"},
                        {0, {0, 0x2000, 0}, {400.0f, G, 0.0f}, {1.0f, 0, 0}, "BLOCK"},
                        {0, {0, 0x4000, 0}, {-300.0f, G, 0.0f}, {0, 0, 1.0f}, "SNAKESTATUE"},
                        {0, {0, 0, 0}, {-300.0f, G, 200.0f}, {0, 0, 0}, "SNEAKRAIL"},
                        {0, {0x4000, 0, 0}, {-300.0f, G + 200.0f, -200.0f}, {0, 0, 0}, "EYE"},
                        {0, {0, 0, 0}, {100.0f, G, 300.0f}, {1.0f, 0, 1.0f}, "BOARD"},
                        {0, {0, 0, 0}, {-100.0f, G, 300.0f}, {1.0f, 0, 0}, "SPIDERWEB"}};
    Play();
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    Frame();
    Task* wall = Placed(stg28::TYPE_WALL);
    Task* block = Placed(stg28::TYPE_BLOCK);
    Task* statue = Placed(stg28::TYPE_SNAKESTATUE);
    Task* rail = Placed(stg28::TYPE_SNEAKRAIL);
    Task* eye = Placed(stg28::TYPE_EYE);
    Task* board = Placed(stg28::TYPE_BOARD);
    Task* web = Placed(stg28::TYPE_SPIDERWEB);
    ASSERT_TRUE(wall && block && statue && rail && eye && board && web);
    const struct {
        Task* task;
        u32 flags;
        f32 sx;
        KZS_ANGLE ay;
    } solid[] = {{wall, 0x20000001u, 1.0625f, 0}, {block, 0x00000001u, 2.0f, 0x2000},
                 // turned, with its model centre high above its origin: its centre turns with it
                 {statue, 0x30000001u, 1.0f, 0x4000},
                 {rail, 0x40000001u, 1.0f, 0}, {eye, 0x40000001u, 1.0f, 0}};
    for (const auto& c : solid) {
        const DynColliEntry* e = DynEntryOf(c.task);
        ASSERT_NE(e, nullptr) << c.task->name;
        EXPECT_EQ(e->flags, c.flags) << c.task->name;
        EXPECT_EQ(e->object, DynLandSlot(c.task));
        EXPECT_EQ(c.task->dest, DynLandRelease);
        EXPECT_FLOAT_EQ(e->object->scale[0], c.sx) << c.task->name;
        EXPECT_EQ((u16)e->object->ang[1], (u16)c.ay) << c.task->name;
    }
    EXPECT_EQ((u16)DynLandSlot(eye)->ang[0], 0x4000);
    // The wall's box: 37.5 x W wide, turned a quarter about z.
    const ColliInfo* c = wall->data1->colli;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->shapes[0].form, COLLI_FORM_BOX);
    EXPECT_FLOAT_EQ(c->shapes[0].a, 37.5f * 1.0625f);
    EXPECT_FLOAT_EQ(c->shapes[0].centre.z, -15.0f);
    EXPECT_EQ(c->shapes[0].angle[2], 0x4000);
    // The boards are drawn only.
    for (Task* t : {board, web}) {
        EXPECT_EQ(t->exec, ObjectDeleteOutOfRange);
        EXPECT_EQ(t->data1->colli, nullptr);
        EXPECT_EQ(DynEntryOf(t), nullptr);
    }
    // Live only near: the block (twice as long) within 2 x 200 + 10 = 410, the wall within 113.4.
    const struct {
        f32 x, z;
        bool block, wall, statue;
    } spots[] = {{0.0f, 0.0f, true, true, false}, {-15.0f, 0.0f, false, true, false},
                 {-200.0f, 0.0f, false, false, true}, {0.0f, 120.0f, false, false, false}};
    for (const auto& p : spots) {
        PlayerSetPosition(0, p.x, G, p.z);
        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
        Frame();
        EXPECT_EQ((block->data1->status & 0x100) != 0, p.block) << p.x << " " << p.z;
        EXPECT_EQ((wall->data1->status & 0x100) != 0, p.wall) << p.x << " " << p.z;
        EXPECT_EQ((statue->data1->status & 0x100) != 0, p.statue) << p.x << " " << p.z;
        EXPECT_EQ(rail->data1->status & 0x100, 0);
        EXPECT_EQ(eye->data1->status & 0x100, 0);
    }
    // The line of sight: player 1 beyond the wall (z -200), the camera before it (z 0); the
    // segment meets the face (z -110) 0.55 of the way from the camera, where it must pass within
    // 1.0625 x 50 + 5 = 58.125 of the middle and between -10 and 60 in height.
    PlayerSetPosition(0, 0.0f, G, -200.0f);
    Frame();
    CameraCurScreen = 0;
    ASSERT_NE(CameraViewPtr[0], nullptr);
    const struct {
        f32 px, cx, cy, cz;
        s32 sees;
    } views[] = {{0.0f, 0.0f, 30.0f, 0.0f, 1},    {58.0f, 58.0f, 30.0f, 0.0f, 1}, {59.0f, 59.0f, 30.0f, 0.0f, 0},
                 {0.0f, 0.0f, 200.0f, 0.0f, 0},   {0.0f, 0.0f, 100.0f, 0.0f, 1},  {0.0f, 0.0f, 30.0f, -150.0f, 0},
                 {0.0f, 0.0f, -30.0f, 0.0f, 0}};
    for (const auto& v : views) {
        PlayerData1Tbl[0]->pos = {v.px, G, -200.0f};
        CameraViewPtr[0]->pos = {v.cx, G + v.cy, v.cz};
        EXPECT_EQ(WallLineOfSight(wall), v.sees) << v.px << " " << v.cy << " " << v.cz;
    }
}

TEST(Stage28Tables, APyramidsAnimalCodeGivesTheChanceOfItsFirstLift) {
    const struct {
        u8 code;
        f32 chance;
    } cases[] = {{0x52, 0.55f}, {0x02, 0.0f}, {0x10, 0.15f}, {0xF1, 1.55f}, {0x00, 0.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(PyramidReleaseChance(c.code), c.chance) << (int)c.code;
}

TEST_F(Stage28Scenario, APyramidFreesItsAnimalOnTheFirstLiftOnlyWhenTheRollIsBelowItsChance) {
    // Code 0x52: chance 0.55, kind 2; code 0x02: never.
    stage.setObjects = {{0, {0, 0, 0x52}, {30.0f, G, 0.0f}, {0, 0, 0}, "PYRAMID"},
                        {0, {0, 0, 0x02}, {-30.0f, G, 0.0f}, {0, 0, 0}, "PYRAMID"},
                        {0, {0, 0, 0x52}, {0.0f, G, 30.0f}, {0, 0, 0}, "PYRAMID"}};
    Play();
    Task* p[3] = {Placed(stg28::TYPE_PYRAMID, 0), Placed(stg28::TYPE_PYRAMID, 1), Placed(stg28::TYPE_PYRAMID, 2)};
    ASSERT_TRUE(p[0] && p[1] && p[2]);
    EXPECT_EQ(p[0]->data1->byte3, 0x52);
    EXPECT_EQ(p[0]->data1->ang[2], 0);
    EXPECT_EQ(p[0]->dest, ComObjPhysFree);
    ASSERT_NE(ComObjPhysOf(p[0]), nullptr);
    EXPECT_FLOAT_EQ(ComObjPhysOf(p[0])->floorBounce, 0.39f);
    ASSERT_NE(p[0]->data1->colli, nullptr);
    EXPECT_EQ(p[0]->data1->colli->shapeCount, 3);
    EXPECT_EQ(p[0]->data1->colli->shapes[0].attr, 0x2400u);
    struct Hook {
        ~Hook() { GameRandomHook = nullptr; }
    } hook;
    auto lift = [&](Task* t, s32 roll) {
        g_fixedRandom = roll;
        GameRandomHook = FixedRandom;
        PlayerWorkTbl[0]->held = t;
        t->data1->status |= 0x8000;
        PyramidExec(t);
        t->data1->status &= (u16)~0x8000u;
        PlayerWorkTbl[0]->held = nullptr;
        GameRandomHook = nullptr;
    };
    const int before = TaskCountByName("Minimal_Exec");
    lift(p[2], 18350); // 0.56: above the chance
    lift(p[1], 0);     // chance level 0
    EXPECT_EQ(TaskCountByName("Minimal_Exec"), before);
    lift(p[0], 18000); // 0.549: below
    EXPECT_EQ(TaskCountByName("Minimal_Exec"), before + 1);
    for (Task* t : p) EXPECT_EQ(t->setStatus->userByte, 1);
    // The second lift of a placement frees nothing, whatever the roll.
    lift(p[0], 0);
    lift(p[2], 0);
    EXPECT_EQ(TaskCountByName("Minimal_Exec"), before + 1);
}

TEST_F(Stage28Scenario, ANeonSwaysAroundItsSpeedAndAFlickerDipsTheTubeAndEndsAtFullBrightness) {
    stage.setObjects = {{0, {0, 0, 100}, {0.0f, G + 50.0f, -100.0f}, {0, 0, 0}, "NEON"}};
    Play();
    Task* neon = Placed(stg28::TYPE_NEON);
    ASSERT_NE(neon, nullptr);
    TaskData1* d = neon->data1;
    EXPECT_EQ(d->byte3, 255);
    EXPECT_EQ(d->timer, 0x4000);
    struct Hook {
        ~Hook() { GameRandomHook = nullptr; }
    } hook;
    GameRandomHook = FixedRandom;
    g_fixedRandom = 328; // just above 1 in 100: no flicker
    // Counter 0: cos 0 = 1, a turn of 120; counter 1: cos 256 < 1, a turn of 119.
    d->ang[0] = 0;
    const KZS_ANGLE y0 = d->ang[1];
    Frame();
    EXPECT_EQ((s16)(d->ang[1] - y0), 120);
    Frame();
    EXPECT_EQ((s16)(d->ang[1] - y0), 239);
    for (int i = 0; i < 20; i++) Frame();
    EXPECT_EQ(d->action, NEON_TURNING);
    // 327: a flicker; the same low rolls climb back at once and dip no further.
    g_fixedRandom = 327;
    Frame();
    EXPECT_EQ(neon->userWord, (u32)NEON_FLICKERING);
    s32 frames = 0, lowest = 255;
    do {
        Frame();
        frames++;
        lowest = std::min<s32>(lowest, d->byte3);
        ASSERT_EQ(d->action, NEON_FLICKERING);
    } while (neon->userWord != (u32)NEON_TURNING && frames < 40);
    // Down to 2048 in 7 frames, up one step, down again, then up to 0x4000 in 7.
    EXPECT_EQ(frames, 16);
    EXPECT_NEAR(lowest, 255.0 * std::sin(2048.0 / 65536.0 * 2.0 * M_PI), 1.0);
    EXPECT_EQ(d->timer, 0x4000);
    EXPECT_EQ(d->byte3, 255);
    g_fixedRandom = 30000;
    Frame();
    EXPECT_EQ(d->action, NEON_TURNING);
}

TEST_F(Stage28Scenario, AWeedSwaysOnceWhenPlayerOneRunsThroughItsTouchZone) {
    // Size 2: kind 0 reaches 8 and 4 up, kind 1 (p3 1) 16 and 8 up; p2 2 runs 3 frames a frame.
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -100.0f}, {1.0f, 2.0f, 1.0f}, "WEED"},
                        {0, {0, 0, 0}, {100.0f, G, -100.0f}, {1.0f, 0, 0}, "WEED"}};
    Play();
    // Kind 1's sway (the data module's motion) made twenty frames long.
    KZS_MOTION* sway = WeedMotion(1);
    ASSERT_NE(sway, nullptr);
    sway->frameCount = 20;
    Task* big = Placed(stg28::TYPE_WEED, 0);
    Task* small = Placed(stg28::TYPE_WEED, 1);
    ASSERT_TRUE(big && small);
    EXPECT_EQ(big->exec, stg28::WeedExec);
    const struct {
        Task* weed;
        f32 dx, dy;
        s32 touch;
    } cases[] = {{big, 15.9f, 0.0f, 1},  {big, 16.1f, 0.0f, 0},  {big, 0.0f, 8.0f, 1},  {big, 0.0f, 8.1f, 0},
                 {big, 0.0f, -25.0f, 1}, {big, 0.0f, -25.1f, 0}, {small, 7.9f, 0.0f, 1}, {small, 8.1f, 0.0f, 0},
                 {small, 0.0f, 4.1f, 0}};
    TaskData1* pd = PlayerData1Tbl[0];
    const KZS_VECTOR home = pd->pos;
    for (const auto& c : cases) {
        pd->pos = {c.weed->data1->pos.x + c.dx, c.weed->data1->pos.y + c.dy, c.weed->data1->pos.z};
        EXPECT_EQ(WeedTouchTest(c.weed), c.touch) << c.dx << " " << c.dy;
    }
    // Standing still in it: nothing; running (on the ground, forward speed above 0.2): it sways.
    pd->pos = {0.0f, G, -100.0f};
    pd->status |= 1;
    PlayerWorkTbl[0]->spd.x = 0.2f;
    stg28::WeedExec(big);
    EXPECT_EQ(big->userWord, 0u);
    PlayerWorkTbl[0]->spd.x = 3.0f;
    stg28::WeedExec(big);
    EXPECT_EQ(big->userWord, 3u);
    pd->pos = home;
    // 3, 6, ... 18, then 21 is past the twenty frames: back to rest.
    s32 frames = 0;
    while (big->userWord != 0 && frames < 20) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 6);
    {
        // At rest the kind's resting model draws, swaying its plant tree at the frame; both with
        // the kind's texture list.
        GpuFixture harness;
        for (const u32 frame : {0u, 3u}) {
            kzInitMatrixStack();
            big->userWord = frame;
            const size_t before = harness.gpu.draws.size();
            stg28::WeedDisplay(big);
            EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 1}})) << frame;
            EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg28_weed1")) << frame;
        }
        big->userWord = 0;
    }
}

TEST_F(Stage28Scenario, AFlickeringLightLightsPlayerOneWithinItsRangeAndIsCulledBeyondIt) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 20.0f, -50.0f}, {200.0f, 0, 1.0f}, "LIGHT"}};
    Play();
    Task* light = Placed(stg28::TYPE_LIGHT);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->exec, stg28::LightExec);
    const StageLightRecord* preset = Stage28LightPreset(1);
    EXPECT_FLOAT_EQ(preset->intensity, 100.0f);
    EXPECT_FLOAT_EQ(preset->colour[2], 0.5f);
    EXPECT_FLOAT_EQ(Stage28LightPreset(-2)->colour[2], 0.25f);
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    ASSERT_GE(Until(5, [] { return StageLightPlayer[0] == OBJLIGHT_SLOT; }), 0);
    // Beyond its range (its own cull distance) the light goes and player 1 is back on his own.
    ASSERT_GE(Until(10,
                    [] {
                        PlayerSetPosition(0, 0.0f, G, 400.0f);
                        return Placed(stg28::TYPE_LIGHT) == nullptr && StageLightPlayer[0] == 0;
                    }),
              0);
}

} // namespace
