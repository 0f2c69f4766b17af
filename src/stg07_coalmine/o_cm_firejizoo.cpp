// Stage 7's fire statue (see o_cm_firejizoo.h).
#include "src/stg07_coalmine/o_cm_firejizoo.h"

#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/task.h"

// Reuses stage 5's statue, swapping in its own exec only once FireJizooCreate has installed the
// standard one.
void Stg07StatueCreate(Task* task) {
    FireJizooCreate(task);
    if (task->exec == FireJizooExec) task->exec = Stg07StatueExec;
}

void Stg07StatueExec(Task* task) {
    FireJizooStep(task, true);
}
