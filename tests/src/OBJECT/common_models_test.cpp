// The common objects draw the models the data module gives them, through the program's own path
// (the direct start plays the synthetic stage 12 with the objects placed from its SET file): the
// ring batch one of the ring's three models (and a record over ground its shadow), the wooden
// crate, the iron container and the solid box their boxes, the sight ring its ring and shadow. Without the
// models they draw nothing and say so once.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpad.h"
#include "src/card.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/datalib.h"
#include "src/figure/grotha/grotha.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

const f32 kGround = -20.0f;

class CommonModels : public ::testing::Test {
  protected:
    void SetUp() override {
        GameModeInit();
        pads.Start();
        GameModeState = GM_START;
        Progress.currentStory = 0;
        DemoKind = 0;
        TwoPlayerMode = 0;
    }
    void TearDown() override {
        StageFixtureReset();
        ModuleEnd();
        TaskReleaseAll();
        StageSessionEnd();
        DataLibraryUnload();
        GameShutdown();
        DirectStart = {0, 0, 0};
    }
    void Start(const std::vector<StageFixtureSetObject>& objects) {
        stage.setObjects = objects;
        StageFixtureStandInFor(stage);
        StageFixtureWrite(res, stage);
        ASSERT_EQ(LoadDataLibrary(), 1);
        DirectStart = {12, 0, 0};
        ASSERT_GE(Until(400, [] { return PlayerTaskTbl[0] != nullptr; }), 0);
        TaskRelease(PlayerTaskTbl[0]);
        while (Task* bubble = TaskFindByName("ObjectMizuiki"))
            TaskRelease(bubble);
        ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
        PlayerData1Tbl[0]->pos = {0.0f, kGround, -40.0f};
        PlayerData1Tbl[0]->status = PLST_GROUND;
        for (s32 n = 0; n < 8; n++)
            PlayerHistoryRecord(0);
        ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
    }
    void Frame() {
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }
    // Draws since draw n by vertex count (the synthetic module's shapes: a box 34, the ring's
    // models 286, 190 and 142 by distance, the ring's shadow 70).
    std::map<uint32_t, int> DrawnSince(size_t n) const {
        std::map<uint32_t, int> out;
        for (auto [count, times] : gpu.VertexCountsSince(n, 30, 300))
            if (count == 34 || count == 70 || count == 142 || count == 190 || count == 286)
                out[count] = times;
        return out;
    }
    ScriptedPads pads;
    ResourceFolder res;
    StageFixture stage;
    GpuFixture gpu;
};

TEST_F(CommonModels, RingsAndBoxesDrawTheDataModulesModelsAndNothingWithout) {
    Start({{StageFixtureObjectType("RING   "), {0, 0, 0}, {0.0f, kGround + 8.0f, 30.0f}, {0, 0, 0}},
           {StageFixtureObjectType("CONTWOOD"), {0, 0, 0}, {-40.0f, kGround, 20.0f}, {0, 0, 0}},
           {StageFixtureObjectType("CONTIRON"), {0, 0, 0}, {40.0f, kGround, 20.0f}, {0, 0, 0}},
           {StageFixtureObjectType("SOLIDBOX"), {0, 0, 0}, {80.0f, kGround, 20.0f}, {0, 0, 0}},
           {StageFixtureObjectType("SG_RING"), {0, 0, 0}, {8.0f, kGround + 8.0f, 30.0f}, {0, 0, 0}}});
    ASSERT_GE(Until(30, [] { return RingModelTask != nullptr; }), 0);
    size_t before = gpu.gpu.draws.size();
    Frame();
    const std::map<uint32_t, int> drawn = DrawnSince(before);
    EXPECT_EQ(drawn.count(34) ? drawn.at(34) : 0, 3); // crate, container, solid box
    int rings = 0;
    for (uint32_t c : {142u, 190u, 286u})
        rings += drawn.count(c) ? drawn.at(c) : 0;
    EXPECT_EQ(rings, 1);
    // A record over ground draws its shadow, the module's disc, in the frame's shadow pass.
    RingDrawRec* rec = RingModelAdd();
    ASSERT_NE(rec, nullptr);
    rec->node.pos[0] = 20.0f;
    rec->node.pos[1] = kGround + 8.0f;
    rec->node.pos[2] = 30.0f;
    rec->shadowHeight = kGround;
    before = gpu.gpu.draws.size();
    Frame();
    const std::map<uint32_t, int> shadow = DrawnSince(before);
    EXPECT_EQ(shadow.count(70) ? shadow.at(70) : 0, 1);
    // The sight ring (not drawn above, no sight on): with the sight on, its chunk ring and, over
    // ground, its shadow disc.
    Task* sight = TaskFindByName("SG_RING");
    ASSERT_NE(sight, nullptr);
    sight->data1->scale.y = kGround;
    SunglassesMask = 1;
    before = gpu.gpu.draws.size();
    Frame();
    SunglassesMask = 0;
    const std::map<uint32_t, int> seen = DrawnSince(before);
    const auto count = [](const std::map<uint32_t, int>& m, uint32_t c) { return m.count(c) ? m.at(c) : 0; };
    EXPECT_EQ(count(seen, 286), count(shadow, 286) + 1); // the chunk ring
    EXPECT_EQ(count(seen, 70), count(shadow, 70) + 1);
}

// Without a data module: the ring batch keeps its records alive, and the displays run, draw
// nothing and name each missing model once.
TEST_F(CommonModels, WithoutTheModelsTheDisplaysDrawNothingAndSayItOnce) {
    Frame(); // the game's start-up, without a data module
    const TextureListsLoaded common(CommonObjectTextureLists()); // only the models are missing
    plat::DebugCaptureStart();
    RingDrawRec* rec = RingModelAdd();
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(rec->node.model, nullptr); // non-null while its ring lives
    rec->shadowHeight = kGround;
    Task* box = TaskSpawn(TASK_DATA1, 2, ContWoodExec, "CONTWOOD");
    ASSERT_NE(box, nullptr);
    const size_t before = gpu.gpu.draws.size();
    for (int i = 0; i < 3; i++) {
        kzInitMatrixStack();
        RingModelDisplay(RingModelTask);
        RingShadowDisplay(RingModelTask);
        ContWoodDisplay(box);
        SolidBoxDisplay(box);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_TRUE(DrawnSince(before).empty());
    for (const char* name : {"mesh_ring_near", "mesh_ring_shadow", "mesh_contwood", "object_solidbox"})
        EXPECT_EQ(Occurrences(log, name), 1u) << name;
    TaskRelease(box);
}

} // namespace
