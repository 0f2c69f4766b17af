// Stage 31: the slide tubes through the program's own path (the stage exec builds them, player 1
// at a tube's mouth rides it to the bottom and is let go, the mouth waits out its cool-down), the
// rider's top speed on a long synthetic tube and the path check.
#include <gtest/gtest.h>

#include <cmath>

#include "src/Camera/camera.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stage_loop.h"
#include "src/Kzutil/kztexture.h"
#include "src/stage_play.h"
#include "src/stg31_Lumora/o_lu_ashiba.h"
#include "src/stg31_Lumora/o_lu_fallashiba.h"
#include "src/stg31_Lumora/o_lu_scenery.h"
#include "src/stg31_Lumora/o_lu_toge.h"
#include "src/stg31_Lumora/o_lu_tube.h"
#include "src/stg31_Lumora/stg31.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// A tube controller's segment (64-byte slot) and speed (56-byte slot).
s32 Stg31TubeSegment(const Task* task) {
    return task ? SlotAs<s32>(task->work64) : 0;
}
f32 Stg31TubeSpeed(const Task* task) {
    return task ? SlotAs<f32>(task->work56) : 0.0f;
}

s32 Children(const Task* t) {
    s32 n = 0;
    if (t && t->child) {
        const Task* c = t->child;
        do {
            n++;
            c = c->next;
        } while (c != t->child);
    }
    return n;
}

const KZS_VECTOR& PathPoint(const PathData* p, s32 i) {
    return static_cast<const PathPoint0*>(p->points)[i].pos;
}

class Stage31Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 31;
        stage.objectList = &Stage31Objects;
        stage.setObjects = {};
    }
};

TEST_F(Stage31Scenario, TubeCarriesPlayerOneDownAndWaitsOutItsCoolDown) {
    ASSERT_TRUE(StartAndPlay(31, 0, 0));
    ASSERT_GE(Until(5, [] { return Stg31TubeManager && Children(Stg31TubeManager) == LU_TUBE_COUNT; }), 0);
    EXPECT_EQ(TaskFindByName("ObjSetManExec"), Stg31TubeManager);
    Task* tube = Stg31TubeManager->child;
    const PathData* path = Stg31TubePathOf(tube);
    ASSERT_NE(path, nullptr);
    // The tube's path is the data module's first tube (25 points of form 0).
    const auto* tubes = static_cast<const PathData*>(GetDataExport("pathlist_stg31_tube"));
    ASSERT_NE(tubes, nullptr);
    EXPECT_EQ(path->points, tubes[0].points);
    EXPECT_EQ(path->count, 25);
    const KZS_VECTOR top = PathPoint(path, path->count - 1);
    const KZS_VECTOR bottom = PathPoint(path, 0);

    PlayerSetPosition(0, top.x, top.y, top.z);
    ASSERT_GE(Until(3, [&] { return tube->data1->action == LU_TUBE_CARRYING; }), 0);
    EXPECT_EQ(tube->data1->byte3, 0);
    EXPECT_EQ(Stg31TubeSegment(tube), path->count - 2);
    // Down the tube: 0.2 faster each frame, the rider held on the path.
    Frame();
    Frame();
    EXPECT_NEAR(Stg31TubeSpeed(tube), 0.4f, 1e-4f); // 0 on the frame it took the rider
    const KZS_VECTOR& p = PlayerData1Tbl[0]->pos;
    EXPECT_LT(p.y, top.y);
    EXPECT_GT(p.y, bottom.y);
    ASSERT_GE(Until(120, [&] { return tube->data1->action == LU_TUBE_IDLE; }), 0);
    EXPECT_EQ(tube->data1->timer, LU_TUBE_COOLDOWN);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, bottom.z, 40.0f);

    // Back at the mouth during the cool-down: it is held at 50 and nobody rides.
    PlayerSetPosition(0, top.x, top.y, top.z);
    for (int i = 0; i < 5; i++) {
        Frame();
        PlayerSetPosition(0, top.x, top.y, top.z);
    }
    EXPECT_EQ(tube->data1->action, LU_TUBE_IDLE);
    EXPECT_EQ(tube->data1->timer, LU_TUBE_WAIT - 1);
    PlayerSetPosition(0, bottom.x, bottom.y + 20.0f, bottom.z);
    ASSERT_GE(Until(60, [&] { return tube->data1->timer == 0; }), 0);
    PlayerSetPosition(0, top.x, top.y, top.z);
    ASSERT_GE(Until(3, [&] { return tube->data1->action == LU_TUBE_CARRYING; }), 0);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// Without usable tube paths the manager finds no tube to build every frame it runs; each tube is
// said once, however many frames the stage plays.
TEST_F(Stage31Scenario, TubesWithoutPathsAreSaidOnceEach) {
    PathData empty[LU_TUBE_COUNT] = {};
    PathData* kept[LU_TUBE_COUNT];
    for (s32 i = 0; i < LU_TUBE_COUNT; i++) {
        kept[i] = Stg31TubePaths[i];
        Stg31TubePaths[i] = &empty[i];
    }
    plat::DebugCaptureStart();
    const bool played = StartAndPlay(31, 0, 0);
    for (int f = 0; f < 5; f++) Frame();
    const std::string log = plat::DebugCaptureTake();
    const bool built = Stg31TubeManager && Stg31TubeManager->child;
    StageEndCode = 1;
    Until(60, [] { return GameModeState == GM_TO_TITLE; });
    for (s32 i = 0; i < LU_TUBE_COUNT; i++) Stg31TubePaths[i] = kept[i];
    ASSERT_TRUE(played);
    EXPECT_FALSE(built);
    for (s32 i = 0; i < LU_TUBE_COUNT; i++)
        EXPECT_EQ(Occurrences(log, "stg31: tube " + std::to_string(i) + " has no usable path"), 1u) << log;
}

// On a tube long enough the speed reaches 25 after 125 frames and stays there; a path of one
// point builds no controller.
TEST(Stage31Tube, WithoutTheStagesPathDataNoTubeIsBuilt) {
    // Outside the stage the tube records hold the program's own empty paths: no points of ours.
    for (s32 i = 0; i < LU_TUBE_COUNT; i++) {
        ASSERT_NE(Stg31TubePaths[i], nullptr);
        EXPECT_EQ(Stg31TubePaths[i]->points, nullptr) << i;
    }
    Task* manager = TaskNewLinked(2, NullRoutine, "test manager");
    ASSERT_NE(manager, nullptr);
    Stg31TubeBuild(manager);
    EXPECT_EQ(Children(manager), 0);
    TaskRelease(manager);
}

TEST(Stage31Tube, TopSpeedAndPathCheck) {
    PathPoint0 pts[2] = {{{0.0f, 0.0f, 0.0f}}, {{0.0f, 0.0f, 100000.0f}}};
    PathData path = {0, 2, 100000.0f, pts, nullptr};
    Task* manager = TaskNewLinked(2, NullRoutine, "test manager");
    ASSERT_NE(manager, nullptr);
    PathData* kept[LU_TUBE_COUNT];
    for (s32 i = 0; i < LU_TUBE_COUNT; i++) kept[i] = Stg31TubePaths[i];
    PathData single = {0, 1, 0.0f, pts, nullptr};
    Stg31TubePaths[0] = &path;
    Stg31TubePaths[1] = &single;
    Stg31TubePaths[2] = nullptr;
    Stg31TubeBuild(manager);
    for (s32 i = 0; i < LU_TUBE_COUNT; i++) Stg31TubePaths[i] = kept[i];
    ASSERT_EQ(Children(manager), 1);
    Task* tube = manager->child;
    Stg31TubeInit(tube);
    tube->data1->action = LU_TUBE_CARRYING;
    SlotSet(tube->work16, 1.0f); // at the far end of segment 0, sliding back toward point 0
    for (int f = 0; f < 124; f++) Stg31TubeController(tube);
    EXPECT_LT(Stg31TubeSpeed(tube), 25.0f);
    Stg31TubeController(tube);
    EXPECT_NEAR(Stg31TubeSpeed(tube), 25.0f, 1e-3f);
    for (int f = 0; f < 10; f++) Stg31TubeController(tube);
    EXPECT_FLOAT_EQ(Stg31TubeSpeed(tube), 25.0f);
    TaskRelease(manager);
}

} // namespace

namespace {
// The object archive (names in its header) binds the stage objects' own lists by name, letter
// case aside: the platform's, the crumbling platform's pieces', the rock's and the spike block's;
// a name the archive lacks stays unbound. The stage's free unbinds them.
class Stage31Textures : public Stage31Scenario {
  protected:
    FakeTextureSlots slots; // the archive's textures get slots and surfaces of their own
};

TEST_F(Stage31Textures, TheObjectArchiveBindsTheObjectsOwnListsByName) {
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed({"ROCK", "lumora128_4", "Lumora64_5", "mora_obj2"}, 900));
    res.Put("objtex_stg31.PRS", std::string(archive.begin(), archive.end()));
    ASSERT_TRUE(StartAndPlay(31, 0, 0));
    const struct {
        KZS_TEXTURE_LIST* list;
        u32 entry;
        s32 id; // -1: unbound
    } cases[] = {{Stg31AshibaTextureLists[0], 1, 901},      {Stg31AshibaTextureLists[0], 0, -1},
                 {Stg31FallAshibaTextureLists[1], 4, 902}, {Stg31SceneryTextureLists[1], 0, 900},
                 {Stg31TogeTextureLists[0], 1, 903},       {Stg31TogeTextureLists[0], 0, -1}};
    for (const auto& c : cases) {
        ASSERT_NE(c.list, nullptr);
        ASSERT_LT(c.entry, c.list->count);
        const KZS_TEXTURE_SLOT* slot = c.list->entries[c.entry].slot;
        if (c.id < 0) {
            EXPECT_EQ(slot, nullptr) << c.list->entries[c.entry].name;
        } else {
            ASSERT_NE(slot, nullptr) << c.list->entries[c.entry].name;
            ASSERT_NE(slot->surface, nullptr);
            EXPECT_EQ(slot->surface->id, c.id) << c.list->entries[c.entry].name;
        }
    }
    StageLeave();
    for (const auto& c : cases) EXPECT_EQ(c.list->entries[c.entry].slot, nullptr) << c.list->entries[c.entry].name;
}
} // namespace

namespace {
// The background draws its sky trees only with their own texture lists: with the lists it draws,
// without them it draws nothing (the tests' data have no animated or scrolling land), where it
// drew the trees untextured.
TEST(Stage31Background, TheSkyWithoutItsListsIsNotDrawn) {
    GpuFixture fx;
    const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    CameraView view{};
    CameraView* const kept = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    std::vector<const char*> without;
    const std::vector<const char*> lists = {
        "texlist_stg31_sky0",  "texlist_stg31_sky1",  "texlist_stg31_sky2",  "texlist_stg31_sky3",
        "texlist_stg31_sky4",  "texlist_stg31_tree0", "texlist_stg31_tree1", "texlist_stg31_tree2",
        "texlist_stg31_tree3", "texlist_stg31_tree4", "texlist_stg31_tree5", "texlist_stg31_tree6",
        "texlist_stg31_tree7"};
    for (const bool withLists : {true, false}) {
        SCOPED_TRACE(withLists ? "with the lists" : "without the lists");
        if (!withLists) without.insert(without.end(), lists.begin(), lists.end());
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleWithout(without));
        ASSERT_EQ(LoadDataLibrary(), 1);
        ASSERT_NE(GetDataExport("meshobject_stg31_sky0"), nullptr);
        kzInitMatrixStack();
        const size_t before = fx.gpu.draws.size();
        Stg31BgDisplay(nullptr);
        EXPECT_EQ(fx.gpu.draws.size() > before, withLists);
        DataLibraryUnload();
    }
    CameraViewPtr[0] = kept;
}
} // namespace
