// Kart course rings ("CART RING"), ring lines ("G RING") and dash panels ("DASH PANEL"). A ring
// gives a player kart one ring and one boost ring; a CPU kart only takes it away. A dash panel
// pushes every kart on it each step and sounds at most every 30 steps.
#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cart_objects.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {
const ColliShape kRingShape = {0, 0, 0, 0, 0x240000, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kDashShape = {0, 6, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 20.0f, 20.0f, 0.0f, 0, {0, 0x4000, 0}};
enum : s32 { RING_LINE_MAX = 64 };

// The racing karts among this step's hits (each once).
template <class F> void ForKartHits(Task* task, F&& f) {
    const ColliInfo* c = task->data1 ? task->data1->colli : nullptr;
    if (!c || !(c->flags & COLLI_HIT)) return;
    for (s32 i = 0; i < c->hitCount && i < COLLI_HIT_MAX; ++i) {
        Task* other = c->hits[i].other;
        if (!KartWorkOf(other)) continue;
        bool seen = false;
        for (s32 j = 0; j < i; ++j)
            seen = seen || c->hits[j].other == other;
        if (!seen) f(other);
    }
}
} // namespace

void CartRingExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    switch (d->action) {
    case 0:
        task->dest = NullRoutine;
        ColliAttach(task, &kRingShape, 1, 5);
        d->action = 1;
        break;
    case 1:
        d->scale = {0.0f, 0.0f, 0.0f};
        d->action = 2;
        break;
    case 2:
        d->scale.x += 1.0f / 30.0f;
        if (d->scale.x > 1.0f) d->scale.x = 1.0f;
        d->scale.y = d->scale.z = d->scale.x;
        ForKartHits(task, [&](Task* kart) {
            if (d->action != 2) return;
            d->action = 3;
            KartWork* w = KartWorkOf(kart);
            if (!w->args.isPlayer) return; // a CPU kart takes the ring away and gets nothing
            RingsAdd(w->pad, 1);
            SeStart(0x8005, nullptr, 0, 0);
            w->boostRings++;
        });
        if (d->action == 2) ColliEnlist(task);
        break;
    case 3:
        d->action = 4;
        d->timer = 3600;
        break;
    case 4:
        if (--d->timer <= 0) d->action = 1;
        break;
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    d->ang[1] = (s32)(u16)(d->ang[1] + 364);
}

Task* KartRingCreate(const KZS_VECTOR& pos) {
    Task* t = TaskNewLinked(2, CartRingExec, "CartRingExec");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    t->data1->pos = pos;
    return t;
}

void KartRingLineExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    s32 n = d->ang[0];
    if (n < 0 || n > RING_LINE_MAX) {
        GameLogWarn("cart: a ring line of %d rings is out of range; %d are made", n, n < 0 ? 0 : RING_LINE_MAX);
        n = n < 0 ? 0 : RING_LINE_MAX;
    }
    KZS_VECTOR at = d->pos;
    for (s32 i = 0; i < n; ++i) {
        KartRingCreate(at);
        at = {at.x + d->scale.x, at.y + d->scale.y, at.z + d->scale.z};
    }
    if (task->setStatus)
        SetObjectRetireNoRespawn(task);
    else
        task->exec = TaskRelease;
}

void KartDashPanelExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == 0) {
        task->dest = NullRoutine;
        ColliAttach(task, &kDashShape, 1, 4);
        d->timer = 0;
        d->action = 1;
        return;
    }
    if (d->timer > 0) d->timer--;
    ForKartHits(task, [&](Task* kart) {
        const f32 c = kzCos(d->ang[1]), s = kzSin(d->ang[1]);
        const KZS_VECTOR push = {-d->scale.x * s, 0.0f, -d->scale.x * c};
        KartPanelPush(kart, push);
        KartWork* w = KartWorkOf(kart);
        if (w->args.isPlayer) VibStart(w->pad, 15, 0, 4);
        if (d->timer == 0 && KartKindSound(kart, 0)) d->timer = 30;
    });
    ColliEnlist(task);
}
