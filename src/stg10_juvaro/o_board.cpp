// The riding board's follow routine (see o_board.h).
#include "src/stg10_juvaro/o_board.h"


#include "src/land.h"
#include "src/player.h"
#include "src/set.h"
#include "src/task.h"

void BoardFollowExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !task->work64) return;
    const s32 pl = d->index & 1;
    const TaskData1* p = PlayerData1Tbl[pl];
    const PlayerWork* pw = PlayerWorkTbl[pl];
    if (!p || !pw) return;
    BoardFollowWork* w = reinterpret_cast<BoardFollowWork*>(task->work64);
    const s32 m = pw->motion.cur;
    if (m >= BOARD_MOTION_FIRST && m <= BOARD_MOTION_LAST) {
        d->pos = p->pos;
        d->ang[0] = p->ang[0];
        d->ang[1] = 0x8000 - p->ang[1];
        d->ang[2] = p->ang[2];
        if (PlayerWork64Tbl[pl]) w->velocity = PlayerMove(PlayerWork64Tbl[pl])->velocity;
        d->action = BOARD_RIDDEN;
        if (pw->motion.mode > 2) {
            w->savedEntry = m;
            w->savedFrame = (s32)pw->motion.frame;
        }
        return;
    }
    if (d->action == BOARD_RIDDEN) d->action = BOARD_DROPPED;
    if (d->action == BOARD_DROPPED) {
        ObjectGravityMove(task);
        SetObjectCullFarSet(task);
    }
}
