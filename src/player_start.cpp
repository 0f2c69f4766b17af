// Player start positions and check points: the minimal stand-in (see player_start.h).
#include "src/player_start.h"

#include "src/figure/figure_standin.h"
#include "src/menu/frontend.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/card_standins.h"
#include "src/task.h"

namespace {
// The start of every stage: the origin, heading 0.
void PutAtStart(s32 player) {
    TaskData1* d = PlayerData1Tbl[player];
    if (!d) return;
    d->pos = {0.0f, 0.0f, 0.0f};
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    d->status = 0;
    if (PlayerWorkTbl[player]) PlayerWorkTbl[player]->status = 0;
}
} // namespace

void PlayersCreate() {
    if (!PlayerTaskTbl[0]) CharacterCreate(0, Player1Char);
    PutAtStart(0);
    if (TwoPlayerMode) {
        if (!PlayerTaskTbl[1]) CharacterCreate(1, Player2Char);
        PutAtStart(1);
    }
}

void PlayersRestart() {
    if (!RestartKeep) {
        RingsRestore();
        Score = SavedScore;
        if (HudRecord) HudRecord->score = Score;
    }
    for (s32 p = 0; p < 2; p++)
        if (PlayerTaskTbl[p]) PutAtStart(p);
}

void CheckpointClear(s32) {}

void StageNumberSet(s16 stage) {
    StageNumber = stage;
}
