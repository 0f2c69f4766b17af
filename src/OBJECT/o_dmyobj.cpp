// The placeholder object.
#include "src/OBJECT/o_dmyobj.h"

#include "src/OBJECT/comobj.h"
#include "src/memmgr.h"
#include "src/task.h"

s32 DmyObjCount = 0;
DmyObjEntry* DmyObjList = nullptr;
u8 DmyObjHandOverServed = 0;

namespace {
const char kFile[] = "o_dmyobj";
} // namespace

void DmyObjCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->disp = DmyObjDisplay;
    task->exec = DmyObjExec;
    task->dest = DmyObjDestroy;
    task->data1->index = 0;
    DmyObjCount++;
    DmyObjHandOverServed = 1;
}

void DmyObjExec(Task* task) {
    ComObjCull(task);
}

void DmyObjDisplay(Task*) {}

void DmyObjDestroy(Task*) {
    DmyObjCount--;
    if (DmyObjCount > 0) return;
    DmyObjCount = 0;
    while (DmyObjEntry* e = DmyObjList) {
        DmyObjList = e->next;
        if (e->data) MemFreeG(e->data, kFile, 120);
        MemFreeG(e, kFile, 121);
    }
}
