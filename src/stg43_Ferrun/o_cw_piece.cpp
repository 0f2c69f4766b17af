// MINIMAL STAND-IN: stage 43's platform exec (see o_cw_piece.h).
#include "src/stg43_Ferrun/o_cw_piece.h"

#include "src/OBJECT/comobj.h"
#include "src/task.h"

void Stage43PieceExec(Task* task) {
    if (ComObjCull(task)) return;
    ComObjNearBit(task->data1, &task->data1->pos, 80.0f);
}
