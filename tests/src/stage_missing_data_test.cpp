// Stage records the data module lacks, through the program's own path (direct start, game-mode
// machine, stage frame loop) with the module gone: each missing record is named in one log line
// and the stage runs without it (no points, no motion), never with made-up data of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system.h"
#include "src/datalib.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_hunt.h"
#include "src/stage_loop.h"
#include "src/stg05_pumpkin/stg05.h"
#include "src/stg07_coalmine/stg07.h"
#include "src/stg13_brisvale/o_car.h"
#include "src/stg13_brisvale/road_path.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/stg18_Teskara/o_ts_kame.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/stg22_Fennick/o_cg_tube.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg43_Ferrun/o_cw_pathcart.h"
#include "src/stg43_Ferrun/stg43.h"
#include "src/stg44_Zintar/o_ms_madbox.h"
#include "src/stg44_Zintar/o_ms_meteo.h"
#include "src/stg44_Zintar/o_ms_truck.h"
#include "src/stg44_Zintar/stg44.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/log_count.h"
#include "tests/support/task_find.h"

namespace {

// Whether a path holds the count and length the program knows, and no points.
void ExpectKnownWithoutPoints(const PathData* p, s32 count, f32 length, const char* what) {
    ASSERT_NE(p, nullptr) << what;
    EXPECT_EQ(p->points, nullptr) << what;
    EXPECT_EQ(p->count, count) << what;
    EXPECT_FLOAT_EQ(p->length, length) << what;
}

// The hunt's routes are the stage's, each with the point count the stage knows (0: none) and no
// points: a piece that would follow one stays where it is placed.
void ExpectHuntRoutesWithoutPoints(PathData* const* routes, const std::vector<s32>& counts) {
    EXPECT_EQ(HuntPieceRoutes, routes);
    ASSERT_EQ(HuntPieceRouteCount, (s32)counts.size());
    for (size_t i = 0; i < counts.size(); i++) {
        EXPECT_EQ(routes[i]->points, nullptr) << i;
        EXPECT_EQ(routes[i]->count, counts[i]) << i;
    }
}

std::vector<Task*> ChildrenOf(const Task* parent) {
    return parent && parent->child ? TaskRingLive(parent->child) : std::vector<Task*>{};
}

// The live level-2 task running an exec (the first), or null.
Task* Running(void (*exec)(Task*)) {
    for (Task* t : TaskRingLive(TaskLevelHeads[2]))
        if (t->exec == exec) return t;
    return nullptr;
}

struct Row {
    s32 stage;
    std::vector<const char*> records; // each named in exactly one log line
    std::vector<s32> motionSlots;     // left empty
    void (*check)();                  // the stage's defined result without them
    const SetObjList* list = nullptr; // the stage's list, for objects placed by name
    std::vector<StageFixtureSetObject> objects = {};
};

const Row kRows[] = {
    {5, {"pathlist_stg05_hunt"}, {}, [] { ExpectHuntRoutesWithoutPoints(Stage05HuntRoutes, {21, 5, 21, 31, 17}); }},
    {7, {"pathlist_stg07_hunt"}, {}, [] { ExpectHuntRoutesWithoutPoints(Stage07HuntRoutes, std::vector<s32>(8, 0)); }},
    {13, {"pathlist_stg13_road"}, {},
     [] {
         for (s32 r = 0; r < CAR_ROAD_COUNT; r++) {
             EXPECT_EQ(CarRoadTable[r]->points, nullptr) << r;
             EXPECT_EQ(CarRoadTable[r]->count, 0) << r;
         }
     }},
    {16, {"pathlist_stg16_hunt"}, {},
     [] { ExpectHuntRoutesWithoutPoints(Stage16HuntRoutes, {51, 33, 25, 81, 41, 37, 81, 61, 91, 51, 57, 101}); }},
    {18, {"pathlist_stg18_hunt", "pathlist_stg18_kame"}, {},
     [] {
         ExpectHuntRoutesWithoutPoints(Stage18HuntRoutes, std::vector<s32>(8, 0));
         // A swimming turtle without its route holds its place.
         EXPECT_EQ(stg18::TurtleRoutePoints(), nullptr);
         const Task* kame = Running(stg18::KameExec);
         ASSERT_NE(kame, nullptr);
         EXPECT_EQ(kame->data1->action, KAME_SWIM);
         EXPECT_NEAR(kame->data1->pos.x, 0.0f, 1e-3f);
         EXPECT_NEAR(kame->data1->pos.y, -6.0f, 1e-3f);
         EXPECT_NEAR(kame->data1->pos.z, 300.0f, 1e-3f);
     },
     &Stage18Objects, {{0, {0, 0, 0}, {0.0f, -6.0f, 300.0f}, {0, 0, 0}, "KAME"}}},
    {22, {"pathlist_stg22_tube"}, {},
     [] {
         // The three tubes are made, take no rider and build no exit, entrance or rings.
         const std::vector<Task*> tubes = ChildrenOf(TaskFindByName("ObjSetManExec"));
         ASSERT_EQ(tubes.size(), (size_t)TUBE_COUNT);
         for (Task* t : tubes) {
             EXPECT_EQ(t->exec, TubeController);
             EXPECT_EQ(t->child, nullptr);
             EXPECT_EQ(TubeRideStart(t), 0);
             EXPECT_EQ(t->data1->action, TUBE_IDLE);
             EXPECT_EQ(TubeRecordOf(t)->ridePath->points, nullptr);
         }
     }},
    {25, {"pathlist_stg25_hunt"}, {},
     [] {
         ExpectHuntRoutesWithoutPoints(Stage25HuntRoutes, {121, 51, 41, 161, 161, 41, 51, 81, 65, 129, 41, 151, 51,
                                                           101, 201, 241});
     }},
    {32, {"motion_stg32_player086"}, {86}, [] {}},
    {43, {"pathlist_stg43_rail", "motion_stg43_player086"}, {86},
     [] {
         ExpectKnownWithoutPoints(Stage43CartRails[0], 94, 11063.69f, "rail 0");
         ExpectKnownWithoutPoints(Stage43CartRails[1], 99, 26859.88f, "rail 1");
         // Both carts are made and wait for a rail in their first exec.
         const std::vector<Task*> carts = ChildrenOf(Stage43ObjSetManTask);
         ASSERT_EQ(carts.size(), 2u);
         for (Task* c : carts) {
             EXPECT_EQ(c->exec, PathCartInit);
             EXPECT_EQ(c->work64, nullptr);
         }
     }},
    {44, {"pathlist_stg44_circuit", "pathlist_stg44_meteo", "motion_stg44_player086"}, {86},
     [] {
         // FB2 makes no meteor without its loop.
         ExpectKnownWithoutPoints(&MeteorLoop, 51, 323.55f, "meteor loop");
         const Task* fb2 = Running(Fb2Exec);
         ASSERT_NE(fb2, nullptr);
         EXPECT_EQ(fb2->child, nullptr);
         ExpectKnownWithoutPoints(&stg44::CircuitTruckA, 37, 2101.42f, "truck A");
         ExpectKnownWithoutPoints(&stg44::CircuitTruckB, 37, 2384.58f, "truck B");
         ExpectKnownWithoutPoints(&stg44::CircuitMadBox, 25, 939.79f, "mad boxes");
         // The trucks and the first mad box are made and wait in their first exec: no partner, no
         // work record, nothing drawn.
         const std::vector<Task*> movers = ChildrenOf(Stage44ObjSetTask);
         ASSERT_EQ(movers.size(), 3u);
         const TaskRoutine first[3] = {stg44::TruckInit, stg44::TruckInit, MadBoxInit};
         for (s32 i = 0; i < 3; i++) {
             EXPECT_EQ(movers[i]->exec, first[i]) << i;
             EXPECT_EQ(movers[i]->work64, nullptr) << i;
             EXPECT_EQ(movers[i]->child, nullptr) << i;
             EXPECT_EQ(movers[i]->disp, nullptr) << i;
         }
     },
     &Stage44Objects, {{0, {0, 0, 0}, {0.0f, 0.0f, 300.0f}, {0, 0, 0}, "FB2"}}},
    {45, {"motion_stg45_player138", "motion_stg45_player189"}, {138, 189}, [] {}},
};

class StageMissingData : public GameScenario, public ::testing::WithParamInterface<Row> {};

TEST_P(StageMissingData, EachMissingRecordIsSaidOnceAndTheStageRunsWithoutIt) {
    const Row& r = GetParam();
    for (s32 slot : r.motionSlots) PlayerMotionTbl[slot] = {};
    stage.stage = r.stage;
    if (r.list) {
        stage.objectList = r.list;
        stage.setObjects = r.objects;
    }
    Start();
    DataLibraryUnload(); // the module is gone before the stage starts
    plat::DebugCaptureStart();
    GameModeState = GM_START;
    Progress.currentStory = 0;
    DemoKind = 0;
    TwoPlayerMode = 0;
    DirectStart = {r.stage, 0, 0, 0};
    ASSERT_GE(Until(400, [] { return PlayerTaskTbl[0] != nullptr; }), 0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
    for (int f = 0; f < 5; f++) Frame();
    const std::string log = plat::DebugCaptureTake();
    for (const char* name : r.records) EXPECT_EQ(Occurrences(log, name), 1u) << name << "\n" << log;
    for (s32 slot : r.motionSlots) EXPECT_EQ(PlayerMotionTbl[slot].motion, nullptr) << slot;
    r.check();
    DirectStart = {0, 0, 0};
}

INSTANTIATE_TEST_SUITE_P(Stages, StageMissingData, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return "Stage" + std::to_string(info.param.stage);
                         });

} // namespace
