// The placeholder object ("DMYOBJ"): invisible and inert. It counts its live instances and owns
// a shared display list that nothing in this program fills; the last instance frees it.
#pragma once
#include "src/gametypes.h"

struct Task;

// One entry of the shared display list.
struct DmyObjEntry {
    s32 kind; // 0 texture list, 1 model, 2 motion
    s32 id;
    void* data; // owned, in a block of its own
    DmyObjEntry* next;
};

extern s32 DmyObjCount;         // live DMYOBJ tasks
extern DmyObjEntry* DmyObjList; // the shared display list (empty in this program)
extern u8 DmyObjHandOverServed; // the stage set-up's hand-over area has been looked at

void DmyObjCreate(Task* task);
void DmyObjExec(Task* task);
void DmyObjDisplay(Task* task);
void DmyObjDestroy(Task* task);
