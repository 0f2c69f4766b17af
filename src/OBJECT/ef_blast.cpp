// Blast spheres: the "ExpManExec" manager and its list of growing blasts.
#include "src/OBJECT/ef_blast.h"

#include <cmath>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/play_counters.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

namespace {
const char kFile[] = "ef_blast";

BlastRecord* Head(const Task* task) {
    return SlotAs<BlastRecord*>(task->work56);
}
void HeadSet(Task* task, BlastRecord* head) {
    SlotSet(task->work56, head);
}
} // namespace

Task* ExplosionManager = nullptr;

BlastRecord* ExplosionAdd(const KZS_VECTOR* position, f32 maxRadius) {
    if (!position) return nullptr;
    if (!TaskManagerLive(&ExplosionManager)) {
        Task* t = TaskNewLinked(3, ExplosionManagerExec, "ExpManExec");
        if (!t) return nullptr;
        t->data1 = TaskData1New();
        if (!t->data1) {
            TaskRelease(t);
            return nullptr;
        }
        t->disp = ExplosionManagerDraw;
        t->dest = ExplosionManagerFree;
        ExplosionManager = t;
    }
    if (!EnemyHitHook) EnemyHitHook = ExplosionHitTest;
    // The sphere draws with the explosion archive, which only the stages with exploding enemies
    // and objects load at their init; an item bomb may blow up on any other (loaded once).
    ExplosionTexLoad();
    // A maximum made from damaged data (a model radius that is not a number, or infinite) would
    // never be passed: the blast would grow without end and take every enemy of the stage. It
    // ends at its first step instead.
    if (!std::isfinite(maxRadius)) {
        GameLogRefuse("blast", "ExplosionAdd: maximum radius %g is not a finite number; the blast ends at once",
                      (double)maxRadius);
        maxRadius = 0.0f;
    }
    BlastRecord* r = static_cast<BlastRecord*>(MemCallocG(1, sizeof(BlastRecord), kFile, 0));
    if (!r) return nullptr;
    r->pos = *position;
    r->maxRadius = maxRadius;
    r->next = Head(ExplosionManager);
    HeadSet(ExplosionManager, r);
    return r;
}

BlastRecord* ItemBomb(const KZS_VECTOR* position) {
    return ExplosionAdd(position, 500.0f);
}

s32 ExplosionHitTest(const KZS_VECTOR* point) {
    if (!ExplosionManager || !point) return 0;
    for (const BlastRecord* r = Head(ExplosionManager); r; r = r->next) {
        const f32 dx = point->x - r->pos.x, dy = point->y - r->pos.y, dz = point->z - r->pos.z;
        const f32 sq = dx * dx + dy * dy + dz * dz;
        const f32 d = sq < 0.025f ? 0.0f : std::sqrt(sq);
        if (d < r->radius) return 1;
    }
    return 0;
}

void ExplosionManagerExec(Task* task) {
    BlastRecord* prev = nullptr;
    BlastRecord* r = Head(task);
    while (r) {
        BlastRecord* next = r->next;
        r->radius += 10.0f;
        if (r->radius > r->maxRadius) {
            r->radius = r->maxRadius;
            if (prev)
                prev->next = next;
            else
                HeadSet(task, next);
            MemFreeG(r, kFile, 0);
        } else {
            prev = r;
        }
        r = next;
    }
    if (!Head(task)) task->exec = TaskRelease;
}

// Each blast at its place, turning about y with the frame count, as a sphere of its radius that
// fades toward yellow as it nears its end.
void ExplosionManagerDraw(Task* task) {
    for (const BlastRecord* r = Head(task); r; r = r->next) {
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, r->pos.x, r->pos.y, r->pos.z);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(GameFrameCount * 288));
        ExplosionSphereDraw(r->radius, r->maxRadius > 0.0f ? r->radius / r->maxRadius : 1.0f);
        kzPopMatrix();
    }
}

void ExplosionManagerFree(Task* task) {
    BlastRecord* r = Head(task);
    while (r) {
        BlastRecord* next = r->next;
        MemFreeG(r, kFile, 0);
        r = next;
    }
    task->work56 = nullptr;
    // A manager made after this one retired offers the hit test now.
    if (TaskManagerForget(task, &ExplosionManager) && EnemyHitHook == ExplosionHitTest) EnemyHitHook = nullptr;
}
