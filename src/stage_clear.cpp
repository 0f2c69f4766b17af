// Stage clear and the next stage: the minimal stand-in (see stage_clear.h).
#include "src/stage_clear.h"

#include "src/stage_loop.h"
#include "src/stage_play.h"

void NextStageChoose() {
    StageLoopState = TwoPlayerMode ? 14 : 8;
}

void StageClearByPlayer(s32) {
    StageCleared = 1;
}
