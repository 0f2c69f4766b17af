// The garden's small collision helpers for creatures and their objects: the body-shape mark a
// behaviour sets before it poses the creature, and the first toucher of a shape by tag.
#include "src/Pemu/pemu.h"
#include <initializer_list>

#include "src/c_colli.h"

ColliShape* PemuColliShape1Mark(Task* task) {
    ColliInfo* c = task && task->data1 ? task->data1->colli : nullptr;
    if (!c || !c->shapes || c->shapeCount < 2) return nullptr;
    c->shapes[1].pushMask |= 0x70;
    return &c->shapes[1];
}

ColliShape* PemuColliShape1Unmark(Task* task) {
    ColliInfo* c = task && task->data1 ? task->data1->colli : nullptr;
    if (!c || !c->shapes || c->shapeCount < 2) return nullptr;
    c->shapes[1].pushMask &= 0x8F;
    return &c->shapes[1];
}

namespace {
// Shapes 0 and 2 (the notice range and the carried shape) with the body bits of the status word.
void BodyShapes(Task* task, bool on) {
    if (!task || !task->data1) return;
    if (on) {
        task->data1->status |= 0x240;
    } else {
        task->data1->status &= ~0x240;
    }
    ColliInfo* c = task->data1->colli;
    if (!c || !c->shapes) return;
    for (s32 n : {0, 2}) {
        if (n >= c->shapeCount) continue;
        if (on) {
            c->shapes[n].attr &= ~COLLI_ATTR_DISABLED;
        } else {
            c->shapes[n].attr |= COLLI_ATTR_DISABLED;
        }
    }
}
} // namespace

void PemuColliBodyOn(Task* task) {
    BodyShapes(task, true);
}

void PemuColliBodyOff(Task* task) {
    BodyShapes(task, false);
}

Task* ColliFirstHitOnShapeByTag(Task* task, s32 shape, u8 tag) {
    if (!task || !task->data1 || !task->data1->colli) return nullptr;
    ColliHitCursorReset();
    const ColliHit* h = ColliHitOnShapeByTag(task, shape, tag);
    return h ? h->other : nullptr;
}
