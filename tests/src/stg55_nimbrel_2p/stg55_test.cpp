// Stage 55, the dark race for two, through the program's own path: the light task and its
// lights, light bombs as its children (on the stage's own slots), as level-1 tasks of their own
// once the light task is gone, each screen's headlight on its own player, what the free leaves
// behind, and a one-shot lift holding the player who rode it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "engine/shader_manager.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg27_Nimbrel/o_lc_lastasiba.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/stg55_nimbrel_2p/stg55.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_lists.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

constexpr f32 G = -20.0f;

// The poison surface draws the data module's tree with the poison texture list; its first texture
// chunk steps through "tx_poison001" to "tx_poison013" every second frame, its two flag bits
// kept, and a model without a texture chunk keeps its list untouched (the step wrote the list's
// eighth word whatever the list held).
TEST(Stage55Pieces, ThePoisonDrawsTheDataModulesTreeWithItsTextureStep) {
    GpuFixture fx;
    const TextureListsLoaded lists(StageOwnTextureLists({55})); // every picture, as after the stage's archive
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    auto* poison = static_cast<KZS_OBJECT*>(GetDataExport("object_stg55_poison"));
    ASSERT_NE(poison, nullptr);
    const s32 kept = GameFrameCount;
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
    const size_t before = fx.gpu.draws.size();
    Stage55PoisonDisplay(nullptr);
    EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 1}}));
    ASSERT_NE(kzCurrentTexState->texList, nullptr);
    EXPECT_EQ(kzCurrentTexState->texList->count, 14u);

    void* const shape = poison->model;
    u16 list[] = {0x0001, 0x0008, 0xC005, 0x00FF};
    KZS_CHUNK_MODEL textured{nullptr, list, {0, 0, 0}, 1.0f};
    poison->model = &textured;
    const struct {
        s32 frame;
        u16 word;
    } cases[] = {{0, 0xC001}, {5, 0xC003}, {25, 0xC00D}, {26, 0xC001}};
    for (const auto& c : cases) {
        GameFrameCount = c.frame;
        Stage55PoisonDisplay(nullptr);
        EXPECT_EQ(list[2], c.word) << c.frame;
    }
    u16 bare[10] = {0x0001, 0x00FF, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888};
    KZS_CHUNK_MODEL plain{nullptr, bare, {0, 0, 0}, 1.0f};
    poison->model = &plain;
    Stage55PoisonDisplay(nullptr);
    EXPECT_EQ(bare[7], 0x6666);
    poison->model = shape;
    GameFrameCount = kept;
    DataLibraryUnload();
}

TEST(Stage55Pieces, ListAndPoisonSteps) {
    ASSERT_EQ(Stage55Objects.count, 81u);
    EXPECT_STREQ(Stage55Objects.entries[80].name, "ITEMBOXBAL GEN");
    EXPECT_STREQ(Stage55Objects.entries[70].name, "SHUTTER");
    EXPECT_NE(Stage55Objects.entries[70].create, Stage27Objects.entries[70].create);
    EXPECT_EQ(Stage55Objects.entries[66].create, Stage27Objects.entries[66].create); // LAZER
    const struct {
        u16 field;
        u32 t;
        u16 want;
    } cases[] = {{0xC005, 0, 0xC001}, {0x0000, 3, 0x0002}, {0x4000, 25, 0x400D}, {0x8FFF, 26, 0x8001}};
    for (const auto& c : cases) EXPECT_EQ(Stage55PoisonTexture(c.field, c.t), c.want) << c.t;
}

class Stage55Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

s32 BombChildren() {
    return Stage55LiTask ? TaskRingCountByExec(Stage55LiTask->child, Stage55LightBombExec) : 0;
}

TEST_F(Stage55Scenario, LightTaskLightsAndLightBombs) {
    stage.stage = 55;
    stage.objectList = &Stage55Objects;
    stage.setObjects = {};
    pads.input.SetPadConnected(0, true);
    Start();
    DirectStart = {55, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG55   ", 8) == 0);
    // The camera's reference vector points up while the stage runs.
    EXPECT_EQ(KzDefaultLightVectors[0].x, 0.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].y, 1.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].z, 0.0f);
    ASSERT_NE(Stage55LiTask, nullptr);
    ASSERT_NE(Stage55BgTask, nullptr);
    EXPECT_EQ(DarkStageFlag, 1);
    EXPECT_EQ(SparkHook, Stage55FlashHook);
    DynamiteBlownCount = 3;
    Frame();
    EXPECT_EQ(DynamiteBlownCount, 0);
    EXPECT_EQ(KzLightModel, 1);
    // The fixed green spot on light 1 and player 1's headlight on light 2.
    ASSERT_NE(kzLightRecord(1), nullptr);
    EXPECT_FLOAT_EQ(kzLightRecord(1)->f[15], 0.0014583332f);
    EXPECT_FLOAT_EQ(kzLightRecord(2)->f[16], 0.000072016453f);

    // Each screen's pass lights its own player on light 2 (here drawn with the identity view).
    TaskData1 other{};
    other.pos = {500.0f, 40.0f, -300.0f};
    Task* const p2 = PlayerTaskTbl[1];
    TaskData1* const p2data = PlayerData1Tbl[1];
    PlayerData1Tbl[1] = &other;
    ASSERT_TRUE(kzPushMatrixFrom(&ComObjIdentity));
    const s32 screen = CameraCurScreen;
    for (s32 s : {1, 0}) {
        CameraCurScreen = s;
        Stage55LightDisplay(Stage55LiTask);
        const KZS_VECTOR& at = PlayerData1Tbl[s]->pos;
        // The headlight stands 10 above its player, moved back 8 along a mostly level beam.
        EXPECT_NEAR(kzLightRecord(2)->f[0], at.x, 8.0f) << s;
        EXPECT_NEAR(kzLightRecord(2)->f[1], at.y + 10.0f, 2.0f) << s;
        EXPECT_NEAR(kzLightRecord(2)->f[2], at.z, 8.0f) << s;
    }
    CameraCurScreen = screen;
    kzPopMatrix();
    PlayerData1Tbl[1] = p2data;
    EXPECT_EQ(PlayerTaskTbl[1], p2);

    // Strength 1 or less makes nothing; 5 makes a child light bomb in slot 3; a near one feeds it.
    const KZS_VECTOR here = {0.0f, G, 50.0f};
    Stage55FlashHook(&here, nullptr, 1.0f, 0.0f);
    EXPECT_EQ(Stage55LightBombMask, 0u);
    Stage55FlashHook(&here, nullptr, 5.0f, 0.0f);
    EXPECT_EQ(Stage55LightBombMask, 1u << 3);
    EXPECT_EQ(BombChildren(), 1);
    EXPECT_EQ(stg27::LightBombMask, 0u);
    ASSERT_NE(Stage55LightBombSlots[3], nullptr);
    Stage55FlashHook(&here, nullptr, 5.0f, 0.0f);
    EXPECT_EQ(BombChildren(), 1);
    EXPECT_NEAR(stg27::LightBombStrength(Stage55LightBombSlots[3]), 1.0f, 1e-6f);

    // Without the light task its bombs are gone and new ones are level-1 tasks of their own.
    TaskRelease(Stage55LiTask);
    EXPECT_EQ(Stage55LiTask, nullptr);
    EXPECT_EQ(Stage55LightBombMask, 0u);
    EXPECT_EQ(Stage55LightBombSlots[3], nullptr);
    Stage55FlashHook(&here, nullptr, 5.0f, 0.0f);
    Task* bomb = TaskFindByName("LightBombExec");
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb, Stage55LightBombSlots[3]);
    EXPECT_EQ(bomb->exec, Stage55LightBombExec);
    ASSERT_GE(Until(120, [] { return Stage55LightBombMask == 0; }), 0);
    EXPECT_EQ(TaskFindByName("LightBombExec"), nullptr);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(KzDefaultLightVectors[0].y, 0.0f); // back to (0, 0, 1) with the display defaults
    EXPECT_EQ(KzDefaultLightVectors[0].z, 1.0f);
    EXPECT_EQ(SparkHook, nullptr);
    EXPECT_EQ(Stage55BgTask, nullptr);
    EXPECT_EQ(KzLightModel, 2);
    EXPECT_EQ(DarkStageFlag, 1);
}

// The pose task (after the players' own steps, before the objects'): player 1 kept away from the
// lift all along, player 2 put on it until the lift holds someone.
KZS_VECTOR g_liftAway{}, g_liftOn{};
bool g_liftPoseOn = false;
void LiftPoseExec(Task*) {
    if (PlayerData1Tbl[0]) PlayerData1Tbl[0]->pos = g_liftAway;
    if (g_liftPoseOn && PlayerData1Tbl[1]) PlayerData1Tbl[1]->pos = g_liftOn;
}

// In the race for two, player 2 steps onto a one-shot lift while player 1 is far off: the lift
// holds and carries player 2 and lets it go at the top; player 1 is neither held nor pulled over.
TEST_F(Stage55Scenario, AOneShotLiftHoldsPlayerTwoWhoRodeItNotPlayerOne) {
    stage.stage = 55;
    stage.objectList = &Stage55Objects;
    stage.setObjects = {{0, {4, 0, 0}, {0.0f, G + 30.0f, -150.0f}, {100.0f, 1.9f, 0.0f}, "LASTSTEP"}};
    Start();
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {55, 0, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 4;
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && PlayerData1Tbl[1]; }), 0);
    // The two-player start pose holds both players and the objects; the race then runs.
    ASSERT_GE(Until(400, [] { return PlayEnded == 0 && PlayerData1Tbl[1]->action != 54; }), 0);
    Task* lift = nullptr;
    for (s32 i = 0; i < SetStatusCount && !lift; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == stg27::TYPE_LASTSTEP) lift = SetStatusTask(i);
    ASSERT_NE(lift, nullptr);
    ASSERT_EQ(lift->exec, stg27::LastStepExec);
    ASSERT_GE(Until(40, [&] { return lift->userWord > 30; }), 0);
    g_liftAway = {-200.0f, G, 150.0f};
    g_liftOn = {lift->data1->pos.x, lift->data1->pos.y - 10.0f, lift->data1->pos.z}; // in its box
    g_liftPoseOn = true;
    ASSERT_NE(StageTaskCreate(1, LiftPoseExec, "LiftPose"), nullptr);
    ASSERT_GE(Until(20, [&] { return (lift->data1->index & STEP_HOLDING) != 0; }), 0);
    g_liftPoseOn = false;
    s32 rising = 0;
    while (!(lift->data1->index & STEP_AT_FAR) && rising < 100) {
        Frame();
        rising++;
        EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.x, g_liftAway.x);
        EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, g_liftAway.z);
    }
    ASSERT_NE(lift->data1->index & STEP_AT_FAR, 0);
    EXPECT_NEAR(PlayerData1Tbl[1]->pos.x, lift->data1->pos.x, 1.0f); // held in the middle
    EXPECT_NEAR(PlayerData1Tbl[1]->pos.z, lift->data1->pos.z, 1.0f);
    EXPECT_GT(PlayerData1Tbl[1]->pos.y, lift->data1->pos.y - 5.0f);
    Frame();
    EXPECT_EQ(lift->data1->index & STEP_HOLDING, 0);
    EXPECT_NEAR(PlayerData1Tbl[1]->pos.y, lift->data1->pos.y + 3.0f + StepWorkOf(lift)->bob, 2.0f);
    TwoPlayerMode = 0;
}

} // namespace
