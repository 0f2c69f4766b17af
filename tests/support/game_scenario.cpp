// Scenarios through the program's own path (see game_scenario.h).
#include "tests/support/game_scenario.h"

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzpad.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

// The stage must be set before this call, since its files are written here. The started mark goes
// up before the checks that can fail, so TearDown also shuts down a start that stopped halfway.
void GameScenario::Start() {
    StageFixtureStandInFor(stage);
    StageFixtureWrite(res, stage);
    GameModeInit();
    started_ = true;
    ASSERT_EQ(LoadDataLibrary(), 1);
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    pads.Start();
}

void GameScenario::TearDown() {
    drawCheck.Report("the scenario's draws");
    StageFixtureReset();
    // The draw report and fixture reset above run even for a scenario that never started; the
    // shutdown below needs a started game.
    if (!started_) return;
    // Left as the program leaves a stage (the module's free, then what the stage start made).
    StageLeave();
    TaskReleaseAll();
    StageSessionEnd();
    DataLibraryUnload();
    GameShutdown();
    VertexBatchBufferFree();
    started_ = false;
}

// The pads are read first so that the game-mode step sees this frame's input, and the batch is
// emptied last, once the frame is over.
void GameScenario::Frame() {
    kzReadPads();
    GameModeStep();
    GameFrameEnd();
    VertexBatchReset();
}

int GameScenario::Until(int frames, const std::function<bool()>& done) {
    return RunUntil(frames, done, [this] { Frame(); });
}

void GameScenario::TestCharacterTakesOver(const KZS_VECTOR& at) {
    ASSERT_GE(Until(400, [] { return PlayerTaskTbl[0] != nullptr; }), 0);
    TaskRelease(PlayerTaskTbl[0]);
    // The hero's water-bubble object goes with it: the test character has none.
    while (Task* bubble = TaskFindByName("ObjectMizuiki"))
        TaskRelease(bubble);
    ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
    // Pass 0 places the character and runs frames until state 16; pass 1 repeats the placement
    // with no frames after it, so the point holds on return.
    for (int pass = 0; pass < 2; pass++) { // the stage start places it once more
        PlayerData1Tbl[0]->pos = at;
        PlayerData1Tbl[0]->status = PLST_GROUND;
        // Eight records of the same point replace recent history from before the move.
        for (s32 n = 0; n < 8; n++)
            PlayerHistoryRecord(0);
        if (pass == 0) {
            ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
        }
    }
}

void GameScenario::PlayDirect(const KZS_VECTOR& at) {
    Start();
    // Set after Start but before the first frame, which runs inside the takeover's wait.
    DirectStart = {(s16)stage.stage, 0, 0};
    TestCharacterTakesOver(at);
    const auto playing = [] {
        return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0];
    };
    // If all three conditions already hold, this returns 0 without running another frame.
    ASSERT_GE(Until(400, playing), 0);
}
