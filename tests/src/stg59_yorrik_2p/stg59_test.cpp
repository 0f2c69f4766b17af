// Stage 59, stage 25's race for two: its object list over stage 25's, then the stage through the
// program's own path under stage 25's name: the hunt tables and routes, the pieces' look only in
// one-player play and restored by the free, the footstep sounds of both players, and the warp
// holes carrying whichever player went through them.
#include <gtest/gtest.h>

#include <cstring>

#include "src/OBJECT/o_emerald.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/o_ring.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_local.h"
#include "src/land.h"
#include "src/sound.h"
#include "src/set.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg59_yorrik_2p/stg59.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/warp_counter.h"

namespace {

TEST(Stage59List, Stage25sObjectsWithARingForMukka) {
    ASSERT_EQ(Stage59Objects.count, Stage25Objects.count);
    for (u32 i = 0; i < Stage59Objects.count; i++) {
        const SetObjListEntry& own = Stage59Objects.entries[i];
        const SetObjListEntry& twin = Stage25Objects.entries[i == 94 ? 0 : i];
        EXPECT_EQ(own.create, twin.create) << i;
        EXPECT_STREQ(own.name, twin.name) << i;
        const bool plain = i == 63 || i == 81;
        EXPECT_EQ(own.clipFlags, plain ? 0 : twin.clipFlags) << i;
    }
    EXPECT_EQ(Stage59Objects.entries[94].create, Ring);
    EXPECT_EQ(Stage59Objects.entries[94].clipFlags, 0x10);
}

int Children(const Task* t) {
    return (int)TaskRingLive(t->child).size();
}

class Stage59Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 59;
        stage.objectList = &Stage59Objects;
        stage.setObjects = {};
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        StageSessionTest::TearDown();
    }
};

TEST_F(Stage59Scenario, RunsUnderStage25sNameAndRestoresThePiecesLook) {
    ASSERT_TRUE(StartAndPlay(59, 0, 0));
    Until(2, [] { return false; });
    ASSERT_NE(CurrentMode, nullptr);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "STG25   ", 8), 0);
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    EXPECT_EQ(HuntPieceRoutes, Stage25HuntRoutes);
    EXPECT_EQ(HuntPieceRouteCount, 16);
    // Stage 25's routes, taken from the data module by the twin's own init.
    const auto* routeData = static_cast<const PathData*>(GetDataExport("pathlist_stg25_hunt"));
    ASSERT_NE(routeData, nullptr);
    EXPECT_EQ(Stage25HuntRoutes[3]->points, routeData[3].points);
    // One-player play: stage 25's look, its pieces' models and texture list from the data module.
    EXPECT_EQ(EmeraldLook.spin, 192);
    EXPECT_EQ(EmeraldLook.bobRate, 384);
    EXPECT_FLOAT_EQ(EmeraldLook.bobAmplitude, 3.0f);
    const auto* piece = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg25_piece"));
    const auto* second = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg25_piece2"));
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(second, nullptr);
    for (s32 k = 0; k < 3; k++) {
        EXPECT_EQ(EmeraldLook.model[k], piece->model) << k;
        EXPECT_EQ(EmeraldLook.glow[k], second->model) << k;
        EXPECT_EQ(EmeraldLook.texList[k], GetDataExport("texlist_stg25_piece")) << k;
    }
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->disp, Stage59BgDisp);
    EXPECT_EQ(Children(bg), 1); // a footstep-sound task for each player that exists
    for (const char* name : {"BgClip", "FogExec", "ObjectFloorExec"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(EmeraldLook.spin, EmeraldLookDefault.spin);
    EXPECT_EQ(EmeraldLook.model[0], EmeraldLookDefault.model[0]);
    EXPECT_EQ(HuntHintIndex, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, -1);
}
// In two-player play the pieces keep the common look; leaving puts the common look back as well.
TEST_F(Stage59Scenario, TwoPlayerPlayKeepsTheCommonLook) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    EmeraldLook.spin = 1; // a look another stage left behind
    DirectStart = {59, 1, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 0;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    EXPECT_EQ(EmeraldLook.spin, 1);
    EXPECT_EQ(EmeraldLook.model[0], nullptr);
    TwoPlayerMode = 0;
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(EmeraldLook.spin, EmeraldLookDefault.spin);
}

// Two players: one in the central hall keeps its four circling hum sources, the other in a pool
// keeps the water sound and sets its volume by the height in the pool; that volume is the water
// sound's alone: every hum source keeps its normal level and its distance volume.
TEST_F(Stage59Scenario, APoolsWaterVolumeLeavesTheHallsHumAlone) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {59, 1, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 0;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    ASSERT_NE(PlayerData1Tbl[1], nullptr);
    ASSERT_NE(SeTable, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, 150.0f, 0.0f};  // in the hall, at its centre
    PlayerData1Tbl[1]->pos = {-450.0f, 0.0f, 900.0f}; // in the north-west pool, 30.1 above its bottom
    LandAreaMask[0] = 0x1000;
    LandAreaMask[1] = 0x2;
    Stage25BgExec(bg);
    s32 hums = 0;
    for (const SeSlot& e : SeTable->slots) {
        if (e.id == 7) {
            ++hums;
            EXPECT_EQ(e.volume, 0) << e.owner;
            EXPECT_NE(e.flags & SE_DIST_VOLUME, 0) << e.owner;
        } else if (e.id == 10) {
            EXPECT_EQ(e.volume, (s8)(-20.0f - 30.1f * 1.0666667f));
        }
    }
    EXPECT_EQ(hums, 4);
    TwoPlayerMode = 0;
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// The hole a warp test placed (its SET entry's task), or null.
Task* PlacedNamed(const char* name) {
    for (s32 i = 0; i < SetStatusCount; i++) {
        const SetStatus& s = SetStatusTbl[i];
        if (s.entry && std::strcmp(Stage59Objects.entries[s.entry->id & 0x7FFF].name, name) == 0) return SetStatusTask(i);
    }
    return nullptr;
}

// What the pose task holds each frame (after the players' own steps, before the objects'):
// player 1 away from the hole in the hole's entry action all along, player 2 in the hole in that
// action until its warp starts.
struct WarpPose {
    s32 action = 0;
    KZS_VECTOR first{}, second{};
    bool second_on = false;
};
WarpPose g_warpPose;

void WarpPoseExec(Task*) {
    for (s32 p = 0; p < (g_warpPose.second_on ? 2 : 1); p++) {
        if (!PlayerData1Tbl[p] || !PlayerWorkTbl[p]) continue;
        PlayerData1Tbl[p]->pos = p == 0 ? g_warpPose.first : g_warpPose.second;
        PlayerData1Tbl[p]->action = (u8)g_warpPose.action;
        PlayerWorkTbl[p]->spd.x = 12.0f;
        PlayerWorkTbl[p]->motion.frame = 10.0f;
    }
}

// Both kinds of hole, each with its own destination.
struct WarpCase {
    const char* name;
    s32 action; // the hole's entry action
    KZS_VECTOR at, dest;
    f32 raise; // the hole's height above the player's position
};
const WarpCase kWarpCases[] = {
    {"WARP2", 78, {40.0f, 0.0f, 0.0f}, {200.0f, 0.0f, 150.0f}, 0.0f},
    {"WARP", 65, {40.0f, 0.0f, 300.0f}, {-200.0f, 0.0f, 250.0f}, 10.0f},
};

class Stage59WarpScenario : public Stage59Scenario {
  protected:
    void Prepare() override {
        Stage59Scenario::Prepare();
        for (const WarpCase& c : kWarpCases)
            stage.setObjects.push_back(
                {0, {0, 0, 0x1000}, {c.at.x, c.at.y + c.raise, c.at.z}, {c.dest.x, c.dest.y, c.dest.z}, c.name});
    }
};

// Player 2 alone goes through a hole in its entry action while player 1, far from it, is in the
// same action: player 2 is carried to the destination and player 1 stays where it is.
TEST_F(Stage59WarpScenario, AWarpHoleCarriesPlayerTwoWhoWentThroughItNotPlayerOne) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {59, 1, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 4;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16 && PlayerData1Tbl[1]; }), 0);
    // The two-player start pose holds both players and the objects; the race then runs.
    ASSERT_GE(Until(400, [] { return PlayEnded == 0 && PlayerData1Tbl[1]->action != 54; }), 0);
    ASSERT_NE(StageTaskCreate(1, WarpPoseExec, "WarpPose"), nullptr);
    const KZS_VECTOR kAway = {-150.0f, 0.0f, -150.0f};
    for (const WarpCase& c : kWarpCases) {
        SCOPED_TRACE(c.name);
        g_warpPose = {c.action, kAway, c.at, true};
        Task* t = nullptr;
        ASSERT_GE(Until(20, [&] { return (t = PlacedNamed(c.name)) && WarpCounter(t) > 0; }), 0);
        g_warpPose.second_on = false;
        ASSERT_GE(Until(90, [&] { return WarpCounter(t) >= WARP_ARRIVAL; }), 0); // the arrival frame
        EXPECT_NEAR(PlayerData1Tbl[1]->pos.x, c.dest.x, 2.0f);
        EXPECT_NEAR(PlayerData1Tbl[1]->pos.z, c.dest.z, 2.0f);
        EXPECT_EQ((u16)PlayerData1Tbl[1]->ang[1], 0x3000);
        EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.x, kAway.x);
        EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, kAway.z);
        ASSERT_GE(Until(45, [&] { return WarpCounter(t) == 0; }), 0);
    }
    TwoPlayerMode = 0;
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}
} // namespace
