// Stage 37, the heroine's shaft: the area along the shaft, and the stage through the program's own
// path (direct start, game-mode machine, stage frame loop): the area under an easy-set camera, the
// cover scene on switch 4, the poison slab and the wall, and the closing scene after the clear
// switch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dll_module.h"
#include "platform/system.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/o_switch.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/stage_clear.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/task.h"
#include "tests/support/log_count.h"
#include "tests/support/object_stage.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"

namespace {

// The cover's collision tasks (A the closed cover or, after the scene, the open one, in its
// 16-byte slot; B the plate, in its 64-byte slot).
Task* BgCoverPartA(const Task* cover) {
    return cover ? SlotAs<Task*>(cover->work16) : nullptr;
}
Task* BgCoverPartB(const Task* cover) {
    return cover ? SlotAs<Task*>(cover->work64) : nullptr;
}

TEST(Stage37Areas, ThreeSectionsAlongTheShaft) {
    const struct {
        f32 z;
        u32 bit;
    } cases[] = {{100, 0x2}, {-330, 0x2}, {-330.01f, 0x4}, {-700, 0x4}, {-700.01f, 0x8}, {-5000, 0x8}};
    for (const auto& c : cases) EXPECT_EQ(Stage37AreaOf(c.z), c.bit) << c.z;
}

// The hum of the shaft's column holds at the loudest volume next to the column's axis.
TEST(Stage37Background, TheColumnHumIsLoudestOnItsAxis) {
    SoundStartup();
    ASSERT_NE(SeTable, nullptr);
    SoundPaused = 0;
    std::vector<SeParam> params(16, SeParam{0, 1, 0, 0, 0, 0}); // the stage's sheet: every id plays
    const SeParamTable sheet = {16, params.data()};
    SeTable->tables[5] = &sheet;
    CameraView view{};
    CameraView* const kept = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    const s32 area = LandAreaMask[0];
    LandAreaMask[0] = 0;
    const struct {
        f32 off; // from the axis, level with the column's middle
        s32 volume;
    } cases[] = {{0.0f, 127}, {125.0f, 71}};
    for (const auto& c : cases) {
        for (SeSlot& s : SeTable->slots) s.id = -1, s.cls = -1, s.owner = nullptr;
        view.pos = {c.off, -100.0f, 0.0f};
        Task owner{};
        Stage37BgExec(&owner);
        s32 heard = 0, volume = 0;
        for (const SeSlot& s : SeTable->slots)
            if (s.owner == &owner && s.id == 5) heard++, volume = s.volume;
        EXPECT_EQ(heard, 1) << c.off;
        EXPECT_EQ(volume, c.volume) << c.off;
    }
    LandAreaMask[0] = area;
    CameraViewPtr[0] = kept;
    SeTable->tables[5] = nullptr;
    SoundShutdown();
}

class Stage37Scenario : public ObjectStage {
  protected:
    void TearDown() override {
        ObjectStage::TearDown();
        TimeStopMask = 0;
    }
    void Play(const std::vector<StageFixtureSetObject>& objects = {}) {
        playStage = 37;
        stage.objectList = &Stage37Objects;
        Start(objects);
        ASSERT_EQ(CurrentMode->init, Stage37Init);
    }
    void HoldAt(const KZS_VECTOR& p, int frames, s16 timer = -1) {
        for (int f = 0; f < frames; f++) {
            PlayerData1Tbl[0]->pos = p;
            if (timer >= 0) PlayerData1Tbl[0]->timer = timer;
            Frame();
        }
    }
    static bool EasySet() {
        return CameraGetModeAt(0, CameraGetLevel(0)) == CAMERA_EASYSET;
    }
};

TEST(NodeLists, ALoopingSiblingChainIsCutOffInsteadOfWalkedForever) {
    KZS_OBJECT root{}, a{}, b{};
    root.child = &a;
    a.sibling = &b;
    b.sibling = &a; // damaged data: the chain comes back on itself
    NodeListDraw(&root);
    NodeListDrawTexId(&root, 3);
    SUCCEED();
}

// A bubble table of the data module shorter than its 60 cells, at the end of the module's data:
// a cell past it is not read (what lies beyond would be taken for a model).
struct BubbleSegment {
    KZS_CHUNK_MODEL models[3];
    KZS_CHUNK_MODEL* table[3];
};
struct BubbleBlock {
    BubbleSegment in;
    KZS_CHUNK_MODEL* beyond[60];
};
BubbleBlock* g_bubbles = nullptr;
void* BubbleSymbol(const char* name) {
    return g_bubbles && std::strcmp(name, "stg37_bubble_models") == 0 ? g_bubbles->in.table : nullptr;
}
int BubbleSpans(const void** bases, unsigned* sizes, int capacity) {
    if (capacity < 1 || !g_bubbles) return 0;
    bases[0] = &g_bubbles->in;
    sizes[0] = sizeof(BubbleSegment);
    return 1;
}
const DllExportSource kBubblesServed = {BubbleSymbol, BubbleSpans};

class Stage37Bubbles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&block, 0, sizeof block);
        for (int i = 0; i < 3; i++) block.in.table[i] = &block.in.models[i];
        for (KZS_CHUNK_MODEL*& m : block.beyond) m = &block.in.models[0];
        g_bubbles = &block;
        StageFixtureWrite(res, stage);
        DllExportOverride = &kBubblesServed;
        ASSERT_EQ(LoadDataLibrary(), 1); // takes our segment as the module's
        kzInitMatrixStack();
    }
    void TearDown() override {
        TaskReleaseAll();
        DataLibraryUnload();
        DllExportOverride = nullptr;
        g_bubbles = nullptr;
    }
    ResourceFolder res;
    StageFixture stage;
    BubbleBlock block;
};

TEST_F(Stage37Bubbles, ACellPastAShortTableIsNotRead) {
    Task* bubble = BubbleCreate(0, 0.25f, 0.5f);
    ASSERT_NE(bubble, nullptr);
    plat::DebugCaptureStart();
    for (const s32 cell : {2, 3, 59}) {
        BubbleOf(bubble)->cell = cell;
        BubbleDisplay(bubble);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_GE(Occurrences(log, "run past their image"), 1u) << log;
}

TEST_F(Stage37Scenario, TheCoverOpensOnceAfterItsScene) {
    Play();
    EXPECT_EQ(TaskCountByName("MsgerDmyTaskExec"), 1); // the start line
    ASSERT_NE(Stage37CoverTask, nullptr);
    ASSERT_NE(BgCoverPartA(Stage37CoverTask), nullptr);
    ASSERT_NE(BgCoverPartB(Stage37CoverTask), nullptr);
    // The collision is the data module's: the closed cover and the plate, then the open cover.
    const auto model = [](const char* name) { return static_cast<KZS_OBJECT*>(GetDataExport(name))->model; };
    ASSERT_NE(LandSlotOf(BgCoverPartA(Stage37CoverTask)), nullptr);
    EXPECT_EQ(LandSlotOf(BgCoverPartA(Stage37CoverTask))->model, model("object_stg37_cl_cover_closed"));
    EXPECT_EQ(LandSlotOf(BgCoverPartB(Stage37CoverTask))->model, model("object_stg37_cl_cover_plate"));
    const struct {
        f32 z;
        s32 area;
    } walk[] = {{0, 0x2}, {-330, 0x2}, {-700, 0x4}, {-701, 0x8}};
    for (const auto& w : walk) {
        HoldAt({0.0f, kObjectGround, w.z}, 2);
        EXPECT_EQ(LandAreaMask[0], w.area) << w.z;
    }

    // Switch 4 on: pad off, the easy-set shot, the cover line; the area follows the camera.
    SwitchFlags[stg37::COVER_SWITCH] |= SWITCH_ON;
    HoldAt({0.0f, kObjectGround, -800.0f}, 1);
    EXPECT_EQ(Stage37CoverTask->data1->index, stg37::SCENE_RUN);
    EXPECT_EQ(PlayerPadOn[0], 0);
    EXPECT_TRUE(EasySet());
    HoldAt({0.0f, kObjectGround, -800.0f}, 3);
    EXPECT_EQ(LandAreaMask[0], 0x2); // the shot's camera stands at z 180

    int frames = 3; // the scene's frames so far
    while (frames < 600 && Stage37CoverTask->data1->index == stg37::SCENE_RUN) {
        EXPECT_EQ(PlayerPadOn[0], 0) << frames;
        EXPECT_NE(PlayerData1Tbl[0]->action, PLACT_HURT) << frames;
        HoldAt({0.0f, kObjectGround, -800.0f}, 1);
        frames++;
    }
    EXPECT_EQ(frames, stg37::COVER_FRAMES);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_EQ(BgCoverPartB(Stage37CoverTask), nullptr);
    ASSERT_NE(BgCoverPartA(Stage37CoverTask), nullptr);
    ASSERT_NE(LandSlotOf(BgCoverPartA(Stage37CoverTask)), nullptr);
    EXPECT_EQ(LandSlotOf(BgCoverPartA(Stage37CoverTask))->model, model("object_stg37_cl_cover_open"));
    HoldAt({0.0f, kObjectGround, -800.0f}, 2);
    EXPECT_EQ(Stage37CoverTask->data1->index, stg37::SCENE_IDLE);
    EXPECT_FALSE(EasySet());
    EXPECT_EQ(LandAreaMask[0], 0x8);

    // Turned off and on again: the scene does not come back.
    SwitchFlags[stg37::COVER_SWITCH] = 0;
    HoldAt({0.0f, kObjectGround, -800.0f}, 2);
    SwitchFlags[stg37::COVER_SWITCH] = SWITCH_ON;
    HoldAt({0.0f, kObjectGround, -800.0f}, 2);
    EXPECT_EQ(Stage37CoverTask->data1->index, stg37::SCENE_IDLE);
    EXPECT_EQ(PlayerPadOn[0], 1);
}

// A hurt player gets the invulnerability timer of a hit (120 frames).
TEST_F(Stage37Scenario, ThePoisonSlabHurtsOnlyAVulnerablePlayerAndTheWallNever) {
    Play();
    ASSERT_NE(TaskFindByName("PoisonColi"), nullptr);
    ASSERT_NE(TaskFindByName("FallColi"), nullptr);
    s16 most = 0;
    for (int f = 0; f < 10; f++) {
        HoldAt({0.0f, 250.0f, -243.0f}, 1, 0);
        if (PlayerData1Tbl[0]->timer > most) most = PlayerData1Tbl[0]->timer;
    }
    EXPECT_EQ(most, 0) << "the wall";
    // Standing in the slab's top (it spans y 128 to 138).
    for (int f = 0; f < 10; f++) {
        HoldAt({0.0f, 137.0f, -550.0f}, 1, 60);
        if (PlayerData1Tbl[0]->timer > most) most = PlayerData1Tbl[0]->timer;
    }
    EXPECT_LE(most, 60) << "an invulnerable player";
    PlayerData1Tbl[0]->timer = 0;
    for (int f = 0; f < 10 && most <= 60; f++) {
        HoldAt({0.0f, 137.0f, -550.0f}, 1);
        if (PlayerData1Tbl[0]->timer > most) most = PlayerData1Tbl[0]->timer;
    }
    EXPECT_GT(most, 100) << "a vulnerable player";
}

TEST_F(Stage37Scenario, TheClosingSceneRunsTwoShotsThenClearsTheStage) {
    Play({{0, {0, 0, 0}, {0.0f, kObjectGround, 80.0f}, {0, 0, 0}, "CLEAR SW"}});
    ASSERT_NE(ClearSwitchTask, nullptr);
    ASSERT_NE(Stage37ClosingTask, nullptr);
    for (int f = 0; f < 30 && !ClearSwitchPressed(); f++) {
        Put(0, {0.0f, kObjectGround + 5.0f, 80.0f});
        Frame();
    }
    ASSERT_TRUE(ClearSwitchPressed());
    ASSERT_GE(Until(2, [] { return Stage37ClosingTask->data1->index == stg37::SCENE_RUN; }), 0);
    EXPECT_EQ(PlayerPadOn[0], 0);
    EXPECT_TRUE(EasySet());
    const int first = Until(200, [] { return Stage37ClosingTask->data1->index == stg37::SCENE_END; });
    EXPECT_EQ(first, 121);
    EXPECT_EQ(StageCleared, 0);
    const int second = Until(700, [] { return StageCleared != 0; });
    EXPECT_EQ(second, 600);
    EXPECT_EQ(Stage37ClosingTask->data1->index, stg37::SCENE_IDLE);
}

} // namespace
