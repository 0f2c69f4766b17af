// Play sessions through the program's own path: the direct start enters the game-mode machine,
// which starts the session and runs the stage frame loop over the synthetic stage.
#include <gtest/gtest.h>

#include <cstring>

#include "src/Kzutil/kzpad.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"

namespace {

class StageFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        StageFixtureWrite(res, stage);
        GameModeInit();
        ASSERT_EQ(LoadDataLibrary(), 1);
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
    // One frame as the frame step runs it: the controllers, the game-mode machine, the frame's end.
    void Frame() {
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }
    void Press(const char* key) {
        pads.Key(key, true);
        Frame();
        pads.Key(key, false);
        Frame();
    }
    // Starts stage 12 directly and plays until the fade-in has ended.
    void StartAndPlay() {
        DirectStart = {12, 0, 0};
        ASSERT_GE(Until(70, [] { return StageLoopState == 16; }), 0);
    }

    ResourceFolder res;
    StageFixture stage;
    ScriptedPads pads;
};

TEST_F(StageFlow, DirectStartPlaysTheSyntheticStage) {
    DirectStart = {12, 8, 0}; // character 8 has no module: the plain walker
    int fadeFrames = 0;
    const int frames = Until(70, [&] {
        if (StageLoopState == 7) fadeFrames++;
        return StageLoopState == 16;
    });
    ASSERT_GE(frames, 0) << "state " << StageLoopState;
    EXPECT_EQ(fadeFrames, 52);
    EXPECT_EQ(StageNumber, 12);
    EXPECT_EQ(GameModeState, GM_SESSION_RUN);
    EXPECT_EQ(DirectStart.stage, 0); // once
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.y, -20.0f);
    EXPECT_TRUE(SetStatusTbl[0].flags & SET_STATUS_ALIVE);
    const StageLightRecord light = StageFixtureDefaultLight();
    EXPECT_EQ(std::memcmp(&StageLightRecords[0], &light, sizeof(light)), 0);

    const f32 x0 = PlayerData1Tbl[0]->pos.x, z0 = PlayerData1Tbl[0]->pos.z;
    pads.Key("RIGHT", true); // the character walks 2 a step along its stick
    for (int i = 0; i < 10; i++)
        Frame();
    pads.Key("RIGHT", false);
    for (int i = 0; i < 110; i++)
        Frame();
    const f32 dx = PlayerData1Tbl[0]->pos.x - x0, dz = PlayerData1Tbl[0]->pos.z - z0;
    EXPECT_NEAR(dx * dx + dz * dz, 20.0f * 20.0f, 1.0f);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.y, -20.0f);
    EXPECT_EQ(TimeMinutes, 0);
    EXPECT_EQ(TimeSeconds, 2);
    EXPECT_EQ(TimeFrames, 0);

    Press("RETURN");
    EXPECT_EQ(StageLoopState, 17);
    EXPECT_EQ(PausedBy, 1);
    Press("RETURN");
    EXPECT_EQ(StageLoopState, 16);
    EXPECT_EQ(PausedBy, 0);

    StageEndCode = 1;
    Frame();
    EXPECT_EQ(StageLoopState, 8);
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (Task* head : TaskLevelHeads)
        EXPECT_EQ(head, nullptr);
    EXPECT_EQ(PlayerTaskTbl[0], nullptr);
    EXPECT_EQ(InGameFlag, 0);
    EXPECT_EQ(ModuleRunning, 0);
}

// Without the land export the stage still plays; the player finds no floor and falls.
TEST_F(StageFlow, MissingLandExportPlaysWithoutFloor) {
    DataLibraryUnload();
    StartAndPlay();
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    EXPECT_LT(PlayerData1Tbl[0]->pos.y, -60.0f);
}

} // namespace
