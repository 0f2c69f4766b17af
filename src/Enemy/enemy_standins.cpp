// Enemy services that the stage objects call before the enemy rules are complete.
// Minimal stand-ins: weak definitions, so the enemy code's own definitions take over.
#include "src/Enemy/enemy_standins.h"

#include "src/land.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/task.h"
#include "src/vibration.h"

__attribute__((weak)) void PlayerReboundFromEnemy(s32 i) {
    if (i < 0 || i >= PLAYER_MAX) return;
    const TaskData1* d = PlayerData1Tbl[i];
    const PlayerWork* pw = PlayerWorkTbl[i];
    if (!d || !pw || !(d->status & 0x400) || (d->status & 0x3)) return;
    const bool hero = pw->baseChar == PLBASE_HERO || pw->baseChar == PLBASE_RIVAL;
    const bool hunter = (pw->baseChar == PLBASE_HUNTER || pw->baseChar == PLBASE_HEROINE) &&
                        (d->action == 6 || d->action == 76);
    if (!hero && !hunter) return;
    PlayerSetVelocity(i, -2.0f * GravityDir.x, -2.0f * GravityDir.y, -2.0f * GravityDir.z);
    VibStart(i, 15, 0, 6);
}

__attribute__((weak)) void EnemyUncount(Task* task) {
    if (task) task->work56 = nullptr;
}
