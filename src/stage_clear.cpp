// Stage clear and the next stage: the minimal stand-in (see stage_clear.h).
#include "src/stage_clear.h"

#include "src/card.h"
#include "src/player.h"
#include "src/score.h"
#include "src/score_standins.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"

void NextStageChoose() {
    StageLoopState = TwoPlayerMode ? 14 : 8;
}

void StageClearByPlayer(s32 player) {
    PlayEnded = 1;
    ClockStopped = 1;
    StageCleared = 1;
    if (TwoPlayerMode && player >= 0 && player <= 1) {
        if (TwoPlayerWins[player] < 999) TwoPlayerWins[player]++;
        LastWinnerChar = PlayerWorkTbl[player] ? PlayerWorkTbl[player]->baseChar : -1;
    }
    if (PlayModeKind >= 12 && PlayModeKind <= 14) {
        BossTimeRecord();
        const bool last =
            (StageNumber == 42 && PlayModeKind != 14) || (StageNumber == 66 && PlayModeKind == 14);
        if (last) BossTotalStart();
    }
    ResultDisplayStart(player);
}
