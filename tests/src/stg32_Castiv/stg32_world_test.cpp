// Stage 32's paths, fall-out zone and hunt routes from the data module, through the program's own
// path (direct start, game-mode machine, stage frame loop): what the stage's init loads, a player
// falling into the zone missing, a player on the rail riding it, the tables emptied when the
// stage ends, and the loader's answers to a missing list, a list of another form and a list
// shorter than asked, and hunt routes of other point counts.
#include <gtest/gtest.h>

#include <string>

#include "platform/system.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/stage_loop.h"
#include "src/stage_paths.h"
#include "src/stg32_Castiv/stg32.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/log_count.h"
#include "tests/support/task_find.h"

namespace {

constexpr f32 G = -20.0f; // the synthetic stage's floor
// The writers' shapes: path i runs from (1000, G + 10, 1200 + 60 i) 200 along +x; the zone box
// spans x 1500-3500, z -3500 to -1500, its top 300 below the ground and 100 deep.
constexpr KZS_VECTOR kOnRail = {1100.0f, G + 10.0f, 1200.0f};
constexpr KZS_VECTOR kAboveZone = {2500.0f, G, -2500.0f};
constexpr KZS_VECTOR kInZone = {2500.0f, G - 310.0f, -2500.0f};

class Stage32World : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    void Play() {
        stage.stage = 32;
        stage.objectList = &Stage32Objects;
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {32, 0, 4};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400,
                        [] {
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 &&
                                   PlayerData1Tbl[0];
                        }),
                  0);
    }
    // The watcher's miss task for player 1 (a child of the watcher).
    static bool Missing() {
        if (!FallKillTask) return false;
        for (Task* t : TaskRingLive(FallKillTask->child))
            if (t->exec == GamePlayerMissed) return true;
        return false;
    }
};

TEST_F(Stage32World, LoadsItsRailZoneAndRoutesFromTheDataModuleAndEmptiesThemWhenItEnds) {
    Play();
    const auto* rails = static_cast<const PathData*>(GetDataExport("pathlist_stg32"));
    const auto* routes = static_cast<const PathData*>(GetDataExport("pathlist_stg32_hunt"));
    ASSERT_TRUE(rails && routes);
    // One rail of form 1 under the grind-rail controller, its points the module's.
    ASSERT_NE(StagePathList[0], nullptr);
    EXPECT_EQ(StagePathList[1], nullptr);
    EXPECT_EQ(StagePathList[0]->form, 1);
    EXPECT_EQ(StagePathList[0]->points, rails[0].points);
    EXPECT_EQ(StagePathList[0]->length, 200.0f);
    EXPECT_EQ(StagePathList[0]->control, PathCtrlInitFeet);
    bool controlled = false;
    for (Task* t : TaskRingLive(TaskLevelHeads[0], "exec"))
        controlled |= PathCtrlWorkOf(t) && PathCtrlWorkOf(t)->path == StagePathList[0];
    EXPECT_TRUE(controlled);
    // One zone of every character, the module's model, handed to the fall-out watcher.
    EXPECT_EQ(FallZoneTable, StageZoneTable);
    EXPECT_EQ(StageZoneTable[0].flags, 0x3FFFFu);
    EXPECT_EQ(StageZoneTable[0].model, GetDataExport("object_stg32_fallzone0"));
    EXPECT_EQ(StageZoneTable[1].model, nullptr);
    // Eight routes of form 0 for the moving hunt pieces.
    ASSERT_EQ(HuntPieceRouteCount, 8);
    ASSERT_NE(HuntPieceRoutes, nullptr);
    for (s32 i = 0; i < 8; i++) {
        EXPECT_EQ(HuntPieceRoutes[i]->points, routes[i].points) << i;
        EXPECT_EQ(HuntPieceRoutes[i]->count, 13) << i;
        EXPECT_EQ(HuntPieceRoutes[i]->control, nullptr) << i;
    }

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(StagePathList[0], nullptr);
    EXPECT_EQ(StageZoneTable[0].model, nullptr);
}

TEST_F(Stage32World, APlayerAboveTheZoneLivesAndOneFallingIntoItMisses) {
    Play();
    for (int i = 0; i < 20; i++) {
        PlayerData1Tbl[0]->pos = kAboveZone;
        Frame();
    }
    ASSERT_NE(FallKillTask, nullptr);
    EXPECT_FALSE(Missing());
    ASSERT_GE(Until(30,
                    [&] {
                        if (!Missing()) PlayerData1Tbl[0]->pos = kInZone;
                        return Missing();
                    }),
              0);
    // The miss counts out and tells the stage loop.
    EXPECT_GE(Until(140, [] { return PlayerWorkTbl[0] && (PlayerWorkTbl[0]->status & PLWS_MISSED); }), 0);
}

TEST_F(Stage32World, TheLoadedRailsControllerPutsAPlayerOnItOnThePath) {
    Play();
    PathCtrlWork* rail = nullptr;
    for (Task* t : TaskRingLive(TaskLevelHeads[0], "exec"))
        if (PathCtrlWorkOf(t) && PathCtrlWorkOf(t)->path == StagePathList[0]) rail = PathCtrlWorkOf(t);
    ASSERT_NE(rail, nullptr);
    ASSERT_GE(Until(20,
                    [&] {
                        PlayerData1Tbl[0]->pos = kOnRail;
                        return (rail->riding & 1) != 0;
                    }),
              0);
    EXPECT_EQ(PlayerWorkTbl[0]->path, StagePathList[0]);
    EXPECT_FLOAT_EQ(PlayerWorkTbl[0]->pathDist, 100.0f); // the point's distance along the rail
}

TEST_F(Stage32World, TheLoaderSaysWhatIsMissingAndTakesOnlyUsablePaths) {
    Play();
    static const TaskRoutine kControls[2] = {PathCtrlExecGrab, PathCtrlInitHang};
    const struct Case {
        const char* name;
        s32 count, form;
        const TaskRoutine* controls;
        s32 taken;
        const char* said; // the log line's telling part, or null for none
    } cases[] = {
        {"pathlist_stg99", 3, 1, nullptr, 0, "no pathlist_stg99"},
        {"pathlist_stg32_hunt", 3, 1, nullptr, 0, "has point form 0, not 1"},
        {"pathlist_stg32", 70, 1, nullptr, 64, "holds 64 of the 70 paths"},
        {"pathlist_stg32", 2, STAGE_PATH_ANY_FORM, kControls, 2, nullptr},
        {"pathlist_stg32_hunt", 16, 0, nullptr, 16, nullptr},
    };
    static PathData store[70];
    static PathData* list[71];
    for (const Case& c : cases) {
        plat::DebugCaptureStart();
        list[0] = &store[0];
        const s32 n = StagePathListLoad(c.name, c.count, c.form, PathCtrlInitFeet, c.controls, store, list);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(n, c.taken) << c.name << " " << c.count;
        EXPECT_EQ(list[n], nullptr) << c.name;
        if (c.said) {
            EXPECT_EQ(Occurrences(log, c.said), 1u) << c.name << ": " << log;
        } else {
            EXPECT_EQ(Occurrences(log, "stage"), 0u) << c.name << ": " << log;
        }
        if (n > 0) {
            EXPECT_EQ(store[0].control, c.controls ? c.controls[0] : PathCtrlInitFeet) << c.name;
        }
        if (n > 1 && c.controls) {
            EXPECT_EQ(store[1].control, c.controls[1]);
        }
    }
    // Hunt routes keep their own point counts: a route of another count ends the taking.
    const auto* hunt = static_cast<const PathData*>(GetDataExport("pathlist_stg32_hunt"));
    ASSERT_NE(hunt, nullptr);
    PathData routes[3] = {
        {0, 13, 1.0f, nullptr, nullptr}, {0, 5, 1.0f, nullptr, nullptr}, {0, 0, 0.0f, nullptr, nullptr}};
    plat::DebugCaptureStart();
    EXPECT_EQ(StageHuntRoutesLoad(32, routes, 3, 0), 1);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "path 1 has 13 points, not 5"), 1u);
    EXPECT_EQ(routes[0].points, hunt[0].points);
    EXPECT_EQ(routes[1].points, nullptr);
    EXPECT_EQ(routes[1].count, 5);
    // The stage's free puts the program's own records back (the module's points may go with it).
    StagePathsRestore();
    EXPECT_EQ(routes[0].points, nullptr);
    EXPECT_EQ(routes[0].length, 1.0f);
    // Zones the module lacks are said once each and left out.
    plat::DebugCaptureStart();
    StageWorldDataLoad({.stage = 32, .zoneCount = 26, .zoneFlags = FALLZONE_PIT | 0x1});
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "object_stg32_fallzone24"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "object_stg32_fallzone25"), 1u) << log;
    EXPECT_EQ(StageZoneTable[23].flags, FALLZONE_PIT | 0x1);
    EXPECT_NE(StageZoneTable[23].model, nullptr);
    EXPECT_EQ(StageZoneTable[24].model, nullptr);
    EXPECT_EQ(StagePathList[0], nullptr); // no path count: no paths
    StageWorldDataFree();
}

} // namespace
