// Scenarios through the program's own path (see game_scenario.h).
#include "tests/support/game_scenario.h"

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzpad.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/step_runner.h"

void GameScenario::Start() {
    StageFixtureWrite(res, stage);
    GameModeInit();
    started_ = true;
    ASSERT_EQ(LoadDataLibrary(), 1);
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    pads.Start();
}

void GameScenario::TearDown() {
    StageFixtureReset();
    if (!started_) return;
    ModuleEnd();
    TaskReleaseAll();
    StageSessionEnd();
    DataLibraryUnload();
    GameShutdown();
    VertexBatchBufferFree();
}

void GameScenario::Frame() {
    kzReadPads();
    GameModeStep();
    VertexBatchReset();
}

int GameScenario::Until(int frames, const std::function<bool()>& done) {
    return RunUntil(frames, done, [this] { Frame(); });
}
