// The garden's small collision helpers for creatures and their objects: the body-shape mark a
// behaviour sets before it poses the creature, and the first toucher of a shape by tag.
#include "src/Pemu/pemu.h"
#include "src/c_colli.h"

ColliShape* PemuColliShape1Mark(Task* task) {
    ColliInfo* c = task && task->data1 ? task->data1->colli : nullptr;
    if (!c || !c->shapes || c->shapeCount < 2) return nullptr;
    c->shapes[1].pushMask |= 0x70;
    return &c->shapes[1];
}

Task* ColliFirstHitOnShapeByTag(Task* task, s32 shape, u8 tag) {
    if (!task || !task->data1 || !task->data1->colli) return nullptr;
    ColliHitCursorReset();
    const ColliHit* h = ColliHitOnShapeByTag(task, shape, tag);
    return h ? h->other : nullptr;
}
