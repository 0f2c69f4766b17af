// Stage 22's table decoration (see o_cg_kaz3.h).
#include "src/stg22_Fennick/o_cg_kaz3.h"

#include "src/set.h"
#include "src/task.h"

// Clears the slots without freeing what they point at, and saves the index only when status and
// data exist.
void DecoTableFree(Task* task) {
    if (!task) return;
    task->work64 = nullptr;
    task->work56 = nullptr;
    task->work16 = nullptr;
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
}
