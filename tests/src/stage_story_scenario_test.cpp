// A story through the program's own path: the game-mode machine's story step starts the
// synthetic stage 9 of story 7 with character 6; play runs in the stage frame loop, a miss
// returns to a check point with its clock, a clear ends the stage through the result, the story
// moves on and its next step goes back to the title. A recorded demo of the same stage is
// written at the session's end and replayed in a demo session.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzpad.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/demo.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/pause_menu.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/score.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/game_scenario.h"
#include "tests/support/step_runner.h"
#include "tests/support/texture_archive.h"

namespace {

std::string Bytes(const std::vector<u8>& v) {
    return std::string(v.begin(), v.end());
}

class StageStoryScenario : public GameScenario {
  protected:
    void SetUp() override {
        stage.stage = 9;
        res.Put("RESULT.PRS", Bytes(PrsEncode(TextureArchiveImage(4))));
        res.Put("CONSOLE.PRS", Bytes(PrsEncode(TextureArchiveImage(25))));
        Start();
        DemoKind = 0;
        TwoPlayerMode = 0;
    }
    void TearDown() override {
        GameScenario::TearDown();
        Progress.currentStory = 0;
        DemoKind = 0;
    }
    // Runs a frame and then until the state is seen, keeping the states passed on the way.
    std::vector<s16> StatesUntil(int frames, s16 last) {
        Frame();
        std::vector<s16> seen = {StageLoopState};
        RunUntil(
            frames, [&] { return StageLoopState == last; },
            [&] {
                Frame();
                if (seen.empty() || seen.back() != StageLoopState) seen.push_back(StageLoopState);
            });
        return seen;
    }
};

TEST_F(StageStoryScenario, AStoryStageWithACheckPointMissAndClear) {
    Progress.currentStory = 7; // S9/c6 TITLE
    Progress.storyPos = 0;
    Progress.storyMode = 1;
    GameModeState = GM_STORY_NEXT;
    Frame();
    EXPECT_EQ(GameModeState, GM_SESSION_NEW);
    EXPECT_EQ(StageNumber, 9);
    EXPECT_EQ(Player1Char, 6);
    ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
    EXPECT_EQ(GameModeState, GM_SESSION_RUN);
    EXPECT_EQ(StoreNoticeReady, 1); // the session's notices are loaded
    ASSERT_NE(PlayerData1Tbl[0], nullptr);

    // At 0:05.00 player 0 takes a check point a little away from its start.
    ASSERT_GE(Until(400, [] { return TimeSeconds == 5 && TimeFrames == 0; }), 0);
    const f32 p[3] = {30.0f, -20.0f, 60.0f};
    const s32 ang[3] = {0, 0x2000, 0};
    EXPECT_EQ(CheckpointSave(p, ang, 0, 1), 1);
    for (int i = 0; i < 90; i++)
        Frame();
    EXPECT_EQ(TimeSeconds, 6);

    // A miss with lives left returns to it with its clock.
    ASSERT_EQ(Lives[0], 4);
    StageEndCode = 2;
    const std::vector<s16> states = StatesUntil(200, 16);
    EXPECT_EQ(states, (std::vector<s16>{9, 5, 7, 16}));
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.x, 30.0f);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, 60.0f);
    EXPECT_EQ(PlayerData1Tbl[0]->ang[1], 0x2000);
    EXPECT_EQ(TimeMinutes, 0);
    EXPECT_EQ(TimeSeconds, 5);
    EXPECT_EQ(TimeFrames, 0);
    EXPECT_EQ(StageRetryCount, 1);

    // The clear: one log entry, the result ends play with code 1, the stage is left.
    BossTimeList.count = 0;
    StageClearByPlayer(0);
    EXPECT_EQ(BossTimeList.count, 1);
    // The result display counts up and ends play with code 1, whose reaction (the next stage
    // chosen, state 8) runs in the same frame; the fade-out then leaves the stage (19).
    ASSERT_GE(Until(3000, [] { return StageLoopState != 16; }), 0);
    EXPECT_EQ(StageLoopState, 8);
    EXPECT_EQ(StatesUntil(200, 19), (std::vector<s16>{8, 19}));
    EXPECT_EQ(Progress.storyPos, 1);
    EXPECT_EQ(Progress.storyMode, 1);
    ASSERT_GE(Until(10, [] { return GameModeState == GM_STORY_NEXT; }), 0);
    EXPECT_EQ(StoreNoticeReady, 0); // freed with the session
    Frame();
    EXPECT_EQ(GameModeState, GM_TO_TITLE);
    EXPECT_EQ(Progress.storyPos2, 1);
}

TEST_F(StageStoryScenario, ARecordedDemoIsWrittenAndReplayed) {
    const std::string folder = res.Folder().Path() + "/gd_PC";
    std::filesystem::create_directories(folder);
    // Record: stage 9 in a demo-recording session; player 1 pushes right for 20 frames.
    DemoKind = 2;
    StageNumberSet(9);
    Player1Char = 6;
    GameModeState = GM_SESSION_NEW;
    ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
    const f32 startX = PlayerData1Tbl[0]->pos.x;
    pads.Key("RIGHT", true);
    for (int i = 0; i < 20; i++)
        Frame();
    pads.Key("RIGHT", false);
    for (int i = 0; i < 10; i++)
        Frame();
    const f32 recordedX = PlayerData1Tbl[0]->pos.x;
    EXPECT_GT(recordedX - startX, 20.0f);
    const s32 played = GameFrameCount;
    StageEndCode = 8; // the session ends through state 14
    ASSERT_GE(Until(200, [] { return GameModeState != GM_SESSION_RUN; }), 0);
    std::ifstream in(folder + "/demo09_2p.bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), (size_t)(played + 1) * sizeof(PadDemoFrame));
    EXPECT_EQ(bytes.size() % sizeof(PadDemoFrame), 0u);

    // Replay the records in memory (kind 3): the stage loads no file and plays them back.
    ModuleEnd();
    DemoKind = 3;
    StageNumberSet(9);
    GameModeState = GM_DEMO_NEW;
    ASSERT_GE(Until(100, [] { return StageLoopState == 16 || (StageLoopState == 7 && GameFrameCount > 0); }),
              0);
    EXPECT_EQ(DemoKind, 1);
    ASSERT_GE(Until(200, [&] { return GameFrameCount >= played; }), 0);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, recordedX, 0.01f);
    // Start in the recorded input ends the demo.
    PadDemoBuffer()[GameFrameCount + 1].pressed[0] = 0x8;
    ASSERT_GE(Until(100, [] { return GameModeState == GM_TO_TITLE; }), 0);

    // The title's demo (kind 1) loads the stage's demo file, stored big-endian: the recording,
    // written in that order, plays back as it is.
    res.Put("demo09.bin", bytes);
    std::memset(PadDemoBuffer(), 0, PAD_DEMO_BUFFER_BYTES);
    ModuleEnd();
    DemoKind = 1;
    StageNumberSet(9);
    GameModeState = GM_DEMO_NEW;
    ASSERT_GE(Until(300, [&] { return GameFrameCount >= played && PlayerData1Tbl[0]; }), 0);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, recordedX, 0.01f);
}

} // namespace
