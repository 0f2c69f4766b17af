// Collision fixtures for tests (see colli_inject.h).
#include "tests/support/colli_inject.h"

// Makes shapes, tasks that carry them and hand-written hits. ColliTestTarget builds on
// ColliTestShape and ColliTestObject, and adds an exec that enlists the task. When a step fails
// after the task was spawned, the task is released and null returned.
ColliShape ColliTestShape(u8 form, f32 a, f32 b, f32 c, KZS_VECTOR centre, u32 attr, u8 pushMask, u8 state) {
    ColliShape s{};
    s.form = form;
    s.a = a;
    s.b = b;
    s.c = c;
    s.centre = centre;
    s.attr = attr;
    s.pushMask = pushMask;
    s.state = state;
    return s;
}

Task* ColliTestObject(s32 kind, const ColliShape* shapes, s32 count, KZS_VECTOR pos) {
    Task* task = TaskSpawn(TASK_DATA1, 3, nullptr, "colli");
    if (!task) return nullptr;
    task->data1->pos = pos;
    if (!ColliAttach(task, shapes, count, kind)) {
        TaskRelease(task);
        return nullptr;
    }
    return task;
}

// Needs a task with a collision record; a null task or a missing record gives 0.
s32 ColliInjectHit(Task* task, s32 ownShape, Task* other, s32 otherShape, u16 entryFlags, u16 recordFlags) {
    ColliInfo* info = task && task->data1 ? task->data1->colli : nullptr;
    if (!info) return 0;
    for (ColliHit& hit : info->hits) {
        // 255 marks a free entry, so otherShape must be 0 to 254, or the filled entry would still
        // count as free.
        if (hit.otherShape != 255) continue;
        hit.ownShape = (u8)ownShape;
        hit.otherShape = (u8)otherShape;
        hit.flags = entryFlags;
        hit.other = other;
        info->hitCount++;
        info->flags |= COLLI_HIT | recordFlags;
        return 1;
    }
    return 0;
}

namespace {
void TestTargetExec(Task* task) {
    ColliEnlist(task);
}
} // namespace

Task* ColliTestTarget(s32 kind, KZS_VECTOR pos, f32 r, bool work56) {
    const ColliShape shape = ColliTestShape(COLLI_FORM_SPHERE, r);
    Task* task = ColliTestObject(kind, &shape, 1, pos);
    if (!task) return nullptr;
    task->exec = TestTargetExec;
    // Added with OR, so flags already set on the record survive.
    task->data1->colli->flags |= COLLI_NEAR_LIST;
    if (work56 && !(task->work56 = TaskWork56New())) {
        TaskRelease(task);
        return nullptr;
    }
    return task;
}
