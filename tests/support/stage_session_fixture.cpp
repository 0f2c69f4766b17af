// The shared play-session fixture (see stage_session_fixture.h).
#include "tests/support/stage_session_fixture.h"

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzpad.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/step_runner.h"

void StageSessionTest::SetUp() {
    Prepare();
    StageFixtureStandInFor(stage);
    StageFixtureWrite(res, stage);
    GameModeInit();
    ASSERT_EQ(LoadDataLibrary(), 1);
    pads.Start();
    GameModeState = GM_START;
    Progress.currentStory = 0;
    DemoKind = 0;
    TwoPlayerMode = 0;
    StageLoopState = 0; // a previous test may have ended in play
}

void StageSessionTest::TearDown() {
    drawCheck.Report("the session's draws");
    StageFixtureReset();
    ModuleEnd();
    TaskReleaseAll();
    StageSessionEnd();
    DataLibraryUnload();
    GameShutdown();
    DirectStart = {0, 0, 0};
}

void StageSessionTest::Frame() {
    kzReadPads();
    GameModeStep();
    GameFrameEnd();
    // The frame's present starts the next frame's vertices at the batch buffer's start; without
    // it a long session fills the buffer and every later batch is dropped with a warning.
    VertexBatchReset();
}

int StageSessionTest::Until(int frames, const std::function<bool()>& done) {
    return RunUntil(frames, done, [this] { Frame(); });
}

bool StageSessionTest::StartAndPlay(s32 stageNumber, s32 character, s32 mission) {
    DirectStart = {stageNumber, character, mission};
    return Until(90, [] { return StageLoopState == 16; }) >= 0;
}

bool StageSessionTest::StartTwoPlayersAndPlay(s32 stageNumber, s32 character1, s32 character2) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {stageNumber, character1, 0};
    if (Until(5, [] { return GameModeState == GM_SESSION_NEW; }) < 0) return false;
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = (u8)character2;
    return Until(90, [] { return StageLoopState == 16; }) >= 0;
}

s32 VoiceRequests(s32 clip) {
    s32 n = 0;
    if (!MusicStatePtr) return 0;
    for (VoiceChannel& v : MusicStatePtr->voice)
        if (v.clip == clip) {
            n++;
            v.clip = -1;
        }
    return n;
}
