// Stage 45, the two-player arena over fire: the turning platform's turn rule, and the arena
// through the program's own path in two-player play (direct start, game-mode machine, stage frame
// loop): both players pose in action 54, the battle music holds off until phase 0 frame 2, a
// player on the platform turns with it, and leaving frees the stage's tasks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/playersub.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stg45_Mirradun2P/o_kaiten.h"
#include "src/stg45_Mirradun2P/stg45.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// The platform and the background draw the data module's shapes: the platform's mesh (a box
// shape) and its glow (a sprite shape) in a translucent pass; the fire sheet and the far model
// (box shapes) and the sky (a sky shape), the sky and far model without fog. Draws are counted by their
// vertex counts.
TEST(Stage45Draws, ThePlatformAndTheBackgroundDrawTheirModels) {
    GpuFixture fx;
    const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    Task task{};
    TaskData1 data{};
    task.data1 = &data;
    data.pos = {0.0f, 0.0f, -60.0f};
    kzInitMatrixStack();
    const u32 flags = DrawCtrlFlags, blend = KzChunkBlendBits;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other); // a list an earlier display left current
    size_t before = fx.gpu.draws.size();
    KaitenDisplay(&task);
    EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 1}, {10, 1}}));
    // The mesh and the glow draw with the platform's own texture list.
    EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg45_kaiten"));
    EXPECT_NE(GetDataExport("texlist_stg45_kaiten"), nullptr);
    // The glow (the sprite) is added to what lies behind, the mesh is not.
    for (size_t i = before; i < fx.gpu.draws.size(); i++)
        EXPECT_EQ(fx.gpu.draws[i].destBlend == (uint32_t)plat::GpuBlendOne, fx.gpu.draws[i].vertexCount == 10) << i;
    EXPECT_EQ(KzChunkBlendBits, blend);
    EXPECT_EQ(DrawCtrlFlags, flags);
    EXPECT_NE(KzDrawMode, KZ_DRAWMODE_TRANSLUCENT); // the glow's pass ends with it

    const u8 fog = KzFogEnable;
    KzFogEnable = 1;
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
    before = fx.gpu.draws.size();
    Stage45BgDisplay(nullptr);
    EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 2}, {10, 1}}));
    EXPECT_EQ(KzFogEnable, 1);
    KzFogEnable = fog;
    DataLibraryUnload();
}

// Without the sky's texture list the sky is not drawn (it would take the list an earlier display
// left current); the fire and the far model still are.
TEST(Stage45Draws, TheSkyWithoutItsTextureListIsNotDrawn) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleWithout({"texlist_stg45_sky"}));
    ASSERT_EQ(LoadDataLibrary(), 1);
    ASSERT_EQ(GetDataExport("texlist_stg45_sky"), nullptr);
    ASSERT_NE(GetDataExport("object_stg45_sky"), nullptr);
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
    const size_t before = fx.gpu.draws.size();
    Stage45BgDisplay(nullptr);
    EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 2}}));
    DataLibraryUnload();
}

// Without its texture list the platform draws neither its mesh nor its glow.
TEST(Stage45Draws, ThePlatformWithoutItsTextureListIsNotDrawn) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleWithout({"texlist_stg45_kaiten"}));
    ASSERT_EQ(LoadDataLibrary(), 1);
    ASSERT_NE(GetDataExport("mesh_stg45_kaiten"), nullptr);
    Task task{};
    TaskData1 data{};
    task.data1 = &data;
    data.pos = {0.0f, 0.0f, -60.0f};
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    kzInitMatrixStack();
    const size_t before = fx.gpu.draws.size();
    KaitenDisplay(&task);
    EXPECT_EQ(fx.gpu.draws.size(), before);
    DataLibraryUnload();
}

// The platform's texture cell goes into its module mesh's texture parameter, and only where the
// mesh may lead: a parameter list it names outside the module is not written.
TEST(Stage45Draws, ThePlatformsTextureCellIsWrittenOnlyWithinTheModule) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    auto* table = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg45_kaiten"));
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->opaqueCount, 0);
    KZS_MESH& mesh = table->opaqueMeshes[0];
    KZS_MESH_PARAM* const ownParams = mesh.params;
    const s32 ownCount = mesh.paramCount;
    KZS_MESH_PARAM outside[1] = {{8, {}, 0x1FFFu}};
    mesh.params = outside;
    mesh.paramCount = 1;
    Task task{};
    TaskData1 data{};
    task.data1 = &data;
    kzInitMatrixStack();
    const u32 frame = GameFrameCount;
    GameFrameCount = 19;
    KaitenDisplay(&task);
    EXPECT_EQ(outside[0].value, 0x1FFFu);
    GameFrameCount = frame;
    mesh.params = ownParams;
    mesh.paramCount = ownCount;
    DataLibraryUnload();
}

TEST(Stage45Kaiten, TheTurnFollowsTheFrameCountOnly) {
    // (x angle, z angle): the step; bit 0 of z turns the other way; speed 0 stands still.
    EXPECT_EQ(KaitenStep(256, 0), 256);
    EXPECT_EQ(KaitenStep(256, 1), -256);
    EXPECT_EQ(KaitenStep(256, 2), 256);
    EXPECT_EQ(KaitenStep(0, 1), 0);
    EXPECT_EQ(KaitenStep(0x10100, 0), 256); // only the 16-bit remainder turns
    // step x frame + start, in 16 bits, however large the frame count grows.
    EXPECT_EQ(KaitenAngleAt(256, 0x1000, 0), 0x1000);
    EXPECT_EQ(KaitenAngleAt(256, 0x1000, 10), 0x1A00);
    EXPECT_EQ(KaitenAngleAt(-256, 0, 1), 0xFF00);
    EXPECT_EQ(KaitenAngleAt(0, 0x1234, 100000), 0x1234);
    EXPECT_EQ(KaitenAngleAt(0x7FFF, 0, 0xFFFFFFFFu), (KZS_ANGLE)(u16)(0u - 0x7FFFu));
}

class Stage45Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 45;
        stage.objectList = &Stage45Objects;
        stage.setFirst = "set0045_s.bin";
        stage.setSecond = "set0045_u.bin";
        // One platform of size 2 (scale x 1) turning 256 a frame, under the players' start.
        stage.setObjects = {{0, {256, 0, 0}, {0.0f, -10.0f, 0.0f}, {1.0f, 0, 0}, "KAITEN"}};
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        StageSessionTest::TearDown();
    }
    static Task* Platform() {
        for (s32 i = 0; i < SetStatusCount; i++) {
            const SetStatus& s = SetStatusTbl[i];
            if (s.entry && (s.entry->id & 0x7FFF) == stg45::TYPE_KAITEN && s.task)
                return s.task;
        }
        return nullptr;
    }
};

TEST_F(Stage45Scenario, TwoPlayersPoseTheMusicStartsAtFrameTwoAndThePlatformCarriesARider) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {45, 1, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 0;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG45   ", 8) == 0);
    ASSERT_NE(TaskFindByName("BgmStart"), nullptr);
    ASSERT_NE(TaskFindByName("BgExec"), nullptr);
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    ASSERT_NE(PlayerData1Tbl[1], nullptr);
    EXPECT_EQ(PlayerData1Tbl[0]->action, 54);
    EXPECT_EQ(PlayerData1Tbl[1]->action, 54);

    // Silent until the holder sees phase 0 frame 2 (one frame after the pose counted it).
    ASSERT_GE(Until(10, [] { return PoseStart2PState == 0 && PoseStart2PCounter == 2; }), 0);
    EXPECT_TRUE(!MusicStatePtr->fileName || std::string(MusicStatePtr->fileName) != "btl_so.adx");
    Frame();
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "btl_so.adx");

    // The platform: its record hands each player the turn and the move of its offset turned by
    // the step, and a player standing on it turns with it.
    ASSERT_GE(Until(300, [] { return !TaskFindByName("PoseEffect2PStartMan") && PlayerData1Tbl[0]->action != 54; }), 0);
    Task* kaiten = Platform();
    ASSERT_NE(kaiten, nullptr);
    ASSERT_NE(kaiten->child, nullptr);
    TaskData1* p = PlayerData1Tbl[0];
    p->pos = {60.0f, 0.0f, 0.0f};
    ASSERT_GE(Until(30, [&] { return PlayerWorkTbl[0]->carrier == kaiten; }), 0);
    for (int f = 0; f < 3; f++) {
        const KZS_ANGLE before = p->ang[1];
        const KZS_VECTOR at = p->pos;
        const KZS_ANGLE turn = KaitenAngle(kaiten);
        Frame();
        EXPECT_EQ((u16)(KaitenAngle(kaiten) - turn), 256);
        const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(kaiten->work56);
        EXPECT_EQ(carry[0].angleDelta[1], -256);
        EXPECT_EQ(carry[1].angleDelta[1], -256);
        ASSERT_EQ(PlayerWorkTbl[0]->carrier, kaiten);
        EXPECT_EQ((u16)(p->ang[1] - before), (u16)-256);
        // The rider moved round the centre by the step: its distance from the centre kept, its
        // bearing turned by 256 (angle units: 65536 a turn).
        const f32 r0 = std::hypot(at.x, at.z), r1 = std::hypot(p->pos.x, p->pos.z);
        EXPECT_NEAR(r1, r0, 0.5f);
        const f32 bearing = std::atan2(at.x * p->pos.z - at.z * p->pos.x, at.x * p->pos.x + at.z * p->pos.z);
        EXPECT_NEAR(std::fabs(bearing), 256 * 3.14159265f / 32768.0f, 0.01f);
    }

    // Leaving the stage (the session's end as one-player play takes it) frees the two tasks.
    TwoPlayerMode = 0;
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(TaskFindByName("BgmStart"), nullptr);
    EXPECT_EQ(TaskFindByName("BgExec"), nullptr);
}

} // namespace
