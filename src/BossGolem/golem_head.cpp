// The ring blasts that drop from the golem's head during its stomp: two harmless ones, then one
// whose growing collision hurts the player (see golem.h).
#include "src/BossCommon/boss_draw.h"
#include "src/BossGolem/golem.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_glow.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// Per-ring state, kept in the task's work64 block. Growth and size are multipliers on the ring
// model, and jitter holds two triples of scale factors, one for each drawing pass.
struct HeadRing {
    s32 harmless;
    f32 radiusGrowth, heightGrowth;
    f32 radius, height;
    f32 jitter[6];
    s32 frame;
};
static_assert(sizeof(HeadRing) == 48);

HeadRing* RingOf(Task* t) {
    return reinterpret_cast<HeadRing*>(t->work64);
}
// Rerolled on each update so the ring flickers. A random draw of 0.5 gives a factor of exactly
// 1.0. The second triple is the first times 0.9, which nests the second pass inside the first.
void Jitter(HeadRing* r) {
    for (int i = 0; i < 3; i++) {
        r->jitter[i] = BossRandom() * 0.1f + 0.95f;
        r->jitter[i + 3] = r->jitter[i] * 0.9f;
    }
}

void Exec(Task* task) {
    HeadRing* r = RingOf(task);
    TaskData1* d = task->data1;
    if (!r || !d) return;
    d->pos.y -= r->harmless ? 5.0f : 3.5f;
    // Growth shrinks by 5% a step, so the size levels off instead of running away. After its 45
    // steps the hurting ring's radius is about 10.9, which makes the cylinder about 136 wide in
    // radius.
    if (r->frame < (r->harmless ? 40 : 45)) {
        r->radius += r->radiusGrowth;
        r->height += r->heightGrowth;
        r->radiusGrowth *= 0.95f;
        r->heightGrowth *= 0.95f;
        if (!r->harmless && d->colli) {
            d->colli->shapes[0].a = r->radius * 12.5f;
            d->colli->shapes[0].b = r->height * 6.0f;
            ColliCalcRadius(task);
        }
    }
    Jitter(r);
    r->frame++;
    // The last update only hands the task over to TaskRelease and does not enlist the collision
    // again. Until then the hurting ring is enlisted anew each frame, even after its growth has
    // stopped.
    if (r->frame > (r->harmless ? 50 : 60))
        task->exec = TaskRelease;
    else if (!r->harmless)
        ColliEnlist(task);
}

void Display(Task* task) {
    const HeadRing* r = RingOf(task);
    const TaskData1* d = task->data1;
    // Drawn only with the ring's own list, as the crown's ring is.
    if (!r || !d || !GolemModels.ring || !DataTextureListHolds(GolemModels.ringTex, "StompRingDisplay"))
        return;
    // Full strength up to frame 39, then a linear fade over 20 frames: frame 50 gives 0.5, or 0.1
    // for a harmless ring.
    f32 alpha = r->frame < 40 ? 1.0f : (f32)(60 - r->frame) / 20.0f;
    if (r->harmless) alpha *= 0.2f;
    for (int pass = 0; pass < 2; pass++) {
        if (!kzPushMatrix()) return;
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        // The second pass runs 0x4000 ahead, the same as 16 frames of spin, so the two copies do
        // not line up.
        kzRotateY(m, (KZS_ANGLE)(GameFrameCount * 1024 + pass * 0x4000));
        ConstMaterialColour = {alpha, 1.0f, 1.0f, 1.0f};
        DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
        AdditiveBlendBegin();
        kzSetTextureList(GolemModels.ringTex);
        const f32* j = &r->jitter[pass * 3];
        const KZS_VECTOR s = {r->radius * j[0], r->height * j[1], r->radius * j[2]};
        DrawModelScaled(&s, GolemModels.ring);
        AdditiveBlendEnd();
        DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
        kzPopMatrix();
    }
}
} // namespace

Task* HeadRingCreate(Task* golem, s32 harmless) {
    if (!golem) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, Exec, golem);
    if (!t) return nullptr;
    t->disp = Display;
    t->dest = NullRoutine;
    HeadRing* r = RingOf(t);
    *r = {};
    r->harmless = harmless ? 1 : 0;
    r->radiusGrowth = harmless ? 0.5f : 0.55f;
    r->heightGrowth = harmless ? 0.15f : 0.2f;
    r->radius = r->height = 1.0f;
    // The record was just cleared, so without this a display before the first update would scale
    // the model by zero.
    Jitter(r);
    const KZS_VECTOR local = {0.0f, 100.0f, 0.0f};
    // The head's position is read once, here. Afterwards the ring only falls and no longer follows
    // the head.
    kzCalcPoint(&GolemHeadMatrix, &t->data1->pos, &local, 0);
    if (!harmless) {
        // The sizes match radius and height 1.0 under the factors Exec uses, 12.5 and 6.0.
        GolemShapeAttach(t, COLLI_FORM_CYLINDER, 0x400, 0x23, 12.5f, 6.0f, 4); // the hurting ring
        SeStart((SeId)8, golem, 0, 0);
        SeSetVolume(golem, (SeId)8, 125);
    }
    return t;
}
