// Collision records.
#include "src/c_colli.h"

#include "src/memmgr.h"
#include "src/task.h"

namespace {
const char* const kColliFile = "c_colli";
}

void ColliDetach(Task* task) {
    TaskData1* data = task ? task->data1 : nullptr;
    ColliInfo* info = data ? data->colli : nullptr;
    if (!info) return;
    if ((info->flags & COLLI_OWNS_SHAPES) && info->shapes) {
        MemFreeG(info->shapes, kColliFile, 6663);
        info->shapes = nullptr;
    }
    MemFreeG(info, kColliFile, 6666);
    data->colli = nullptr;
}
