// The cockpit weak point of a mech boss: a child task with one enemy shape that follows a point
// and angles kept by the boss, lockable by the player's walker while it is close enough to the
// arena centre, switched off from a hit until the boss restores it.
#include <cmath>

#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/task.h"

namespace {
const char* const kFile = "b_grobo_pit";

// Form 6, vulnerable with the rotation order bit, attack 1 / defence 0, damaged by kinds 5 and 7.
const ColliShape kShapes[GROBO_KIND_COUNT] = {
    {0, COLLI_FORM_CAPSULE, 0, 0xA1, 0x600, {0.0f, 0.0f, 7.0f}, 6.5f, 2.5f, 0.0f, 0, {0, 22528, 0}},
    {0, COLLI_FORM_CAPSULE, 0, 0xA1, 0x600, {0.0f, 0.0f, 8.0f}, 5.5f, 2.0f, 0.0f, 0, {0, 24576, 0}},
    {0, COLLI_FORM_CAPSULE, 0, 0xA1, 0x600, {0.0f, 3.0f, 10.0f}, 5.5f, 3.6f, 0.0f, 0, {0, 24576, 0}},
};

struct PitWork {
    KZS_VECTOR* position;
    s32* angles;
    u32 spare;
};
static_assert(sizeof(PitWork) == 12);

PitWork* WorkOf(const Task* t) {
    return t ? SlotAs<PitWork*>(t->work16) : nullptr;
}

void Lockable(Task* pit, bool on) {
    TaskData1* d = pit->data1;
    if (on) {
        d->status |= GROBO_PIT_LOCKABLE;
        if (d->colli) d->colli->flags |= COLLI_NEAR_LIST;
    } else {
        d->status &= (u16)~GROBO_PIT_LOCKABLE;
        if (d->colli) d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    }
}
} // namespace

Task* GroboPitCreate(Task* boss, const GroboPitDesc* desc) {
    if (!boss || !desc || desc->kind >= GROBO_KIND_COUNT) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, GroboPitExec, boss);
    if (!t) return nullptr;
    auto* w = static_cast<PitWork*>(MemCallocG(1, sizeof(PitWork), kFile, 114));
    if (!t->data1 || !w) {
        if (w) MemFreeG(w, kFile, 114);
        TaskRetire(t);
        return nullptr;
    }
    w->position = desc->position;
    w->angles = desc->angles;
    SlotSet(t->work16, w);
    t->dest = NullRoutine;
    TaskData1* d = t->data1;
    if (w->position) d->pos = *w->position;
    ColliAttach(t, &kShapes[desc->kind], 1, 2);
    d->scale.x = desc->limit;
    d->byte3 = desc->kind;
    Lockable(t, true);
    ColliSetRadius(t, nullptr, 80.0f);
    return t;
}

void GroboPitHit(Task* pit) {
    if (!pit || !pit->data1) return;
    GroboShapesMark(pit);
    Lockable(pit, false);
    pit->data1->status |= GROBO_PIT_OFF;
}

void GroboPitRestore(Task* pit) {
    if (!pit || !pit->data1) return;
    TaskData1* d = pit->data1;
    const u8 s = kShapes[d->byte3 < GROBO_KIND_COUNT ? d->byte3 : 0].state;
    const u8 levels[2] = {(u8)(s & 3), (u8)((s >> 2) & 3)};
    GroboShapesSet(pit, levels);
    Lockable(pit, true);
    ColliSetRadius(pit, nullptr, 80.0f);
    d->status &= (u16)~GROBO_PIT_OFF;
}

void GroboPitExec(Task* task) {
    TaskData1* d = task->data1;
    PitWork* w = WorkOf(task);
    if (!d || !w) return;
    if (w->position) d->pos = *w->position;
    if (w->angles)
        for (s32 i = 0; i < 3; i++)
            d->ang[i] = w->angles[i];
    if (!(d->status & GROBO_PIT_OFF)) {
        const f32 r = std::sqrt(d->pos.x * d->pos.x + d->pos.z * d->pos.z);
        if ((d->status & GROBO_PIT_LOCKABLE) && r > d->scale.x)
            Lockable(task, false);
        else if (!(d->status & GROBO_PIT_LOCKABLE) && r < d->scale.x)
            Lockable(task, true);
    }
    ColliEnlist(task);
}
