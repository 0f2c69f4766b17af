// The keep-destroyed destructor (see camend.h).
#include "src/stg27_Nimbrel/camend.h"

#include "src/set.h"
#include "src/task.h"

void CamEnd(Task* task) {
    if (!task || !task->setStatus || !task->data1) return;
    if (task->data1->action == 1) task->setStatus->userByte = 1;
}
