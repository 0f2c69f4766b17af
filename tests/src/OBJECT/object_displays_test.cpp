// The displays of the common gimmicks on the recording device: each object's first frame installs
// its display, which draws the data module's models for it (the writers' shapes: a box strip has
// 34 vertices), and without the module the same displays run and draw nothing.
#include <gtest/gtest.h>

#include <map>
#include <vector>
#include "engine/render_resources.h"
#include "platform/recording_gpu.h"
#include "port/render_glue.h"

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Camera/camera.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/common_textures.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_kd_asiba.h"
#include "src/OBJECT/o_kd_door.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/vendradrive/vendradrive.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"

namespace {

struct DisplayCase {
    const char* what;
    TaskRoutine create;
    std::map<uint32_t, int> drawn; // vertex count -> draws
    u32 records = TASK_DATA1;
};

const DisplayCase kCases[] = {
    {"dash panel", DashPanelExec, {{34, 2}}},         // the panel and its arrows
    {"big jump pad", BigJumpExec, {{34, 2}}},         // the pad and its arrows
    {"tilted spring", ThreeSpringCreate, {{286, 2}}}, // base and plate ("spring": the writers' ring)
    {"floor switch", SwitchExec, {{34, 3}}},          // base, lamp cap and knob
    {"dynamite", DynamiteCreate, {{34, 2}}},          // the charge and its fuse
    {"key platform", GrodaiCreate, {{34, 1}}},
    {"key door", KdDoorCreate, {{34, 1}}},
    {"iron-ball bar", IronBall2Create, {{34, 5}}}, // hub, two bar halves, two balls
    {"rope reel", ReelCreate, {{34, 3}}},          // reel, rope and handle
    {"rocket pad", RocketPadCreate, {{34, 1}}},
    {"rocket missile", RocketMissileCreate, {{34, 2}}}, // launcher and button (the missile waits)
    {"hint box", HintBoxCreate, {{34, 2}}},             // frame and screen
    {"search box", SearchBoxCreate, {{34, 3}}},         // screen, body and spinning part
    {"crusher block", BunchinCreate, {{34, 4}}},        // chain, two lamps and the block
    {"messenger",
     MsgerCreate,
     {{34, 1}},
     TASK_DATA1 | TASK_WORK64}, // its body (no parts in the writers' tree)
    {"Pemu container", ContPemuCreate, {{34, 1}}},
};

class ObjectDisplays : public ::testing::Test {
  protected:
    void SetUp() override {
        player.pos = {0.0f, 0.0f, 0.0f};
        PlayerData1Tbl[0] = &player;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerData1Tbl[0] = nullptr;
        DataLibraryUnload();
    }
    // Makes the object 40 ahead of the eye, runs its first frame and draws it once.
    std::map<uint32_t, int> Drawn(const DisplayCase& c, f32 z = -40.0f) {
        Task* t = TaskSpawn(c.records, 2, c.create, c.what);
        EXPECT_NE(t, nullptr);
        if (!t) return {};
        t->data1->pos = {0.0f, 0.0f, z};
        t->exec(t);
        EXPECT_NE(t->disp, nullptr) << c.what;
        const size_t first = harness.gpu.draws.size();
        kzInitMatrixStack();
        if (t->disp) t->disp(t);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base) << c.what;
        TaskRelease(t);
        return harness.VertexCountsSince(first, 1, 1000);
    }
    GpuFixture harness;
    TextureListsLoaded common{CommonObjectTextureLists()}; // as a stage's table binds them
    DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    TaskData1 player{};
};

TEST_F(ObjectDisplays, EachDrawsTheDataModulesModels) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    for (const DisplayCase& c : kCases)
        EXPECT_EQ(Drawn(c), c.drawn) << c.what;
    // The dash panel is not drawn more than 30 behind the eye.
    EXPECT_TRUE(Drawn(kCases[0], 40.0f).empty());
    // After its blast a charge draws no charge but, in its third pass, its flash and the
    // screen marker (a sprite).
    Task* t = TaskSpawn(TASK_DATA1, 2, DynamiteCreate, "dynamite");
    ASSERT_NE(t, nullptr);
    t->data1->pos = {0.0f, 0.0f, -40.0f};
    t->exec(t);
    ASSERT_NE(t->disp3, nullptr);
    t->data1->byte3 = 5;
    const size_t first = harness.gpu.draws.size();
    kzInitMatrixStack();
    t->disp(t);
    EXPECT_EQ(harness.gpu.draws.size(), first);
    t->disp3(t);
    const std::map<uint32_t, int> blast = harness.VertexCountsSince(first, 1, 1000);
    EXPECT_EQ(blast.count(10) ? blast.at(10) : 0, 1); // "flash": the writers' sprite
    EXPECT_EQ(harness.gpu.draws.size(), first + 2);
    // A crusher block's special pass draws its top view into its shade texture.
    Task* block = TaskSpawn(TASK_DATA1, 2, BunchinCreate, "crusher block");
    ASSERT_NE(block, nullptr);
    block->data1->pos = {0.0f, 0.0f, -40.0f};
    block->exec(block);
    ASSERT_NE(block->dispExtra, nullptr);
    ASSERT_NE(BunchinWorkOf(block)->shade.texture, nullptr);
    size_t before = harness.gpu.draws.size();
    block->dispExtra(block);
    EXPECT_EQ(harness.VertexCountsSince(before, 1, 1000), (std::map<uint32_t, int>{{34, 1}}));
    // A key foothold fades in as its chunk model and stands as its mesh model.
    Task* foot = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, KdFootholdCreate, "foothold");
    ASSERT_NE(foot, nullptr);
    foot->data1->pos = {0.0f, 0.0f, -40.0f};
    foot->exec(foot);
    ASSERT_NE(KdFootholdWorkOf(foot), nullptr);
    for (TaskRoutine display : {KdFootholdFadeDisplay, KdFootholdDisplay}) {
        before = harness.gpu.draws.size();
        display(foot);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 1000), (std::map<uint32_t, int>{{34, 1}}));
    }
}

// A key foothold fading in draws its chunk model blended, whatever the model's strips say (the
// writers' strips ask for no blending), and leaves the forced blending as it found it.
TEST_F(ObjectDisplays, AFadingKeyFootholdDrawsBlended) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    Task* foot = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, KdFootholdCreate, "foothold");
    ASSERT_NE(foot, nullptr);
    foot->data1->pos = {0.0f, 0.0f, -40.0f};
    foot->exec(foot);
    ASSERT_NE(KdFootholdWorkOf(foot), nullptr);
    KdFootholdWorkOf(foot)->opacity = 0.5f;
    static std::vector<uint32_t> blending;
    blending.clear();
    plat::RecordingGpu::drawObserver = [](plat::RecordingGpu& gpu, const plat::GpuDrawRecord&) {
        blending.push_back(gpu.renderStates[(int)plat::GpuRenderState::AlphaBlendEnable]);
    };
    kzInitMatrixStack();
    KdFootholdFadeDisplay(foot);
    plat::RecordingGpu::drawObserver = nullptr;
    EXPECT_EQ(blending, (std::vector<uint32_t>{1u}));
    EXPECT_EQ(KzForceBlend, 0);
}

TEST_F(ObjectDisplays, WithoutTheModelsNothingIsDrawn) {
    for (const DisplayCase& c : kCases)
        EXPECT_TRUE(Drawn(c).empty()) << c.what;
}

// The Pemu key a container drops: the key and its ground mark, its glow in the third pass; the
// key flying to the screen corner: the key and its glow. Without the module none draws.
TEST_F(ObjectDisplays, PemuKeyDrawsItsKeyMarkAndGlow) {
    for (bool loaded : {true, false}) {
        ResourceFolder res;
        StageFixture stage;
        if (loaded) {
            StageFixtureWrite(res, stage);
            ASSERT_EQ(LoadDataLibrary(), 1);
        }
        const KZS_VECTOR at = {0.0f, 0.0f, -40.0f};
        Task* key = ObjectPemuKeyCreate(&at, -1.0f, 0.0f);
        ASSERT_NE(key, nullptr);
        key->data1->index = 2; // resting: drawn on every frame
        kzInitMatrixStack();
        size_t before = harness.gpu.draws.size();
        key->disp(key);
        using Counts = std::map<uint32_t, int>;
        const Counts none, keyAndMark = {{34, 2}}, glow = {{10, 1}}, keyAndGlow = {{34, 1}, {10, 1}};
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 1000), loaded ? keyAndMark : none);
        ASSERT_NE(key->disp3, nullptr);
        // The third pass follows other objects' displays: the glow takes the key's own list.
        KZS_TEXTURE_LIST other = {};
        kzSetTextureList(&other);
        before = harness.gpu.draws.size();
        key->disp3(key);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 1000), loaded ? glow : none);
        EXPECT_EQ(kzCurrentTexState->texList, CommonContPemuTextureLists[1]);
        // Bouncing, it blinks: drawn on the odd game frames only.
        key->data1->index = 1;
        const s32 frameWas = GameFrameCount;
        for (const s32 frame : {7, 8}) {
            GameFrameCount = frame;
            before = harness.gpu.draws.size();
            key->disp(key);
            EXPECT_EQ(harness.VertexCountsSince(before, 1, 1000), loaded && (frame & 1) ? keyAndMark : none)
                << "frame " << frame;
        }
        GameFrameCount = frameWas;
        Task* flying = PemuKeyTaskCreate(nullptr);
        ASSERT_NE(flying, nullptr);
        before = harness.gpu.draws.size();
        flying->disp(flying);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 1000), loaded ? keyAndGlow : none);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        TaskReleaseAll();
        PemuKeyTaken = 0;
        GardenVisitPending = 0;
        DataLibraryUnload();
    }
}

// A power drive draws the data module's model of its kind (then its glow sprite); without the
// module it draws no model.
TEST_F(ObjectDisplays, PowerDriveDrawsItsKindsModel) {
    for (bool loaded : {true, false}) {
        ResourceFolder res;
        StageFixture stage;
        if (loaded) {
            StageFixtureWrite(res, stage);
            ASSERT_EQ(LoadDataLibrary(), 1);
        }
        for (u8 kind = 0; kind < VDRIVE_KINDS; kind++) {
            const KZS_VECTOR at = {0.0f, 0.0f, -40.0f};
            Task* drive = VendraDriveCreate(&at);
            ASSERT_NE(drive, nullptr);
            drive->data1->byte3 = kind;
            drive->exec(drive);
            ASSERT_EQ(drive->disp2, VendraDriveDisplay);
            kzInitMatrixStack();
            const size_t before = harness.gpu.draws.size();
            drive->disp2(drive);
            const std::map<uint32_t, int> drawn = harness.VertexCountsSince(before, 1, 1000);
            EXPECT_EQ(drawn.count(34) ? drawn.at(34) : 0, loaded ? 1 : 0) << (int)kind;
            EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
            TaskRelease(drive);
        }
        DataLibraryUnload();
    }
}

// The drive's glow takes the first picture of its own list, not what an earlier draw left bound.
TEST_F(ObjectDisplays, PowerDriveGlowDoesNotDrawWithThePictureAnEarlierDrawLeftBound) {
    const SessionArchiveLoaded drives("VENDRADRIVE_TEX"); // the glow's picture
    const KZS_VECTOR at = {0.0f, 0.0f, -40.0f};
    Task* drive = VendraDriveCreate(&at);
    ASSERT_NE(drive, nullptr);
    drive->exec(drive);
    ASSERT_EQ(drive->disp2, VendraDriveDisplay);
    KZS_TEXTURE_SURFACE earlier = {};
    earlier.id = 902;
    earlier.deviceTexture = TextureCreate(4, 4, 0, 0);
    ASSERT_NE(earlier.deviceTexture, nullptr);
    kzCurrentTexState->surface = &earlier;
    kzCurrentTexState->surfaceId = earlier.id;
    kzInitMatrixStack();
    const size_t before = harness.gpu.draws.size();
    drive->disp2(drive);
    ASSERT_GT(harness.gpu.draws.size(), before); // the glow
    for (size_t i = before; i < harness.gpu.draws.size(); i++)
        EXPECT_NE(harness.gpu.draws[i].textures[0], earlier.deviceTexture->handle) << i;
    EXPECT_EQ(kzCurrentTexState->entry, 0);
    kzCurrentTexState->surface = nullptr;
    TaskRelease(drive);
}

// A skull draws its model at every opacity; a fading one is drawn at its opacity through the
// material alpha (its colours kept) and leaves the material rule and blend as it found them.
TEST_F(ObjectDisplays, AFadingSkullDrawsItsModelAndPutsTheDrawStateBack) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    Task* skull = TaskSpawn(TASK_DATA1, 2, SkullStaticCreate, "SKULL");
    ASSERT_NE(skull, nullptr);
    skull->data1->pos = {0.0f, 0.0f, -40.0f};
    skull->data1->scale.x = 1.0f; // no collision sphere
    skull->exec(skull);
    ASSERT_EQ(skull->disp, SkullDisplay);
    for (f32 opacity : {1.0f, 0.5f, 0.0f}) {
        SlotSet(skull->work16, opacity);
        const u32 flags = DrawCtrlFlags, blend = kzCurrentTexState->attribute;
        const f32 alpha = ConstMaterialColour.a;
        kzInitMatrixStack();
        const size_t before = harness.gpu.draws.size();
        skull->disp(skull);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 1000), (std::map<uint32_t, int>{{34, 1}})) << opacity;
        const u32 materialRule = DRAWCTRL_CONST_MATERIAL | DRAWCTRL_ADD_MATERIAL;
        EXPECT_EQ(DrawCtrlFlags & materialRule, flags & materialRule);
        EXPECT_EQ(ConstMaterialColour.a, alpha);
        EXPECT_EQ(kzCurrentTexState->attribute, blend);
    }
}

// A power drive draws its two trails only while it lies within 500 ahead of the eye in view
// depth: not behind the eye, not farther ahead, but also off to the side at a view depth below 500.
int g_trailDraws = 0;
void CountTrail(const TrailStyle*, const KZS_VECTOR*, TrailRec*) {
    g_trailDraws++;
}

TEST_F(ObjectDisplays, PowerDriveTrailsDrawWithin500AheadInViewDepth) {
    GardenHook kept[3];
    for (s32 i = 0; i < 3; i++)
        kept[i] = GardenHooks[TRAIL_HOOK_ALLOC_SLOT + i];
    SlotSet(GardenHooks[TRAIL_HOOK_ALLOC_SLOT], &TrailBufAlloc);
    SlotSet(GardenHooks[TRAIL_HOOK_DRAW_SLOT], &CountTrail);
    SlotSet(GardenHooks[TRAIL_HOOK_FREE_SLOT], &TrailBufFree);
    CameraScreens[0].view.pos = {0.0f, 0.0f, 0.0f};
    const struct {
        KZS_VECTOR at;
        int trails;
    } cases[] = {{{0.0f, 0.0f, -40.0f}, 2},
                 {{0.0f, 0.0f, -600.0f}, 0},
                 {{0.0f, 0.0f, 300.0f}, 0},    // behind the eye
                 {{400.0f, 0.0f, -300.0f}, 2}}; // 500 away, 300 deep
    for (const auto& c : cases) {
        Task* drive = VendraDriveCreate(&c.at);
        ASSERT_NE(drive, nullptr);
        drive->exec(drive);
        ASSERT_NE(VendraDriveWorkOf(drive)->trail[0], nullptr);
        kzInitMatrixStack();
        *kzMatrixStack.current = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}}; // the eye at the origin
        g_trailDraws = 0;
        drive->disp2(drive);
        EXPECT_EQ(g_trailDraws, c.trails) << c.at.x << " " << c.at.z;
        TaskRelease(drive);
    }
    for (s32 i = 0; i < 3; i++)
        GardenHooks[TRAIL_HOOK_ALLOC_SLOT + i] = kept[i];
}

} // namespace
