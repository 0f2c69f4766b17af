// The board switch (see o_boardcol.h).
#include "src/stg13_brisvale/o_boardcol.h"

#include "src/Kzutil/kzgeom.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/task.h"

// Sends a player who comes near a request to mount or leave his board, noting him in one bit of
// the action byte so that the request is not repeated.
void BoardSwitchCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    task->exec = BoardSwitchExec;
    task->dest = NullRoutine;
}

void BoardSwitchExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    const bool on = (d->ang[0] & 1) != 0;
    for (s32 pl = 0; pl < 2; pl++) {
        const TaskData1* p = PlayerData1Tbl[pl];
        if (!p) continue;
        const u8 bit = (u8)(1u << pl);
        if (kzDistance(&d->pos, &p->pos) < d->scale.x + 10.0f && !(d->action & bit)) {
            d->action |= bit;
            PlayerRequest(pl, on ? 34 : 15, 0);
        }
        // The bit is cleared while the player is in the state this switch asks for: riding for an
        // on switch, not riding for an off switch.
        if (TwoPlayerMode) {
            const bool riding = p->action >= 76 && p->action <= 82;
            if ((riding && on) || (!riding && !on)) d->action &= (u8)~bit;
        }
    }
}
