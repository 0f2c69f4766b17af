// A carriable object for the player tests (see carry_object.h).
#include "tests/support/carry_object.h"

#include "src/c_colli.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"

namespace {
void CarryObjectExec(Task* task) {
    ColliEnlist(task);
}
} // namespace

Task* CarryObjectCreate(u8 kind, KZS_VECTOR pos, u8 shapeTag, s32 colliKind) {
    ColliShape shape = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    shape.tag = shapeTag;
    Task* task = ColliTestObject(colliKind, &shape, 1, pos);
    if (!task) return nullptr;
    task->work64 = TaskWork64New();
    if (!task->work64) {
        TaskRelease(task);
        return nullptr;
    }
    task->exec = CarryObjectExec;
    task->data1->kind = kind;
    task->data1->status = 0x40;
    return task;
}
