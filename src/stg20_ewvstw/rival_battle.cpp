// The rival battle stages' exec (see rival_battle.h).
#include "src/stg20_ewvstw/rival_battle.h"

#include "src/Camera/camera_modes.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"

f32 RivalBattlePointHeight() {
    return StageNumber == 19 ? 10.0f : 18.0f;
}

void RivalBattlePointPush(const KZS_VECTOR* point) {
    CameraBossPointRequest r{};
    r.point = point;
    r.distance = 50.0f;
    r.height = 50.0f;
    r.adjust = 10;
    r.colli = 1;
    r.look = 0;
    r.aim = 0.5f;
    r.targetHeight = 20.0f;
    r.toPlayer = 0;
    CameraPushBossPoint(0, &r);
}

void RivalBattleExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == 0) {
        RivalBattlePointPush(&d->pos);
        d->action = 1;
    }
    if (d->action == 1 && PlayerData1Tbl[1]) {
        d->pos = PlayerData1Tbl[1]->pos;
        d->pos.y += RivalBattlePointHeight();
    }
}
