// A carriable object for the player tests (see carry_object.h).
#include "tests/support/carry_object.h"

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"

namespace {
// Builds a liftable task by copying the stock shapes, attaching them through ColliTestObject and
// adding the 64-byte work record. Its exec does nothing but enlist it.
void CarryObjectExec(Task* task) {
    ColliEnlist(task);
}
} // namespace

Task* CarryObjectCreate(u8 kind, KZS_VECTOR pos, u8 shapeTag) {
    ColliShape shapes[HOLDABLE_SHAPE_COUNT];
    for (s32 i = 0; i < HOLDABLE_SHAPE_COUNT; i++)
        shapes[i] = ComObjHoldableShapes(0)[i];
    // Changes only the local copy, so the stock shapes keep their own tag.
    shapes[0].tag = shapeTag;
    Task* task = ColliTestObject(HOLDABLE_COLLI_KIND, shapes, HOLDABLE_SHAPE_COUNT, pos);
    if (!task) return nullptr;
    task->work64 = TaskWork64New();
    if (!task->work64) {
        // Without its work record the task is given back, not returned half made.
        TaskRelease(task);
        return nullptr;
    }
    task->exec = CarryObjectExec;
    task->data1->kind = kind;
    task->data1->status = 0x40;
    return task;
}
