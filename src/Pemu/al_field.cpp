// Interaction fields: short-lived invisible spheres with a tag by which creatures and garden
// objects tell each other what is going on at a place (a song, a dance, the television, a
// courtship). A field lives for a number of frames, or until its parent creature goes or changes
// its behaviour.
#include <cmath>

#include "src/Kzutil/kzprim.h"
#include "src/Pemu/pemu.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/task.h"

s32 FieldDebugSwitch = 0;

namespace {
enum : s32 { FIELD_LIST_KIND = 3 };

void FieldSetup(Task* task, s32 tag, const KZS_VECTOR* position, f32 radius, s32 lifetime) {
    TaskData1* d = task->data1;
    // A field marks a place: nothing pushes it away (push refusals 0xF0).
    const ColliShape shape = {static_cast<u8>(tag), COLLI_FORM_SPHERE, 0xF0, 0, 0, {0.0f, 0.0f, 0.0f}, radius, 0.0f, 0.0f, 0, {0, 0, 0}};
    if (!ColliAttach(task, &shape, 1, FIELD_LIST_KIND)) GameLogWarn("AlFieldCreate: no collision for a field of tag %d", tag);
    task->disp = AlFieldDisplay;
    if (position) d->pos = *position;
    d->scale.x = radius;
    if (lifetime > 0) {
        d->index = 1;
        d->timer = static_cast<s16>(lifetime > 32767 ? 32767 : lifetime);
    } else {
        d->index = 0;
    }
    d->ang[0] = 0;
}

void FieldNoDestruct(Task*) {}

// A field that moves with its owner: it stands where the owner stands in every frame.
void FieldFollowExec(Task* task) {
    if (task->parent && task->parent->data1) task->data1->pos = task->parent->data1->pos;
    ColliEnlist(task);
}
} // namespace

Task* AlFieldCreate(s32 tag, const KZS_VECTOR* position, f32 radius, s32 lifetime) {
    Task* task = TaskSpawn(TASK_DATA1, 2, AlFieldExec, "AL_FieldExecutor");
    if (!task) return nullptr;
    task->dest = FieldNoDestruct;
    FieldSetup(task, tag, position, radius, lifetime);
    return task;
}

Task* AlFieldAttach(s32 lifetime, const KZS_VECTOR* position, Task* creature, s32 tag, f32 radius) {
    if (!creature || !creature->data1) return nullptr;
    Task* task = TaskSpawnChild(TASK_DATA1, AlFieldExec, creature);
    if (!task) return nullptr;
    task->name = "AL_FieldExecutor";
    task->dest = AlFieldDetach;
    FieldSetup(task, tag, position, radius, lifetime);
    PemuWork* w = PemuWorkOf(creature);
    if (w->attachedTaskB && w->attachedTaskB != task) TaskRetire(w->attachedTaskB);
    w->attachedTaskB = task;
    return task;
}

void AlFieldExec(Task* task) {
    TaskData1* d = task->data1;
    ColliEnlist(task); // touchable in this frame's pass even when it goes now
    if (d->index) {
        if (d->timer == 0) {
            TaskRetire(task);
        } else {
            --d->timer;
        }
    }
}

void AlFieldDisplay(Task* task) {
    if (!FieldDebugSwitch) return;
    // A translucent orange sphere of the field's radius: eight bands of sixteen steps.
    const TaskData1* d = task->data1;
    const f32 r = d->scale.x;
    constexpr s32 kBands = 8, kSteps = 16;
    constexpr f32 kPi = 3.14159265f;
    KzWorldColVertex strip[2 * (kSteps + 1)];
    kzBeginPolygon3D(1);
    for (s32 b = 0; b < kBands; ++b) {
        for (s32 i = 0; i <= kSteps; ++i) {
            const f32 around = 2.0f * kPi * static_cast<f32>(i) / kSteps;
            for (s32 k = 0; k < 2; ++k) {
                const f32 up = kPi * static_cast<f32>(b + k) / kBands;
                KzWorldColVertex& v = strip[2 * i + k];
                v.x = d->pos.x + r * std::sin(up) * std::sin(around);
                v.y = d->pos.y + r * std::cos(up);
                v.z = d->pos.z + r * std::sin(up) * std::cos(around);
                v.colour = 0x40FF8000u;
            }
        }
        kzDrawColorStrip3D(strip, 2 * (kSteps + 1));
    }
}

void AlFieldDetach(Task* task) {
    Task* parent = task->parent;
    if (!parent || !parent->data1) return;
    PemuWork* w = PemuWorkOf(parent);
    if (w->attachedTaskB == task) w->attachedTaskB = nullptr;
}

void AlFieldFollowKeep(Task* owner, s32 tag, f32 radius, s32 on) {
    if (!owner || !owner->data1) return;
    Task* found = nullptr;
    if (Task* first = owner->child) {
        Task* c = first;
        do {
            const ColliInfo* ci = c->data1 ? c->data1->colli : nullptr;
            if (c->exec == FieldFollowExec && ci && ci->shapes && ci->shapes[0].tag == tag) found = c;
            c = c->next;
        } while (c && c != first && !found);
    }
    if (found && !on) TaskRetire(found);
    if (found || !on) return;
    Task* task = TaskSpawnChild(TASK_DATA1, FieldFollowExec, owner);
    if (!task) return;
    task->name = "AL_FieldExecutor";
    task->dest = FieldNoDestruct;
    FieldSetup(task, tag, &owner->data1->pos, radius, 0);
}
