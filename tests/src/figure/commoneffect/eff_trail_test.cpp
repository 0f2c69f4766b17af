// Hero-type ribbons, flashes and metal jets: a ribbon grows 15 frames with its collision only
// then and fades 32, ends with its player only while growing; the Vendra flash lives 61 frames
// and ends when its player misses; a kind-0 metal jet is freed at its seventh exec.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/recording_gpu.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/land.h"
#include "src/player.h"
#include "src/random.h"
#include "src/player_file.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/chunk_shapes.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/test_figure.h"
#include "tests/support/writer_box.h"

namespace {

class Trail : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerTablesReset();
        ASSERT_NE(TestFigureCreate(0, 0, PLBASE_HERO), nullptr);
        StageLost = 0;
        lists.emplace(); // the effect archives as loaded
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
        ColliListsClear();
        lists.reset();
    }
    std::optional<EffectListsHeld> lists;
};

TEST_F(Trail, ARibbonGrowsFifteenFramesAndFadesThirtyTwo) {
    for (int variant = 0; variant < 3; variant++) {
        SpiralTrailSpawn(0);
        Task* t = TaskLevelHeads[3];
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->data1->byte3, 2);
        EXPECT_EQ(ColliGetKind(t), 1);
        int grow = 0, enlisted = 0;
        while (t->exec == SpiralTrailStep && grow < 40) {
            ColliListsClear(); // each exec is a step of its own, after the pass of the one before
            if (variant == 1 && grow == 5) TaskRelease(PlayerTaskTbl[0]);
            t->exec(t);
            grow++;
            enlisted += ColliFrameLists[1].count != 0;
        }
        if (variant == 1) {
            // The player went: the growing ribbon ends in that frame.
            EXPECT_EQ(grow, 6);
            EXPECT_EQ(t->exec, TaskRelease);
            EXPECT_EQ(t->disp2, nullptr);
            TaskRelease(t);
            ASSERT_NE(TestFigureCreate(0, 0, PLBASE_HERO), nullptr);
            continue;
        }
        EXPECT_EQ(grow, 15);
        EXPECT_EQ(enlisted, 14);
        EXPECT_EQ(t->data1->byte3, 32);
        int fade = 0;
        while (t->exec == SpiralTrailFade && fade < 40) {
            if (variant == 2 && fade == 3) TaskRelease(PlayerTaskTbl[0]); // fading goes on without it
            t->exec(t);
            fade++;
        }
        EXPECT_EQ(fade, 32);
        EXPECT_EQ(t->disp2, nullptr);
        TaskRelease(t);
        ColliListsClear();
    }
}

// A rising ribbon is lifted against its own player's gravity: the second player's, turned to +x
// while the first player's stays normal, moves its head 0.2 x (vertices written) against +x.
TEST_F(Trail, ARisingRibbonLiftsAgainstItsOwnPlayersGravity) {
    ASSERT_NE(TestFigureCreate(1, 0, PLBASE_HERO), nullptr);
    const int steps = 4;
    KZS_VECTOR head[2];
    for (int turned = 0; turned < 2; turned++) {
        LandGravityReset();
        if (turned) GravityDir2 = {1.0f, 0.0f, 0.0f};
        GameRandomSeed(7);
        Task* t = SpiralTrailRiseSpawn(1);
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < steps; i++)
            t->exec(t);
        head[turned] = t->data1->pos;
        TaskRelease(t);
    }
    LandGravityReset();
    // The last step lifts by 0.2 x the 2 (steps - 1) + 2 vertices written before it.
    const float lift = 0.2f * (2.0f * steps);
    EXPECT_NEAR(head[1].x - head[0].x, -lift, 1e-3f);
    EXPECT_NEAR(head[1].y - head[0].y, -lift, 1e-3f);
    EXPECT_NEAR(head[1].z - head[0].z, 0.0f, 1e-3f);
}

// A grown ribbon draws its vertices as one strip of its charge texture (the pixel program reads
// stage 0), besides its head sprite.
TEST_F(Trail, ARibbonDrawsItsStripTextured) {
    GpuFixture fx;
    SpiralTrailSpawn(0);
    Task* t = TaskLevelHeads[3];
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 5; i++)
        t->exec(t);
    ASSERT_GT(t->data1->byte3, 3);
    ASSERT_NE(t->disp2, nullptr);
    kzInitMatrixStack();
    const size_t first = fx.gpu.draws.size();
    t->disp2(t);
    size_t strip = fx.gpu.draws.size();
    for (size_t i = first; i < fx.gpu.draws.size(); i++)
        if (fx.gpu.draws[i].vertexCount == t->data1->byte3) strip = i;
    ASSERT_LT(strip, fx.gpu.draws.size());
    EXPECT_FLOAT_EQ(fx.gpu.draws[strip].layerCodes[0], 0.0f);
}

// The ribbon, the hero's flash and player 1's flash are drawn from the character's effect
// pictures: from a list that holds none (its archive did not load) none of them is drawn, where
// each drew untextured shapes.
TEST_F(Trail, RibbonsAndFlashesDrawOnlyWithTheirPictures) {
    GpuFixture fx;
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 0xFF80C0FFu);
    ChunkShapeNode box;
    ChunkShapeNodeMake(box, quads, 10.0f);
    PlayerModelTbl[29].model = &box.node;
    ASSERT_NE(TestFigureCreate(1, 0, PLBASE_HERO), nullptr);
    PlayerWorkTbl[0]->motion.frame = 17.5f; // the hero's flash within its layers, no grey screen
    const struct {
        const char* what;
        Task* (*make)();
    } kinds[] = {
        {"ribbon",
         [] {
             SpiralTrailSpawn(0);
             Task* t = TaskLevelHeads[3];
             for (int i = 0; t && i < 5; i++)
                 t->exec(t);
             return t;
         }},
        {"hero's flash",
         [] {
             VendraControlFlashSpawn(0);
             return TaskLevelHeads[0];
         }},
        {"player 1's flash",
         [] {
             PlayerOneFlashSpawn(nullptr);
             return TaskLevelHeads[3];
         }},
    };
    for (const bool held : {true, false}) {
        if (!held) lists.reset();
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(k.what) + (held ? " with its pictures" : " without"));
            Task* t = k.make();
            ASSERT_NE(t, nullptr);
            ASSERT_NE(t->disp2, nullptr);
            kzInitMatrixStack();
            const size_t first = fx.gpu.draws.size();
            t->disp2(t);
            EXPECT_EQ(fx.gpu.draws.size() > first, held);
            TaskRelease(t);
        }
    }
    PlayerModelTbl[29].model = nullptr;
}

// The fog a late draw is drawn with when the flush reaches it.
u8 g_probeFog = 0xFF;
void FogProbe(Task*) {
    g_probeFog = KzFogEnable;
}

// On a fogged pass the hero's flash draws its layers and its grey screen unfogged: a frame at the
// start of a whole frame of its motion (the screen flash) and one within.
TEST_F(Trail, TheFlashDrawsUnfoggedOnAFoggedPass) {
    GpuFixture fx;
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 0xFF80C0FFu);
    ChunkShapeNode box;
    ChunkShapeNodeMake(box, quads, 10.0f);
    PlayerModelTbl[29].model = &box.node;
    const s32 mode = KzFogMode;
    KzFogMode = 1;
    for (const f32 frame : {17.0f, 17.5f}) {
        PlayerWorkTbl[0]->motion.frame = frame;
        VendraControlFlashSpawn(0);
        Task* flash = TaskLevelHeads[0];
        ASSERT_NE(flash, nullptr);
        ASSERT_NE(flash->disp2, nullptr);
        KzFogEnable = 1;
        kzUpdateFog();
        kzInitMatrixStack();
        fx.gpu.draws.clear();
        flash->disp2(flash);
        EXPECT_FALSE(fx.gpu.draws.empty()) << frame;
        for (const auto& draw : fx.gpu.draws)
            EXPECT_EQ(draw.fog, 0.0f) << frame;
        EXPECT_EQ(KzFogEnable, 1) << frame;
        TaskRelease(flash);
    }
    KzFogMode = mode;
    KzFogEnable = 0;
    kzUpdateFog();
    PlayerModelTbl[29].model = nullptr;
}

// An effect draws with the fog off and gives it back as it found it: on a stage or pass drawn
// without fog, what is queued after the effect is drawn unfogged; with fog, fogged.
TEST_F(Trail, EffectsGiveTheFogBackAsTheyFoundIt) {
    GpuFixture fx;
    SpiralTrailSpawn(0);
    Task* ribbon = TaskLevelHeads[3];
    ASSERT_NE(ribbon, nullptr);
    for (int i = 0; i < 5; i++)
        ribbon->exec(ribbon);
    ASSERT_NE(ribbon->disp2, nullptr);
    // The hero's flash, one and a half frames into its layers, of an empty model.
    KZS_OBJECT flashModel{};
    PlayerModelTbl[29].model = &flashModel;
    PlayerWorkTbl[0]->motion.frame = 17.5f;
    VendraControlFlashSpawn(0);
    static Task* flash;
    flash = TaskLevelHeads[0];
    ASSERT_NE(flash, nullptr);
    ASSERT_NE(flash->disp2, nullptr);
    const s32 mode = KzFogMode;
    KzFogMode = 1;
    LateListCreate(4);
    const struct {
        const char* what;
        void (*draw)(Task* ribbon);
    } cases[] = {
        {"ribbon", [](Task* t) { t->disp2(t); }},
        {"upgrade shell", [](Task*) { UpgradeShellDraw(0); }},
        {"flash", [](Task*) { flash->disp2(flash); }},
    };
    for (const auto& c : cases) {
        for (u8 fog : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (fog ? " fogged" : " unfogged"));
            KzFogEnable = fog;
            kzUpdateFog();
            kzInitMatrixStack();
            LateDrawList.count = 0;
            c.draw(ribbon);
            EXPECT_EQ(KzFogEnable, fog);
            const KZS_VECTOR at = {0.0f, 0.0f, -100.0f};
            LateDrawAddTask(&at, ribbon, FogProbe, 1.0f);
            ASSERT_EQ(LateDrawList.count, 1);
            g_probeFog = 0xFF;
            LateDrawFlush();
            EXPECT_EQ(g_probeFog, fog);
        }
    }
    LateListRelease();
    KzFogMode = mode;
    KzFogEnable = 0;
    kzUpdateFog();
    PlayerModelTbl[29].model = nullptr;
}

TEST_F(Trail, TheVendraFlashLivesSixtyOneFramesOrUntilAMiss) {
    for (bool miss : {false, true}) {
        VendraControlFlashSpawn(0);
        Task* t = TaskLevelHeads[0];
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, "TarvoEffectVendraControlEffectExecutor");
        int execs = 0;
        while (t->exec != TaskRelease && execs < 100) {
            if (miss && execs == 10) PlayerWorkTbl[0]->status |= PLWS_MISSED;
            t->exec(t);
            execs++;
        }
        EXPECT_EQ(execs, miss ? 11 : 62);
        TaskRelease(t);
    }
}

TEST_F(Trail, AKindZeroMetalJetIsFreedAtItsSeventhExec) {
    PlayerWorkTbl[0]->nodeDir[8] = {0.0f, -1.0f, 0.0f};
    MetalJetSpawn(0, 0, 1.0f);
    Task* jet = PlayerTaskTbl[0]->child;
    ASSERT_NE(jet, nullptr);
    int execs = 0;
    while (PlayerTaskTbl[0]->child == jet && execs < 20) {
        if (execs == 5) {
            EXPECT_GT(jet->data1->scale.x, 0.05f);
        }
        TaskRunChildren(PlayerTaskTbl[0]);
        execs++;
    }
    EXPECT_EQ(execs, 7);
}

} // namespace

// The upgrade shell is the data module's model, drawn with the player from the character's
// effect pictures; without the module, or without the pictures, nothing.
TEST_F(Trail, TheUpgradeShellIsTheDataModulesModel) {
    GpuFixture harness;
    ResourceFolder res;
    for (const int pass : {0, 1, 2}) { // the module and the pictures; no module; no pictures
        const bool module = pass != 1;
        SCOPED_TRACE(pass);
        if (pass == 2) lists.reset();
        if (module) {
            StageFixture stage;
            StageFixtureWrite(res, stage);
            ASSERT_EQ(LoadDataLibrary(), 1);
        } else {
            DataLibraryUnload();
        }
        kzInitMatrixStack();
        const size_t first = harness.gpu.draws.size();
        UpgradeShellDraw(0);
        EXPECT_EQ(WriterBoxDraws(harness, first), pass == 0 ? 1 : 0);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    }
    DataLibraryUnload();
}
