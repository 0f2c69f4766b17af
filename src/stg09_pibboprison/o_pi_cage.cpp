// Cage gates (see o_pi_cage.h). The kind is kept in the task's last record word.
#include "src/stg09_pibboprison/o_pi_cage.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
const char kFile[] = "o_tp_cage";

ColliShape Box(KZS_VECTOR c, f32 a, f32 b, f32 cc, u32 attr = 0) {
    ColliShape s{};
    s.form = COLLI_FORM_BOX;
    s.pushMask = 0x77;
    s.attr = attr;
    s.centre = c;
    s.a = a;
    s.b = b;
    s.c = cc;
    return s;
}

struct Kind {
    f32 travel; // full travel T
    f32 dustWidth;
    s32 panelShape; // index of the panel among the shapes
    s32 shapeCount;
    ColliShape shapes[4];
};

const Kind kKinds[4] = {
    {39.0f,
     39.0f,
     1,
     4,
     {Box({0, -7, 0}, 44, 5.5f, 10), Box({0, 19.5f, 0}, 44, 19.5f, 5), Box({46, 19.5f, 0}, 5, 24.5f, 10),
      Box({-46, 19.5f, 0}, 5, 24.5f, 10)}},
    {39.0f,
     73.5f,
     1,
     4,
     {Box({0, -7, 0}, 78.5f, 5.5f, 10), Box({0, 19.5f, 0}, 78.5f, 19.5f, 5),
      Box({80.5f, 19.5f, 0}, 5, 24.5f, 10), Box({-80.5f, 19.5f, 0}, 5, 24.5f, 10)}},
    {48.0f, 30.0f, 0, 1, {Box({0, 26, 0}, 35, 26, 5)}},
    {50.0f, 30.0f, 0, 1, {Box({0, 30, 0}, 5, 31, 30, 0x2000)}},
};

u32 KindOf(const Task* task) {
    return task->userWord & 3;
}
u8 Group(const TaskData1* d) {
    return (u8)(d->ang[0] & 0xFF);
}
// The sign of CAGED's slide: rotation z bit 0 set: local +z.
f32 SlideSign(const TaskData1* d) {
    return (d->ang[2] & 1) ? 1.0f : -1.0f;
}

void Create(Task* task, u32 kind) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    CageWork* w = static_cast<CageWork*>(MemCallocG(1, sizeof(CageWork), kFile, 71));
    if (!w) {
        GameLogWarn("cage gate: no memory for its record; it tries again next frame");
        return;
    }
    SlotSet(task->work64, w);
    task->userWord = kind;
    task->exec = CageExec;
    task->disp = CageDisplay;
    task->dest = CageDestroy;
    const Kind& k = kKinds[kind];
    ColliAttach(task, k.shapes, k.shapeCount, 4);
    d->action = CAGE_CLOSED;
    d->timer = 0;
    if (task->setStatus && task->setStatus->userByte) {
        d->action = CAGE_OPEN;
        w->travel = kind == CAGE_KIND_D ? 60.0f : k.travel;
    }
}
} // namespace

CageWork* CageWorkOf(const Task* task) {
    return task ? SlotAs<CageWork*>(task->work64) : nullptr;
}

void CageBCreate(Task* task) {
    Create(task, CAGE_KIND_B);
}
void CageCCreate(Task* task) {
    Create(task, CAGE_KIND_C);
}
void CageCreate(Task* task) {
    Create(task, CAGE_KIND_RISE);
}
void CageDCreate(Task* task) {
    Create(task, CAGE_KIND_D);
}

void CageExec(Task* task) {
    TaskData1* d = task->data1;
    CageWork* w = CageWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    const u32 kind = KindOf(task);
    const Kind& k = kKinds[kind];
    const u8 group = Group(d);
    switch (d->action) {
    case CAGE_CLOSED:
        if (EnemyGroupCount[group] == 0) {
            d->action = CAGE_OPENING;
            d->timer = 0;
        }
        break;
    case CAGE_OPENING:
        w->travel += d->scale.x;
        if (w->travel < k.travel) {
            SeKeepOwned(SE_CAGE_MOVE, d, &d->pos, 1, 100, 3);
            break;
        }
        {
            KZS_ANGLE ang[3] = {0, d->ang[1], kind == CAGE_KIND_D ? 0x4000 : 0};
            KZS_VECTOR at = d->pos;
            if (kind == CAGE_KIND_D) {
                const f32 z = (d->ang[2] & 1) ? w->travel - 25.0f : 25.0f - w->travel;
                KZS_MATRIX m = ComObjIdentity;
                kzRotateY(&m, d->ang[1]);
                const KZS_VECTOR local = {0.0f, 30.0f, z};
                KZS_VECTOR off;
                kzCalcVector(&local, &off, &m);
                at = {at.x + off.x, at.y + off.y, at.z + off.z};
            }
            DustRectBurstD(&at, ang, k.dustWidth, 5.0f, 6.0f, 1.0f, 0.5f);
            SeKeepOwned(SE_CAGE_STOP, d, &d->pos, 1, 100, 60);
            d->action = CAGE_OPEN;
            w->speed += 0.5f;
            d->timer = 0;
        }
        break;
    case CAGE_OPEN:
        w->travel += w->speed;
        w->speed = w->speed * 0.96f - (w->travel - k.travel) * 0.4f;
        if (w->travel >= k.travel) {
            w->travel = k.travel;
            w->speed = -std::fabs(w->speed);
        }
        break;
    default:
        break;
    }
    if (d->action != CAGE_CLOSED && EnemyGroupCount[group] != 0) {
        d->action = CAGE_CLOSED;
        w->travel = 0.0f;
        w->speed = 0.0f;
        d->timer = 0;
    }
    if (!d->colli || d->colli->shapeCount <= (u16)k.panelShape) return;
    ColliShape& panel = d->colli->shapes[k.panelShape];
    switch (kind) {
    case CAGE_KIND_B:
    case CAGE_KIND_C:
        panel.centre.y = 19.5f - w->travel;
        if (d->action != CAGE_OPEN) ColliEnlist(task);
        break;
    case CAGE_KIND_RISE:
        panel.centre.y = 26.0f + w->travel;
        ColliCalcRadius(task);
        ColliEnlist(task);
        break;
    default:
        panel.centre.z = SlideSign(d) * w->travel;
        ColliEnlist(task);
        break;
    }
}

// Frame and panel are stage model data; without them nothing is drawn.
void CageDisplay(Task*) {}

void CageDestroy(Task* task) {
    if (CageWork* w = CageWorkOf(task)) MemFreeG(w, kFile, 176);
    task->work64 = nullptr;
}
