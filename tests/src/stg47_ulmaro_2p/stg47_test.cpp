// Stages 47 and 48, the arenas in the cliff base's world, through the program's own path: stage
// 47's WALL takes three attacks with its ten-frame waits and comes back broken after a cull, and
// the arena has no fall-out watcher; stage 48 in two-player play keeps stage 23's wall, holds the
// fog off, and starts the battle music at player 1's twelfth pose frame.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/playersub.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/stg47_ulmaro_2p/stg47.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/list_draws.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_lists.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

constexpr f32 G = -20.0f; // the synthetic stage's floor

// The wall draws the data module's look of its damage state and kind (a box shape each) with
// that look's texture list, and nothing once broken.
TEST(Stage47Pieces, TheWallDrawsTheLookOfItsStateAndKind) {
    GpuFixture fx;
    const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    const struct {
        u8 state;
        f32 scaleX;
        const char* list;
    } cases[] = {{0, 0.0f, "texlist_stg47_wall0_a"},
                 {1, 1.0f, "texlist_stg47_wall1_b"},
                 {2, 2.0f, "texlist_stg47_wall2_a"},
                 {2, -3.0f, "texlist_stg47_wall2_b"},
                 {3, 0.0f, nullptr}};
    for (const auto& c : cases) {
        Task task{};
        TaskData1 data{};
        task.data1 = &data;
        data.pos = {0.0f, -5.0f, -60.0f};
        data.action = c.state;
        data.scale.x = c.scaleX;
        kzSetTextureList(nullptr);
        kzInitMatrixStack();
        const size_t before = fx.gpu.draws.size();
        WallDisplay(&task);
        const std::map<uint32_t, int> expected =
            c.list ? std::map<uint32_t, int>{{34, 1}} : std::map<uint32_t, int>{};
        EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), expected) << (int)c.state << " " << c.scaleX;
        EXPECT_EQ(kzCurrentTexState->texList, c.list ? GetDataExport(c.list) : nullptr) << (int)c.state;
    }
    DataLibraryUnload();
}

// Without its look's texture list of the data module the wall draws nothing, whatever list an
// earlier display left current (it drew with that list).
TEST(Stage47Pieces, AWallWithoutItsLooksTextureListDrawsNothing) {
    Task task{};
    TaskData1 data{};
    task.data1 = &data;
    data.pos = {0.0f, -5.0f, -60.0f};
    data.action = 1;
    data.scale.x = 1.0f;
    const ListDraws draws = DrawsWithAndWithoutList("texlist_stg47_wall1_b", [&] { WallDisplay(&task); });
    EXPECT_GT(draws.whole, 0u);
    EXPECT_EQ(draws.lacking, 0u);
}

Task* Placed(u16 type) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type) return SetStatusTask(i);
    return nullptr;
}

// The backgrounds draw the data module's models by name (the writers' skies, signs and beams are
// sprites of 10 vertices, the sands, lamps and far pieces boxes of 34): stage 47's sky and two
// sands, stage 48's two lamps and two signs, its two beams and its two far pieces.
TEST(Stage48Pieces, BackgroundsDrawTheDataModulesModels) {
    GpuFixture fx;
    const StageListsLoaded lists({47}); // the backgrounds' list, as after the stages' archive load
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    CameraView view{};
    CameraView* keptView = CameraViewPtr[0];
    const s32 keptScreen = CameraCurScreen;
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    view.pos = {0.0f, 0.0f, 100.0f};
    const struct {
        const char* what;
        void (*draw)(Task*);
        KZS_VECTOR at; // the view has this point 300 ahead
        std::map<uint32_t, int> draws;
    } cases[] = {{"stage 47 sky and sands", Stage47BgDisplay, {0.0f, 0.0f, 0.0f}, {{10, 1}, {34, 2}}},
                 {"stage 48 lamps and signs", Stage48LampDisplay, {0.0f, 100.0f, -60.0f}, {{34, 2}, {10, 2}}},
                 {"stage 48 beams", Stage48BeamDisplay, {0.0f, 114.0f, -61.0f}, {{10, 2}}},
                 {"stage 48 far pieces", Stage48FarDisplay, {-5900.0f, 1540.0f, -9800.0f}, {{34, 2}}}};
    for (const auto& c : cases) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -c.at.x, -c.at.y, -c.at.z - 300.0f);
        const size_t before = fx.gpu.draws.size();
        c.draw(nullptr);
        EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), c.draws) << c.what;
    }
    CameraViewPtr[0] = keptView;
    CameraCurScreen = keptScreen;
    DataLibraryUnload();
}

TEST(Stage48Pieces, LampSwing) {
    const struct {
        u32 t;
        s32 x, y;
    } cases[] = {{0, 6371, 0}, {256, 6371 + 3640, 0}, {128, 6371 + 2573, 6371}, {768, 6371 - 3640, 0}};
    for (const auto& c : cases) {
        KZS_ANGLE x, y;
        Stage48LampAngles(c.t, &x, &y);
        EXPECT_NEAR((s32)x, c.x, 2) << c.t;
        EXPECT_NEAR((s32)y, c.y, 2) << c.t;
    }
}

// The signs step one texture cell every second frame, round the background list.
TEST(Stage48Pieces, SignCells) {
    const struct {
        u32 t, count;
        s32 cell;
    } cases[] = {{0, 4, 0}, {1, 4, 0}, {2, 4, 1}, {7, 4, 3}, {8, 4, 0}, {1001, 3, 2}, {50, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(Stage48SignCell(c.t, c.count), c.cell) << c.t << " " << c.count;
}

class Stage47Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_F(Stage47Scenario, WallTakesThreeAttacksWithWaitsAndComesBackBroken) {
    // The lists: stage 23's with rings in the places the arenas leave out.
    ASSERT_EQ(Stage47Objects.count, 89u);
    ASSERT_EQ(Stage48Objects.count, 89u);
    EXPECT_EQ(Stage47Objects.entries[74].create, WallCreate);
    EXPECT_EQ(Stage48Objects.entries[74].create, Stg23WallCreate);
    for (s32 i : {33, 34, 85}) EXPECT_STREQ(Stage47Objects.entries[i].name, "RING   ") << i;
    for (s32 i : {33, 34, 57, 58, 59, 60, 61, 77, 78, 85}) EXPECT_STREQ(Stage48Objects.entries[i].name, "RING   ") << i;
    EXPECT_STREQ(Stage47Objects.entries[56].name, "E KUMI");
    EXPECT_STREQ(Stage47Objects.entries[57].name, "E UNI");

    stage.stage = 47;
    stage.objectList = &Stage47Objects;
    stage.setObjects = {{0, {0, 0, 0}, {100.0f, G, 100.0f}, {0, 0, 0}, "WALL"}};
    pads.input.SetPadConnected(0, true);
    Start();
    DirectStart = {47, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG47   ", 8) == 0);
    for (const char* name : {"BgmStart", "BgExec"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(TaskFindByName("KillPlayerFallingDownStageP"), nullptr);

    Task* wall = Placed(stg47::TYPE_WALL);
    ASSERT_NE(wall, nullptr);
    EXPECT_NE(DynLandSlot(wall), nullptr);
    ASSERT_NE(wall->data1->colli, nullptr);
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 5.0f);
    Task* bump = ColliTestObject(3, &ball, 1, {100.0f, G, 80.0f});
    Task* attack = ColliTestObject(3, &ball, 1, {100.0f, G, 80.0f});
    ASSERT_NE(bump, nullptr);
    ASSERT_NE(attack, nullptr);
    attack->data1->kind = 6;
    auto strike = [&](Task* by) {
        ASSERT_EQ(ColliInjectHit(wall, 0, by, 0), 1);
        wall->exec(wall);
    };
    // A bump is no hit; an attack cracks the wall.
    strike(bump);
    Frame();
    EXPECT_EQ(wall->data1->action, 0);
    // The crack's sound takes its volume from the stage's sound table.
    const s8 keptVolume = Stage47SeVolumes[2];
    Stage47SeVolumes[2] = 90;
    strike(attack);
    const s32 crack = SeFind(nullptr, 2);
    ASSERT_GE(crack, 0);
    EXPECT_EQ(SeTable->slots[crack].volume, 90);
    Stage47SeVolumes[2] = keptVolume;
    Frame();
    EXPECT_EQ(wall->data1->action, 1);
    EXPECT_EQ(wall->setStatus->userByte, 1);
    // Within ten frames of the change a hit does not count; after them it does.
    for (int f = 0; f < 3; f++) {
        strike(attack);
        Frame();
    }
    EXPECT_EQ(wall->data1->action, 1);
    Until(10, [] { return false; });
    strike(attack);
    Frame();
    EXPECT_EQ(wall->data1->action, 2);
    Until(11, [] { return false; });
    strike(attack);
    Frame();
    EXPECT_EQ(wall->data1->action, stg47::WALL_BROKEN);
    EXPECT_EQ(wall->setStatus->userByte, stg47::WALL_BROKEN);
    EXPECT_EQ(DynLandSlot(wall), nullptr);

    // Culled and placed again: it comes back broken, with no land and no collision.
    wall->exec = TaskRelease;
    ASSERT_GE(Until(30, [&] { Task* w = Placed(stg47::TYPE_WALL); return w && w != wall && w->exec == WallExec; }), 0);
    wall = Placed(stg47::TYPE_WALL);
    EXPECT_EQ(wall->data1->action, stg47::WALL_BROKEN);
    EXPECT_EQ(DynLandSlot(wall), nullptr);
    EXPECT_EQ(wall->data1->colli, nullptr);
    TaskRelease(bump);
    TaskRelease(attack);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// Broken by a hit and culled before its next frame took the break: the destructor still writes
// it to the SET status, so the wall comes back broken rather than standing with damage 2.
TEST_F(Stage47Scenario, WallCulledInTheFrameOfItsBreakComesBackBroken) {
    stage.stage = 47;
    stage.objectList = &Stage47Objects;
    stage.setObjects = {{0, {0, 0, 0}, {100.0f, G, 100.0f}, {0, 0, 0}, "WALL"}};
    pads.input.SetPadConnected(0, true);
    Start();
    DirectStart = {47, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* wall = Placed(stg47::TYPE_WALL);
    ASSERT_NE(wall, nullptr);
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 5.0f);
    Task* attack = ColliTestObject(3, &ball, 1, {100.0f, G, 80.0f});
    ASSERT_NE(attack, nullptr);
    attack->data1->kind = 6;
    wall->data1->action = 2;
    wall->setStatus->userByte = 2;
    wall->userWord = 10;
    ASSERT_EQ(ColliInjectHit(wall, 0, attack, 0), 1);
    wall->exec(wall);
    EXPECT_EQ(wall->data1->index, stg47::WALL_BROKEN);
    wall->exec = TaskRelease;
    ASSERT_GE(Until(30, [&] { Task* w = Placed(stg47::TYPE_WALL); return w && w != wall && w->exec == WallExec; }), 0);
    wall = Placed(stg47::TYPE_WALL);
    EXPECT_EQ(wall->data1->action, stg47::WALL_BROKEN);
    EXPECT_EQ(DynLandSlot(wall), nullptr);
    EXPECT_EQ(wall->data1->colli, nullptr);
    TaskRelease(attack);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

class Stage48Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 48;
        stage.objectList = &Stage48Objects;
        stage.setObjects = {};
    }
};

TEST_F(Stage48Scenario, TwoPlayerArenaHoldsTheFogAndStartsItsMusic) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {48, 7, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 6;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG48   ", 8) == 0);
    for (const char* name : {"BgmStart", "BgExec", "BgExec2", "KillPlayerFallingDownStageP"})
        EXPECT_NE(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(KzFogLock, 1);
    ASSERT_GE(Until(400, [] { return PoseStart2PState == 0 && PoseStart2PCounter == 12; }), 0);
    EXPECT_TRUE(!MusicStatePtr->fileName || std::string(MusicStatePtr->fileName) != "btl_hb.adx");
    Frame();
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "btl_hb.adx");
    TwoPlayerMode = 0;
}

} // namespace
