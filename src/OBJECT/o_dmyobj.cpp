// The placeholder object.
#include "src/OBJECT/o_dmyobj.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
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

// The entry of the display list with this kind and id, or null.
namespace {
void* Entry(s32 kind, s32 id) {
    for (const DmyObjEntry* e = DmyObjList; e; e = e->next)
        if (e->kind == kind && e->id == id) return e->data;
    return nullptr;
}
} // namespace

// The list's model of the id in SET parameter 1, with that id's texture list, at the object's
// place; nothing while the list holds none (it stays empty in this program).
void DmyObjDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !DmyObjList) return;
    const s32 id = SetParamInt(d->scale.x);
    KZS_OBJECT* model = static_cast<KZS_OBJECT*>(Entry(1, id));
    if (!model || !kzPushMatrix()) return;
    if (auto* tex = static_cast<KZS_TEXTURE_LIST*>(Entry(0, id))) kzSetTextureList(tex);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzDrawObject(model);
    kzPopMatrix();
}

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
