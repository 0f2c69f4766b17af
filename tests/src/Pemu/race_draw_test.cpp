// The race's models on the recording device: the course objects, the pits and the quiz, the
// falling object and the prize presenter fetch their models, motions and texture lists from the
// data module by name and draw them in the states that show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/Pemu/stg_race/race_hud.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/garden_lists.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/made_block.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {
// One race display: how its task is made, what state it is put in, whether that state draws, and
// the names it looks up there.
struct RaceDrawCase {
    const char* what;
    std::function<Task*()> make;
    std::function<void(Task*)> arrange;
    bool draws;
    std::vector<const char*> names;
};

// A course object as the SET list makes it: its task with the list entry's records, then its
// creation routine.
Task* Placed(u8 flags, TaskRoutine create, f32 parameter) {
    Task* t = TaskSpawn(flags, 2, create, "race object");
    if (!t || !t->data1) return t;
    t->data1->pos = {0.0f, -5.0f, -60.0f};
    t->data1->scale.x = parameter;
    create(t);
    return t;
}

// The last live task of that name on task level 2.
Task* Last(const char* name) {
    std::vector<Task*> all = TaskRingLive(TaskLevelHeads[2], name);
    return all.empty() ? nullptr : all.back();
}

// Puts the task into a stage at a frame count, in front of the viewer.
void Stage(Task* t, u8 action, s16 timer) {
    t->data1->action = action;
    t->data1->timer = timer;
    t->data1->pos = {0.0f, -5.0f, -60.0f};
}

// A race creature of a form in front of the viewer.
Task* Creature(u8 form) {
    static PemuSlot slot;
    slot = {};
    slot.form = form;
    const f32 p[3] = {0.0f, -5.0f, -60.0f};
    Task* t = CreatePemu(&slot, 0, nullptr, p, 0);
    if (t) t->disp = RaceCreatureDraw;
    return t;
}

const std::vector<RaceDrawCase>& Cases() {
    constexpr u8 D1 = TASK_DATA1, W = TASK_DATA1 | TASK_WORK56;
    static const std::vector<RaceDrawCase> cases = {
        {"decoration", [] { return Placed(D1, RaceDecoration, 15.0f); }, nullptr, true, {"object_race_deco_neut01"}},
        {"glinting decoration",
         [] { return Placed(D1, RaceDecoration, 28.0f); },
         nullptr,
         true,
         {"object_race_deco_neut00", "texlist_race_glint"}},
        {"log", [] { return Placed(D1, RaceLog, 0.0f); }, nullptr, true, {"object_race_log"}},
        {"surprise box", [] { return Placed(W, RaceSurpriseBox, 0.0f); }, nullptr, true, {"object_race_box_body"}},
        {"tree", [] { return Placed(W, RaceTree, 0.0f); }, nullptr, true, {"object_race_tree_trunk"}},
        {"crab", [] { return Placed(D1, RaceCrab, 0.0f); }, nullptr, true, {"object_race_kani"}},
        {"robot", [] { return Placed(W, RaceRobot, 5.0f); }, nullptr, true, {}}, // its tree is looked up when made
        {"fruit",
         [] {
             const KZS_VECTOR at = {0.0f, -5.0f, -60.0f};
             return RaceFruitCreate(&at, nullptr);
         },
         nullptr,
         true,
         {"object_race_fruit"}},
        {"shut pit",
         [] {
             RacePitsCreate();
             return Last("ALO_RacePitfallExecutor");
         },
         [](Task* t) { t->data1->pos = {0.0f, -5.0f, -60.0f}; },
         true,
         {"texlist_al_stg_race_tex", "object_race_pit_cover7"}},
        {"open pit",
         [] {
             RacePitsCreate();
             return Last("ALO_RacePitfallExecutor");
         },
         [](Task* t) { Stage(t, 2, 0); },
         false,
         {}},
        {"question boards shown",
         [] {
             RaceQuizCreate();
             return Last("ALO_RaceKarimonoQuestionPanelExecutor");
         },
         [](Task* t) { Stage(t, 2, 301); },
         true,
         {"object_race_quiz_board0", "object_race_quiz_board1"}},
        {"question boards blinked off",
         [] {
             RaceQuizCreate();
             return Last("ALO_RaceKarimonoQuestionPanelExecutor");
         },
         [](Task* t) { Stage(t, 2, 345); },
         false,
         {}},
        {"answer panel judging",
         [] {
             RaceQuizCreate();
             return Last("ALO_RaceKarimonoAnswerPanelExecutor");
         },
         [](Task* t) { Stage(t, 2, 10); },
         true,
         {"object_race_quiz_sign3"}},
        {"answer panel waiting",
         [] {
             RaceQuizCreate();
             return Last("ALO_RaceKarimonoAnswerPanelExecutor");
         },
         [](Task* t) { Stage(t, 1, 10); },
         false,
         {}},
        {"toy",
         [] {
             const KZS_VECTOR at = {0.0f, -5.0f, -60.0f};
             return RaceKariToyCreate(2, &at, 0, nullptr);
         },
         [](Task* t) { t->data1->byte3 = 0; },
         true,
         {"object_race_kari_toy0", "texlist_race_kari_toy0"}},
        {"falling object",
         [] {
             const KZS_VECTOR at = {0.0f, -5.0f, -60.0f};
             return FallObjectCreate(&at);
         },
         nullptr,
         true,
         {"object_race_vqk_original_original"}},
        {"prize shown",
         [] { return RacePrizePresenterCreate(3, 1); },
         [](Task* t) {
             Stage(t, 2, 0);
             t->data1->scale.y = 1.0f;
         },
         true,
         {"object_race_prize_garden03"}},
        {"prize waiting", [] { return RacePrizePresenterCreate(3, 0); }, nullptr, false, {}},
        {"runner-form creature", [] { return Creature(2); }, nullptr, true, {"object_al_vqkrunner_vqkrunner"}},
        {"ziv-form creature", [] { return Creature(1); }, nullptr, true, {"object_al_eggpemu_eggpemu"}},
    };
    return cases;
}

class RaceDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        GameModeInit();
        ColliSystemReset();
        ALW_Init();
        RaceCourseMap = 8;
        lists.emplace(GardenCommonListNames());
        RaceListsLoad();
    }
    void TearDown() override {
        RaceListsRelease();
        lists.reset();
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        RaceCourseMap = 0;
        RaceFetchClear();
        DataLibraryUnload();
        GameShutdown();
        gpu.reset();
    }
    // Runs every display slot of the task at the identity view.
    void Display(Task* t) {
        kzInitMatrixStack();
        for (TaskRoutine r : {t->disp, t->disp2, t->disp3})
            if (r) r(t);
    }
    // Makes and arranges the case's task and checks its display is installed.
    Task* Make(const RaceDrawCase& c) {
        Task* t = c.make();
        EXPECT_NE(t, nullptr) << c.what;
        if (!t) return nullptr;
        EXPECT_NE(t->disp, nullptr) << c.what;
        if (c.arrange) c.arrange(t);
        return t;
    }

    std::unique_ptr<GpuFixture> gpu;
    ResourceFolder res;
    std::optional<GardenListsLoaded> lists; // the garden's lists, as its start loads them
    // The race's four archive lists (objects, water, signs, common objects), as its set-up loads
    // them; released, they hold no texture, as where their archives did not load.
    void RaceListsLoad() {
        std::vector<KZS_TEXTURE_LIST*> held;
        for (s32 i = 0; i < 4; i++) {
            raceEntries[i].assign(16, KZS_TEXTURE_NAME{});
            *RaceTexList(i) = {raceEntries[i].data(), 16};
            held.push_back(RaceTexList(i));
        }
        raceLists.emplace(held, 8000);
    }
    void RaceListsRelease() {
        raceLists.reset();
        for (s32 i = 0; i < 4; i++)
            *RaceTexList(i) = {nullptr, 0};
    }
    std::vector<KZS_TEXTURE_NAME> raceEntries[4];
    std::optional<EnemyListsLoaded> raceLists;
};

// Without the data module every display runs, draws nothing and names what it misses once.
TEST_F(RaceDraw, WithoutTheDataModuleNothingIsDrawnAndEachNameIsLoggedOnce) {
    for (const RaceDrawCase& c : Cases()) {
        Task* t = Make(c);
        if (!t) continue;
        plat::DebugCaptureStart();
        const size_t before = gpu->gpu.draws.size();
        for (int i = 0; i < 3; i++)
            Display(t);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c.what;
        for (const char* name : c.names)
            EXPECT_EQ(Occurrences(log, std::string("\"") + name + "\""), 1u) << c.what << " " << name;
        TaskReleaseAll();
    }
}

class RaceDrawShapes : public RaceDraw {
  protected:
    void SetUp() override {
        RaceDraw::SetUp();
        StageFixtureWrite(res, stage);
        ASSERT_EQ(LoadDataLibrary(), 1);
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        dataLists.emplace(); // the module's lists bind as under a stage's texture table
    }
    void TearDown() override {
        dataLists.reset();
        StageFixtureReset();
        RaceDraw::TearDown();
        VertexBatchBufferFree();
    }
    StageFixture stage;
    std::optional<DataListsBound> dataLists;
};

// With the data module's shapes the states that show a model draw, the others draw nothing.
TEST_F(RaceDrawShapes, EachDisplayDrawsInTheStatesThatShowIt) {
    for (const RaceDrawCase& c : Cases()) {
        Task* t = Make(c);
        if (!t) continue;
        const size_t before = gpu->gpu.draws.size();
        Display(t);
        if (c.draws) {
            EXPECT_GT(gpu->gpu.draws.size(), before) << c.what;
        } else {
            EXPECT_EQ(gpu->gpu.draws.size(), before) << c.what;
        }
        TaskReleaseAll();
    }
}

// Without the race's texture list of the data module a shut pit draws nothing, whatever list an
// earlier display left current (it drew its cover with that list).
TEST_F(RaceDrawShapes, AShutPitWithoutTheRaceTextureListDrawsNothing) {
    DataLibraryUnload();
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleWithout({"texlist_al_stg_race_tex"}));
    ASSERT_EQ(LoadDataLibrary(), 1);
    RacePitsCreate();
    Task* t = Last("ALO_RacePitfallExecutor");
    ASSERT_NE(t, nullptr);
    t->data1->pos = {0.0f, -5.0f, -60.0f};
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    const size_t before = gpu->gpu.draws.size();
    Display(t);
    EXPECT_EQ(gpu->gpu.draws.size(), before);
    EXPECT_EQ(kzCurrentTexState->texList, &other);
}

// The robot, the falling object and the creature's egg and runner forms draw only with the
// creature body list of the garden: without it, or with its archive not loaded, they draw nothing
// and the list current before is kept.
TEST_F(RaceDrawShapes, TheBodyListsDisplaysDrawNothingWithoutIt) {
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const RaceDrawCase& c : Cases()) {
        const std::string what = c.what;
        if (what != "robot" && what != "falling object" && what != "runner-form creature" &&
            what != "ziv-form creature")
            continue;
        for (const char* body : {"-AL_BODY", "AL_TOY"}) { // the body list without textures, none
            lists.reset();
            lists.emplace(std::vector<std::string>{body});
            Task* t = Make(c);
            if (!t) continue;
            kzSetTextureList(&other);
            const size_t before = gpu->gpu.draws.size();
            Display(t);
            EXPECT_EQ(gpu->gpu.draws.size(), before) << c.what << " " << body;
            EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what << " " << body;
            TaskReleaseAll();
        }
    }
}

// The course objects draw only with the race's archive lists: where the archives did not load (the
// lists hold no texture) the decoration, the log, the box, the tree, the crab, the fruit, the
// question boards and the prize draw nothing, whatever list an earlier display left current.
TEST_F(RaceDrawShapes, CourseObjectsWithoutTheRacesArchivesDrawNothing) {
    RaceListsRelease();
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const std::vector<std::string> shown = {"decoration", "log",   "surprise box",          "tree",
                                            "crab",       "fruit", "question boards shown", "prize shown"};
    int seen = 0;
    for (const RaceDrawCase& c : Cases()) {
        if (std::find(shown.begin(), shown.end(), c.what) == shown.end()) continue;
        seen++;
        Task* t = Make(c);
        if (!t) continue;
        kzSetTextureList(&other);
        const size_t before = gpu->gpu.draws.size();
        Display(t);
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
        TaskReleaseAll();
    }
    EXPECT_EQ(seen, static_cast<int>(shown.size()));
}

// A decoration's glint points are a chain of nodes under its model: a chain that loops (damaged
// data) draws no more glints than a data module's chain may hold, and the display returns.
TEST_F(RaceDrawShapes, ALoopingGlintChainEnds) {
    Task* t = Placed(TASK_DATA1, RaceDecoration, 28.0f);
    ASSERT_NE(t, nullptr);
    auto* model = static_cast<KZS_OBJECT*>(GetDataExport("object_race_deco_neut00"));
    ASSERT_NE(model, nullptr);
    KZS_OBJECT* kept = model->child;
    KZS_OBJECT points[2]{};
    points[0].sibling = &points[1];
    points[1].sibling = &points[0];
    const MadeBlock lent(points, sizeof points); // lent to a model of the data module
    model->child = &points[0];
    kzInitMatrixStack();
    t->disp2(t);
    model->child = kept;
    TaskReleaseAll();
}

// The robot draws a copy of the robot's tree as the falling object draws the tree itself, and
// freeing the robot leaves the data module's tree whole.
TEST_F(RaceDrawShapes, TheRobotDrawsACopyOfTheTreeAndFreesOnlyTheCopy) {
    const KZS_VECTOR at = {0.0f, -5.0f, -60.0f};
    Task* fall = FallObjectCreate(&at);
    ASSERT_NE(fall, nullptr);
    auto vertexBytes = [this](Task* t) {
        const size_t first = gpu->gpu.draws.size();
        Display(t);
        size_t n = 0;
        for (size_t i = first; i < gpu->gpu.draws.size(); i++)
            n += gpu->gpu.draws[i].vertices.size();
        return n;
    };
    const size_t plain = vertexBytes(fall);
    ASSERT_GT(plain, 0u);
    Task* robot = Placed(TASK_DATA1 | TASK_WORK56, RaceRobot, 5.0f);
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(RaceStarterRobot, robot);
    EXPECT_EQ(vertexBytes(robot), plain);
    TaskRelease(robot);
    EXPECT_EQ(RaceStarterRobot, nullptr);
    EXPECT_EQ(vertexBytes(fall), plain);
}

// A robot tree whose children run on in a long sibling chain (70 nodes without a model) is copied
// whole and drawn: the copy's depth counts levels, not siblings. The starter's pistol then hangs
// on the tree's seventh node and is drawn with the body.
TEST_F(RaceDrawShapes, ARobotTreeWithALongSiblingChainIsCopied) {
    auto vertexBytes = [this](Task* t) {
        const size_t first = gpu->gpu.draws.size();
        Display(t);
        size_t n = 0;
        for (size_t i = first; i < gpu->gpu.draws.size(); i++)
            n += gpu->gpu.draws[i].vertices.size();
        return n;
    };
    Task* robot = Placed(TASK_DATA1 | TASK_WORK56, RaceRobot, 5.0f);
    ASSERT_NE(robot, nullptr);
    const size_t plain = vertexBytes(robot);
    ASSERT_GT(plain, 0u);
    TaskRelease(robot);
    auto* tree = static_cast<KZS_OBJECT*>(GetDataExport("object_race_vqk_original_original"));
    ASSERT_NE(tree, nullptr);
    KZS_OBJECT** end = &tree->child;
    while (*end)
        end = &(*end)->sibling;
    std::vector<KZS_OBJECT> chain(70);
    for (size_t i = 0; i + 1 < chain.size(); i++)
        chain[i].sibling = &chain[i + 1];
    const MadeBlock lent(chain.data(), static_cast<u32>(chain.size() * sizeof(KZS_OBJECT))); // lent to the module's tree
    *end = chain.data();
    robot = Placed(TASK_DATA1 | TASK_WORK56, RaceRobot, 5.0f);
    ASSERT_NE(robot, nullptr);
    EXPECT_GT(vertexBytes(robot), plain);
    TaskRelease(robot);
    *end = nullptr;
}

// The flag robot (kind 0) holds a flag under node 6 and one under node 8 of its own tree: both
// nodes are counted before a flag hangs in it, so the flag under node 6 (a leaf here) does not
// move the second one onto another node.
TEST_F(RaceDrawShapes, TheFlagRobotHangsItsFlagsOnNodesSixAndEightOfItsOwnTree) {
    auto* tree = static_cast<KZS_OBJECT*>(GetDataExport("object_race_vqk_original_original"));
    ASSERT_NE(tree, nullptr);
    KZS_OBJECT** end = &tree->child;
    while (*end)
        end = &(*end)->sibling;
    std::vector<KZS_OBJECT> chain(10);
    for (size_t i = 0; i < chain.size(); i++) {
        chain[i].pos[0] = 1000.0f + (f32)i;
        if (i + 1 < chain.size()) chain[i].sibling = &chain[i + 1];
    }
    const MadeBlock lent(chain.data(), static_cast<u32>(chain.size() * sizeof(KZS_OBJECT)));
    *end = chain.data();
    // The tree's nodes in drawing order (the node, its children, then its siblings).
    std::vector<const KZS_OBJECT*> order;
    std::function<void(const KZS_OBJECT*)> walk = [&](const KZS_OBJECT* n) {
        for (; n; n = n->sibling) {
            order.push_back(n);
            walk(n->child);
        }
    };
    walk(tree);
    ASSERT_GT(order.size(), 8u);
    ASSERT_EQ(order[6]->child, nullptr); // a leaf: what hangs under it comes before node 7
    Task* robot = Placed(TASK_DATA1 | TASK_WORK56, RaceRobot, 0.0f);
    ASSERT_NE(robot, nullptr);
    const KZS_OBJECT* first = RaceRobotPropNode(robot, 0);
    const KZS_OBJECT* second = RaceRobotPropNode(robot, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->pos[0], order[6]->pos[0]);
    EXPECT_EQ(second->pos[0], order[8]->pos[0]);
    TaskRelease(robot);
    *end = nullptr;
}

// A prop tree whose root runs on in siblings (the flag's and the pistol's here) hangs with them
// under its node; taking the prop off again cuts them off with it, so that freeing the robot's
// copy frees only its own nodes: neither the data module's nodes nor the flag copy's nodes a
// second time.
TEST_F(RaceDrawShapes, ARobotFreesOnlyItsOwnNodesWhenItsPropsRunOnInSiblings) {
    // The robot's tree run on to hold nodes 6 and 8.
    auto* tree = static_cast<KZS_OBJECT*>(GetDataExport("object_race_vqk_original_original"));
    ASSERT_NE(tree, nullptr);
    KZS_OBJECT** end = &tree->child;
    while (*end)
        end = &(*end)->sibling;
    std::vector<KZS_OBJECT> nodes(10);
    for (size_t i = 0; i + 1 < nodes.size(); i++)
        nodes[i].sibling = &nodes[i + 1];
    const MadeBlock body(nodes.data(), static_cast<u32>(nodes.size() * sizeof(KZS_OBJECT)));
    *end = nodes.data();
    for (const char* name : {"object_race_obj_hata_hata", "object_race_obj_pistol_pistol"}) {
        auto* prop = static_cast<KZS_OBJECT*>(GetDataExport(name));
        ASSERT_NE(prop, nullptr) << name;
        ASSERT_EQ(prop->sibling, nullptr) << name;
        std::vector<KZS_OBJECT> chain(3);
        for (size_t i = 0; i + 1 < chain.size(); i++)
            chain[i].sibling = &chain[i + 1];
        const MadeBlock lent(chain.data(), static_cast<u32>(chain.size() * sizeof(KZS_OBJECT)));
        prop->sibling = chain.data();
        const int live = MemLiveBlockCount();
        plat::DebugCaptureStart();
        for (f32 kind : {0.0f, 5.0f}) {
            Task* robot = Placed(TASK_DATA1 | TASK_WORK56, RaceRobot, kind);
            ASSERT_NE(robot, nullptr);
            ASSERT_NE(RaceRobotPropNode(robot, 0), nullptr) << name << " " << kind;
            TaskRelease(robot);
        }
        const std::string log = plat::DebugCaptureTake();
        prop->sibling = nullptr;
        EXPECT_EQ(Occurrences(log, "not allocated"), 0u) << name << "\n" << log;
        EXPECT_EQ(MemLiveBlockCount(), live) << name;
        for (const KZS_OBJECT& n : chain)
            EXPECT_EQ(n.child, nullptr) << name;
    }
    *end = nullptr;
}
} // namespace

namespace {
// The stamina gauge of the multi-player race sits beside its slot's rank at 0.7 of its size; the
// one-player race keeps it at its fixed place. A creature with 10000 stamina and as much target
// shows an orange bar 80 pixels long (56 at 0.7).
TEST_F(RaceDraw, TheMultiPlayerStaminaGaugesSitBesideTheirSlots) {
    Task master{};
    RaceMasterTask = &master;
    RaceMasterStateSet(3);
    const struct {
        u8 type;
        s32 slot;
        float x0, y0, x1, y1;
    } rows[] = {
        {0, 0, 397.0f, 118.0f, 477.0f, 129.0f},
        {5, 2, 64.7f, 376.7f, 120.7f, 384.4f},  // slot 2 at (40, 370)
        {5, 4, 459.7f, 96.7f, 515.7f, 104.4f},  // slot 4 at (435, 90)
        {5, 5, 459.7f, 133.7f, 515.7f, 141.4f}, // slot 5 at (435, 127)
    };
    for (const auto& r : rows) {
        RaceType = r.type;
        Task* c = Creature(2);
        ASSERT_NE(c, nullptr);
        RaceEntrants[r.slot] = {1, 0, 1, 0, c};
        RaceCreatureWorkOf(c)->stamina = RaceCreatureWorkOf(c)->staminaTarget = 10000;
        Task* hud = RaceStaminaHudCreate(r.slot);
        ASSERT_NE(hud, nullptr);
        const size_t before = gpu->gpu.draws.size();
        Display(hud);
        const std::vector<plat::GpuDrawRecord> draws(gpu->gpu.draws.begin() + before, gpu->gpu.draws.end());
        int orange = 0;
        for (const ScreenQuad& q : ScreenColourQuads(draws)) {
            if (q.colour != 0xFFFF9F00u) continue;
            orange++;
            EXPECT_NEAR(q.x0, r.x0, 0.05f) << r.slot;
            EXPECT_NEAR(q.y0, r.y0, 0.05f) << r.slot;
            EXPECT_NEAR(q.x1, r.x1, 0.05f) << r.slot;
            EXPECT_NEAR(q.y1, r.y1, 0.05f) << r.slot;
        }
        EXPECT_EQ(orange, 1) << r.slot;
        RaceEntrants[r.slot] = {};
        TaskReleaseAll();
    }
    RaceType = 0;
    RaceMasterTask = nullptr;
}
} // namespace
