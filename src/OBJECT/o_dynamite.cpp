// Dynamite charges: the group table, the blast on a player's attack or explosive shot, the flash
// and the blinking screen marker.
#include "src/OBJECT/o_dynamite.h"

#include <cstring>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzprim.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_blast.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/vibration.h"

DynamiteEntry DynamiteTable[DYNAMITE_MAX];
u8 DynamiteTableReady = 0;
s32 DynamiteBlownCount = 0;

namespace {
const ColliShape kShape = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 0, 0}, 7.0f, 0, 0, 0, {0, 0, 0}};

SetFileEntry* KeyOf(const Task* t) {
    return t->setStatus ? t->setStatus->entry : nullptr;
}

// Touched this step by a player's explosive shot.
bool ShotTouched(Task* t) {
    const ColliInfo* info = t->data1->colli;
    if (!info || !(info->flags & COLLI_HIT)) return false;
    for (s32 i = 0; i < COLLI_HIT_MAX && info->hits[i].otherShape != 255; i++) {
        const Task* other = info->hits[i].other;
        if (other && other->data1 && other->data1->kind == DYNAMITE_SHOT_KIND) return true;
    }
    return false;
}

void DynamiteDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (d->byte3) return;
    const KZS_ANGLE ang[3] = {(KZS_ANGLE)(d->ang[0] & ~0xFF), d->ang[1], d->ang[2]};
    const f32 size[3] = {2.0f, 4.0f, 2.0f};
    DrawModelTransformed(&d->pos, ang, size, 1);
}

void DynamiteFree(Task* task) {
    EnemyTaskDestructor(task);
    const TaskData1* d = task->data1;
    SetStatus* s = task->setStatus;
    if (d && s && d->byte3 == 0 && !(s->flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE))) {
        ScoreAdd(100);
        DynamiteUnregister(task);
    }
}

void Blast(Task* task, s32 holder) {
    TaskData1* d = task->data1;
    d->action = 1;
    d->byte3 = 1;
    ScoreAdd(100);
    ExplosionAdd(&d->pos, 100.0f);
    CreateExplosion(&d->pos, 6);
    SeStartAt(SE_DYNAMITE_BLAST, &d->pos, nullptr, 0, 127);
    DynamiteUnregister(task);
    DynamiteBlownCount++;
    if (holder == 0 || holder == 1) VibStart(holder, 20, 0, 2);
    if (task->setStatus) task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
}

void DynamiteExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    if (d->byte3 > 0) {
        if (++d->byte3 > DYNAMITE_FADE) {
            if (task->setStatus)
                SetObjectRetireNoRespawn(task);
            else
                task->exec = TaskRelease;
        }
        return;
    }
    const EnemyWork* ew = EnemyWorkOf(task);
    const s32 holder = ew ? ew->holder : 255;
    if (((d->status & 0x4) && (holder == 0 || holder == 1)) || ShotTouched(task)) {
        Blast(task, holder);
        return;
    }
    ColliEnlist(task);
}
} // namespace

void DynamiteRegister(Task* task) {
    if (!DynamiteTableReady) {
        std::memset(DynamiteTable, 0, sizeof(DynamiteTable));
        DynamiteTableReady = 1;
    }
    SetFileEntry* key = KeyOf(task);
    if (!key || !task->data1) return;
    for (const DynamiteEntry& e : DynamiteTable)
        if (e.key == key) return;
    for (DynamiteEntry& e : DynamiteTable) {
        if (e.key) continue;
        e = {key, (u32)(task->data1->ang[0] & 0xFF), task->data1->pos.x, task->data1->pos.y,
             task->data1->pos.z};
        return;
    }
}

void DynamiteUnregister(Task* task) {
    SetFileEntry* key = KeyOf(task);
    if (!key) return;
    for (DynamiteEntry& e : DynamiteTable)
        if (e.key == key) e.key = nullptr;
}

s32 DynamiteCountGroup(u32 group) {
    if (!DynamiteTableReady) return 0;
    s32 n = 0;
    for (const DynamiteEntry& e : DynamiteTable)
        if (e.key && e.group == group) n++;
    return n;
}

void DynamiteTableReset() {
    DynamiteTableReady = 0;
    DynamiteBlownCount = 0;
}

void DynamiteCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    ExplosionTexLoad();
    DynamiteRegister(task);
    if (ComObjCull(task)) return;
    task->disp = DynamiteDisplay;
    task->exec = DynamiteExec;
    task->dest = DynamiteFree;
    if (ColliAttach(task, &kShape, 1, 2)) ColliCalcRadius(task);
    EnemyWorkNew(task);
}
