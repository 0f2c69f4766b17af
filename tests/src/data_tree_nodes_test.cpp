// Trees of nodes of the data module walked by hand: a tree is counted only while every node lies
// within its image, it is no deeper than its cap and it does not run on (a loop in damaged data);
// the bosses that walk a model or a piece list by hand take no damaged tree, so a loop no longer
// holds the game in an endless walk when the first final boss is made, a golem platform breaks,
// a golem head step is made or the ghost boss looks for its tail. An enemy's model tree is
// checked once, when looked up; a tail's and a node list's models and lists only where their
// nodes may lead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dll_module.h"
#include "platform/system.h"
#include "src/BossBigBogy/bigbogy.h"
#include "src/BossCommon/boss_nodes.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolem/golem_stair.h"
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/BossLast1/last1.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/datalib.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/task.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "src/stage_frame.h"
#include "tests/support/stage_fixture.h"

namespace {

// A data module segment of our own: a pool of nodes and one model.
struct Segment {
    KZS_OBJECT nodes[8];
    KZS_CHUNK_MODEL model;
    u32 vertices[1]; // a vertex list of its end word alone
    u16 polygons[4]; // a texture chunk, then the end
    const KZS_OBJECT* pieces[9]; // the golem's piece table
};
Segment* served = nullptr;
// The export each name is served as (null: not in the module).
const KZS_OBJECT* g_bossModel = nullptr;
const KZS_OBJECT* g_brokenList = nullptr;
const KZS_OBJECT* g_stepModel = nullptr;
const KZS_OBJECT* g_treeExport = nullptr; // served under every name of kTreeNames
const char* const kTreeNames[] = {"object_tree_test", "meshobject_tree_test", "mesh_tree_test"};
const KZS_OBJECT* g_enemyModel = nullptr;
// The trees the golems' and the first final boss's loaders take by name at their creation, all
// served as g_bossTree (a head step's model as g_stepModel).
const char* const kBossTreeNames[] = {"object_magic_ring03_magic_ring03_boss_golem",
                                      "object_stand0_effectring1_effectring1",
                                      "object_kihon2_stairs0__stairs0_",
                                      "object_bosslast1_water"};
const KZS_OBJECT* g_bossTree = nullptr;

void* Symbol(const char* name) {
    if (std::strcmp(name, "object_bosslast1") == 0) return const_cast<KZS_OBJECT*>(g_bossModel);
    if (std::strcmp(name, "object_golem_ashiba_broken") == 0) return const_cast<KZS_OBJECT*>(g_brokenList);
    if (std::strcmp(name, "object_kihon2_stairs0_stairs0") == 0) return const_cast<KZS_OBJECT*>(g_stepModel);
    for (const char* tree : kTreeNames)
        if (std::strcmp(name, tree) == 0) return const_cast<KZS_OBJECT*>(g_treeExport);
    if (std::strcmp(name, "object_enemy_test") == 0) return const_cast<KZS_OBJECT*>(g_enemyModel);
    if (std::strcmp(name, "sGolemColiTbl_golem") == 0) return served->pieces;
    for (const char* tree : kBossTreeNames)
        if (std::strcmp(name, tree) == 0) return const_cast<KZS_OBJECT*>(g_bossTree);
    return nullptr;
}
int Spans(const void** bases, unsigned* sizes, int capacity) {
    if (capacity < 1) return 0;
    bases[0] = served;
    sizes[0] = sizeof(Segment);
    return 1;
}
const DllExportSource kServed = {Symbol, Spans};

class DataTreeNodesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&segment, 0, sizeof segment);
        KZS_OBJECT* n = segment.nodes;
        // A tree of three: 0 with its child 1, whose sibling is 2 (which has the model).
        n[0].child = &n[1];
        n[1].sibling = &n[2];
        n[2].model = &segment.model;
        n[3].sibling = &n[3];      // a sibling ring
        n[4].child = &n[4];        // a child ring
        n[5].sibling = &outside;   // a node of the segment naming one in no image
        n[6].child = &n[7];        // a child chain with no model that runs back to its start
        n[7].child = &n[6];
        served = &segment;
        StageFixtureWrite(res, stage);
        DllExportOverride = &kServed;
        ASSERT_EQ(LoadDataLibrary(), 1); // takes our segment as the module's
    }
    void TearDown() override {
        TaskReleaseAll();
        LastBoss1Model = nullptr;
        DataLibraryUnload();
        DllExportOverride = nullptr;
        served = nullptr;
        g_bossModel = g_brokenList = g_stepModel = g_treeExport = g_enemyModel = g_bossTree = nullptr;
        GolemModels = {};
        GolemShockModels = {};
        LastBoss1ExportsClear();
    }

    ResourceFolder res;
    StageFixture stage;
    Segment segment;
    KZS_OBJECT outside{};
};

TEST_F(DataTreeNodesTest, ATreeIsCountedWhileItsNodesLieWithinAndItNeitherRunsOnNorDeep) {
    // The program's own chains: 64 levels are read, a 65th is too deep; a ring runs on.
    std::vector<KZS_OBJECT> chain(65);
    for (size_t i = 0; i + 1 < chain.size(); i++)
        chain[i].child = &chain[i + 1];
    KZS_OBJECT ring[2] = {};
    ring[0].sibling = &ring[1];
    ring[1].sibling = &ring[0];
    plat::DebugCaptureStart();
    const struct {
        const KZS_OBJECT* root;
        s32 nodes;
    } cases[] = {
        {&segment.nodes[0], 3},
        {&segment.nodes[1], 2}, // a subtree: the node and its sibling
        {nullptr, 0},
        {&segment.nodes[3], -1},
        {&segment.nodes[4], -1},
        {&segment.nodes[5], -1},
        {&segment.nodes[6], -1},
        {&chain[1], 64},
        {&chain[0], -1},
        {ring, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataTreeNodes(c.root, "tree test"), c.nodes) << (c.root - segment.nodes);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_GE(Occurrences(log, "deeper than 64 levels"), 1u) << log;
    EXPECT_GE(Occurrences(log, "runs on past 4096"), 1u) << log;
    EXPECT_GE(Occurrences(log, "past its image"), 1u) << log;
}

TEST_F(DataTreeNodesTest, TheBossesTakeNoLoopingTreeOfTheModule) {
    // The first final boss's model: a sound one is taken, a ring is not.
    g_bossModel = &segment.nodes[0];
    LastBoss1ModelBind();
    EXPECT_EQ(LastBoss1Model, &segment.nodes[0]);
    g_bossModel = &segment.nodes[3];
    LastBoss1ModelBind();
    EXPECT_EQ(LastBoss1Model, nullptr);

    // The golem platform's broken pieces: a ring of nodes gives no pieces.
    Task* platform = TaskSpawn(TASK_DATA1, 2, NullRoutine, "platform");
    ASSERT_NE(platform, nullptr);
    g_brokenList = &segment.nodes[3];
    EXPECT_EQ(AshibaBrokenPartsCreate(platform), nullptr);
    g_brokenList = &segment.nodes[0];
    ASSERT_EQ(LoadDataLibrary(), 1); // the list's export is looked up anew
    Task* pieces = AshibaBrokenPartsCreate(platform);
    ASSERT_NE(pieces, nullptr);
    EXPECT_EQ(pieces->spare, 1u); // the one node with a model

    // A head step whose model's nodes run back to their start: the step is made without it.
    Task* golem = TaskSpawn(TASK_DATA1, 2, NullRoutine, "golem");
    g_stepModel = &segment.nodes[6];
    HeadCreate(golem);
    ASSERT_NE(GolemStairs[3], nullptr);
    EXPECT_EQ(StairWorkOf(GolemStairs[3])->model, nullptr);

    // The bosses' node search stops at a node that lies outside the module.
    EXPECT_EQ(BossModelNode(&segment.nodes[0], 2), &segment.nodes[2]);
    EXPECT_EQ(BossModelNode(&segment.nodes[5], 1), nullptr);

    // The ghost boss's tail search in a ring of nodes finds nothing.
    kzInitMatrixStack();
    KZS_MATRIX m;
    EXPECT_EQ(BogyTailFind(&segment.nodes[3], &segment.nodes[2], &m), 0);
    EXPECT_EQ(BogyTailFind(&segment.nodes[0], &segment.nodes[2], &m), 1);
}

TEST_F(DataTreeNodesTest, ATreeExportIsTakenWhenFirstLookedUpOnlyWhole) {
    // Its displays walk a tree's links and models by hand: the lookup takes a tree export only
    // when every node lies within the module, it neither loops nor runs too deep, and every model
    // has the room of its kind (node 2's model is put 32 bytes before the segment's end: the 24 of
    // a chunk model, not the 36 of a mesh model). An export that is not a tree is taken as it is.
    void* const keptModel = segment.nodes[2].model;
    segment.nodes[2].model = reinterpret_cast<u8*>(&segment) + sizeof segment - 32;
    const struct {
        const char* name;
        const KZS_OBJECT* root;
        bool taken;
    } cases[] = {
        {"object_tree_test", &segment.nodes[0], true},
        {"meshobject_tree_test", &segment.nodes[0], false},
        {"object_tree_test", &segment.nodes[3], false}, // a sibling ring
        {"object_tree_test", &segment.nodes[5], false}, // a sibling in no image
        {"object_tree_test", &segment.nodes[6], false}, // a child chain back to its start
        {"mesh_tree_test", &segment.nodes[3], true},
    };
    for (const auto& c : cases) {
        g_treeExport = c.root;
        DataExportCache cache = {};
        plat::DebugCaptureStart();
        const void* first = DataExportOnce(&cache, c.name, "tree export test");
        const void* again = DataExportOnce(&cache, c.name, "tree export test");
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(first, c.taken ? c.root : nullptr) << c.name << " " << (c.root - segment.nodes);
        EXPECT_EQ(again, first);
        EXPECT_EQ(Occurrences(log, "is not a whole tree"), c.taken ? 0u : 1u) << log;
    }
    // The plain lookup (the stage modules' named exports) takes a tree by the same rule, and says
    // a refused one once.
    g_treeExport = &segment.nodes[3]; // a sibling ring
    plat::DebugCaptureStart();
    EXPECT_EQ(GetDataExport("object_tree_test"), nullptr);
    EXPECT_EQ(StageExportNamed("object_tree_test"), nullptr);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "is not a whole tree"), 1u) << log;
    g_treeExport = &segment.nodes[0];
    EXPECT_EQ(GetDataExport("object_tree_test"), &segment.nodes[0]);
    segment.nodes[2].model = keptModel;
}

// An enemy's model tree is checked once, when it is first looked up under a module: a looping one
// is refused for the module's life (one line), a sound one is taken until the module changes.
TEST_F(DataTreeNodesTest, AnEnemysTreeIsCheckedOnceWhenLookedUp) {
    DataExportCache cache{};
    g_enemyModel = &segment.nodes[3];
    plat::DebugCaptureStart();
    EXPECT_EQ(EnemyModelTree(&cache, "object_enemy_test", "tree test"), nullptr);
    g_enemyModel = &segment.nodes[0]; // the same module: the refusal holds
    EXPECT_EQ(EnemyModelTree(&cache, "object_enemy_test", "tree test"), nullptr);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "runs on past 4096"), 1u) << log;
    ASSERT_EQ(LoadDataLibrary(), 1);
    EXPECT_EQ(EnemyModelTree(&cache, "object_enemy_test", "tree test"), &segment.nodes[0]);
    segment.nodes[1].sibling = &segment.nodes[1]; // checked when looked up, not at every use
    EXPECT_EQ(EnemyModelTree(&cache, "object_enemy_test", "tree test"), &segment.nodes[0]);
    segment.nodes[1].sibling = &segment.nodes[2];
}

// A node's model and the model's lists are taken only where the records that name them may lead:
// the ghost boss's tail copies its node's vertex list, and a placed node list sets its model's
// texture number, only for a model and lists within the module.
TEST_F(DataTreeNodesTest, ATailAndANodeListTakeOnlyTheModelsAndListsTheirNodesMayLead) {
    segment.vertices[0] = 0xFF;
    const u16 chunk[4] = {8, 5, 0x00FF, 0};
    std::memcpy(segment.polygons, chunk, sizeof chunk);
    u32 ownVertices[1] = {0xFF};
    u16 ownPolygons[4] = {8, 5, 0x00FF, 0};
    KZS_CHUNK_MODEL outsideModel = {segment.vertices, segment.polygons, {0, 0, 0}, 0};
    struct Case {
        const char* what;
        KZS_CHUNK_MODEL* model; // the tail node's model
        void* vertices;
        void* polygons;
        bool taken;
    } cases[] = {
        {"within", &segment.model, segment.vertices, segment.polygons, true},
        {"lists outside", &segment.model, ownVertices, ownPolygons, false},
        {"model outside", &outsideModel, segment.vertices, segment.polygons, false},
    };
    kzInitMatrixStack();
    Task* boss = TaskSpawn(TASK_DATA1, 2, NullRoutine, "boss");
    ASSERT_NE(boss, nullptr);
    for (const Case& c : cases) {
        segment.nodes[2].model = c.model;
        c.model->vertexChunks = c.vertices;
        c.model->polygonChunks = c.polygons;
        Task* tail = BogyTailCreate(boss, &segment.nodes[0], &segment.nodes[2]);
        EXPECT_EQ(tail != nullptr, c.taken) << c.what;
        if (tail) TaskRelease(tail);
        NodeDrawTexId(&segment.nodes[2], 9);
        const u16* texture = static_cast<const u16*>(c.polygons) + 1;
        EXPECT_EQ(*texture, c.taken ? 9 : 5) << c.what;
        segment.polygons[1] = ownPolygons[1] = 5;
        outsideModel.vertexChunks = segment.vertices;
    }
    segment.model.vertexChunks = segment.model.polygonChunks = nullptr;
}

// The rings of the golems and the first final boss's water and body are trees whose
// node models their draws read and patch by hand (a radius scaled for a draw, a texture number
// set): each loader takes such a tree only when its nodes' models lie where the nodes may lead,
// as the tree exports looked up by the displays are taken.
TEST_F(DataTreeNodesTest, TheBossesTakeNoTreeWhoseModelLiesOutsideTheModule) {
    KZS_CHUNK_MODEL outsideModel = {};
    kzInitMatrixStack();
    Task* golem = TaskSpawn(TASK_DATA1, 2, NullRoutine, "golem");
    ASSERT_NE(golem, nullptr);
    const struct {
        const char* what;
        void* model; // the model of node 2 of the served tree
        bool taken;
    } cases[] = {
        {"model within", &segment.model, true},
        {"model outside", &outsideModel, false},
    };
    for (const auto& c : cases) {
        segment.nodes[2].model = c.model;
        g_bossTree = g_bossModel = g_stepModel = &segment.nodes[0];
        segment.nodes[0].model = c.model; // the ring's chunk model sits at the root
        ASSERT_EQ(LoadDataLibrary(), 1); // every lookup is made anew
        GolemShockModelsLoad(false);
        EXPECT_EQ(GolemShockModels.ring != nullptr, c.taken) << c.what;
        GolemModelsLoad(GolemNames);
        EXPECT_EQ(GolemModels.ring != nullptr, c.taken) << c.what;
        HeadCreate(golem);
        ASSERT_NE(GolemStairs[3], nullptr);
        EXPECT_EQ(StairWorkOf(GolemStairs[3])->model != nullptr, c.taken) << c.what;
        EXPECT_EQ(StairWorkOf(GolemStairs[3])->frontModel != nullptr, c.taken) << c.what;
        LastBoss1ExportsBind();
        EXPECT_EQ(LastBoss1Exports.water != nullptr, c.taken) << c.what;
        LastBoss1ModelBind();
        EXPECT_EQ(LastBoss1Model != nullptr, c.taken) << c.what;
        for (Task* step = golem->child; step; step = golem->child)
            TaskRelease(step);
        LastBoss1Model = nullptr;
    }
    segment.nodes[0].model = nullptr;
    segment.nodes[2].model = &segment.model;
}

// The golem's piece table names the nodes its pieces copy their land from: a piece is made only
// from a node the table may lead to.
TEST_F(DataTreeNodesTest, AGolemPieceIsMadeOnlyFromANodeItsTableMayLeadTo) {
    segment.pieces[0] = &segment.nodes[0];
    segment.pieces[1] = &outside; // a node in no image
    GolemModelsLoad(GolemNames);
    GolemWork work{};
    GolemWorkPtr = &work;
    Task* golem = TaskSpawn(TASK_DATA1, 2, NullRoutine, "golem");
    ASSERT_NE(golem, nullptr);
    plat::DebugCaptureStart();
    EXPECT_NE(BodyPieceCreate(golem, 0), nullptr);
    EXPECT_EQ(BodyPieceCreate(golem, 1), nullptr);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_GE(Occurrences(log, "past its image"), 1u) << log;
    TaskRelease(golem);
    GolemWorkPtr = nullptr;
}

} // namespace
