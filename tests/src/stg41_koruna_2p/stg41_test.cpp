// Stage 41, the canyon race for two: the height band of the land-group clip and the per-player
// canyon light on their own, then the stage through the program's own path (direct start,
// game-mode machine, stage frame loop) and its free.
#include <gtest/gtest.h>

#include <cstring>

#include "src/land.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/stg41_koruna_2p/stg41.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

class Stage41Players : public ::testing::Test {
  protected:
    void SetUp() override {
        for (s32 i = 0; i < 2; i++) {
            kept[i] = PlayerData1Tbl[i];
            PlayerData1Tbl[i] = nullptr;
            keptLight[i] = StageLightPlayer[i];
        }
        keptTwo = TwoPlayerMode;
        std::memcpy(keptRecords, &StageLightRecords[10], sizeof(keptRecords));
    }
    void TearDown() override {
        for (s32 i = 0; i < 2; i++) {
            PlayerData1Tbl[i] = kept[i];
            StageLightPlayer[i] = keptLight[i];
        }
        TwoPlayerMode = keptTwo;
        std::memcpy(&StageLightRecords[10], keptRecords, sizeof(keptRecords));
    }
    TaskData1 p1{}, p2{};
    TaskData1* kept[2] = {};
    u8 keptLight[2] = {};
    u8 keptTwo = 0;
    StageLightRecord keptRecords[2];
};

// Rising into the band from below 570 is "above" at once; falling into it from above 600 is
// "below" at once; moving within the band keeps the state. Player 2's screen follows its own.
TEST_F(Stage41Players, HeightBandAndLandGroups) {
    PlayerData1Tbl[0] = &p1;
    PlayerData1Tbl[1] = &p2;
    Stage41PrevPos[0] = {0.0f, 500.0f, 0.0f};
    Stage41PrevPos[1] = {0.0f, 700.0f, 0.0f};
    struct Step {
        f32 y1, x1, y2, x2;
        s32 mask1, mask2;
    };
    const Step steps[] = {
        {560, 0, 650, -300, 30, 0xC00},           // below / above by height alone
        {575, 0, 590, -300, 0x1400, 30},          // up into the band: above; down into it: below
        {590, 0, 580, -300, 0x1400, 30},          // still in the band: kept
        {599, 1000, 571, 600, 0x1C00, 0x100000},  // kept, groups by x
        {570, 0, 600, 0, 30, 0x1400},             // the band's edges
        {585, 600, 585, 1000, 0x100000, 0x1C00},  // kept from the edges
    };
    for (const Step& s : steps) {
        p1.pos = {s.x1, s.y1, 0.0f};
        p2.pos = {s.x2, s.y2, 0.0f};
        Stage41BgClip(nullptr);
        EXPECT_EQ(LandAreaMask[0], s.mask1) << s.y1;
        EXPECT_EQ(LandAreaMask[1], s.mask2) << s.y2;
    }
}

// Below 600 a player's light record is copied into record 10 (player 2: 11) and recomputed for
// the next frame; crossing above 600 gives the player's default index back once.
TEST_F(Stage41Players, PlayerLightsLagOneFrameAndReturnAtTheCrossing) {
    PlayerData1Tbl[0] = &p1;
    PlayerData1Tbl[1] = &p2;
    TwoPlayerMode = 1;
    Stage41PrevY[0] = Stage41PrevY[1] = 700.0f;
    Stage41PlayerLight[0].colour[0] = 139.0f;
    Stage41PlayerLight[1].colour[2] = 139.0f;
    p1.pos = {200.0f, 500.0f, 0.0f}; // on the axis
    p2.pos = {200.0f, 400.0f, 300.0f}; // 300 from it
    Stage41CalcLight(nullptr);
    EXPECT_EQ(StageLightPlayer[0], 10);
    EXPECT_EQ(StageLightPlayer[1], 11);
    EXPECT_FLOAT_EQ(StageLightRecords[10].colour[0], 139.0f); // the start record, one frame late
    EXPECT_FLOAT_EQ(StageLightRecords[11].colour[2], 139.0f);
    Stage41CalcLight(nullptr);
    EXPECT_FLOAT_EQ(StageLightRecords[10].colour[2], 1.0f);
    EXPECT_FLOAT_EQ(StageLightRecords[10].ambient, 0.1f);
    EXPECT_NEAR(StageLightRecords[10].direction[1], -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(StageLightRecords[11].colour[2], 0.5f);
    EXPECT_FLOAT_EQ(StageLightRecords[11].ambient, 0.45f);
    p1.pos.y = 600.0f;
    p2.pos.y = 650.0f;
    Stage41CalcLight(nullptr);
    EXPECT_EQ(StageLightPlayer[0], 0);
    EXPECT_EQ(StageLightPlayer[1], 1);
    StageLightPlayer[0] = StageLightPlayer[1] = 5;
    Stage41CalcLight(nullptr);
    EXPECT_EQ(StageLightPlayer[0], 5);
    EXPECT_EQ(StageLightPlayer[1], 5);
    // In one-player play player 2 is left alone.
    TwoPlayerMode = 0;
    p2.pos.y = 100.0f;
    Stage41CalcLight(nullptr);
    EXPECT_EQ(StageLightPlayer[1], 5);
}

class Stage41Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 41;
        stage.objectList = &Stage41Objects;
        stage.setObjects = {};
    }
};

TEST_F(Stage41Scenario, RunsOnStage16sObjectsAndFreesItsHuntTables) {
    // Stage 16's list with rings at 33 and 34 and CONTWOOD without a distance of its own.
    ASSERT_EQ(Stage41Objects.count, Stage16Objects.count);
    for (u32 i = 0; i < Stage41Objects.count; i++) {
        const SetObjListEntry& e = Stage41Objects.entries[i];
        const SetObjListEntry& t = Stage16Objects.entries[i == 33 || i == 34 ? 0 : i];
        EXPECT_EQ(e.create, t.create) << i;
        EXPECT_STREQ(e.name, t.name) << i;
        EXPECT_EQ(e.clipFlags, i == 19 ? 0 : t.clipFlags) << i;
    }
    ASSERT_TRUE(StartAndPlay(41, 0, 0));
    Until(3, [] { return false; });
    for (const char* name : {"BgClip", "CalcLightForPlayer", "BgExec", "Bg2Exec"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    EXPECT_EQ(HuntPieceRouteCount, 12);
    // The player on the synthetic floor (height -20, x near 0) is below the band.
    EXPECT_EQ(Stage41HeightState[0], 1);
    EXPECT_EQ(LandAreaMask[0], 30);
    EXPECT_EQ(StageLightPlayer[0], 10);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (const char* name : {"BgClip", "CalcLightForPlayer", "BgExec", "Bg2Exec"}) EXPECT_EQ(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(HuntHintIndex, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, -1);
}
} // namespace
