// The double fireball of the golem's collapse ("EffectGolemExplosionExec"): two camera-facing
// explosion spheres growing from a start to an end scale over n frames, with dust rings on the
// eighth and the half of its life (see golem.h).
#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolem/golem.h"
#include "src/Camera/camera.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_glow.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/memmgr.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// Laid over the task's 64-byte work block, so it must not outgrow it.
struct GolemExplosion {
    s32 frame;
    f32 outer, inner;
    f32 outerGrowth, innerGrowth;
    f32 frames;
    u32 spare[10];
};
static_assert(sizeof(GolemExplosion) <= 64);

GolemExplosion* Of(Task* t) {
    return reinterpret_cast<GolemExplosion*>(t->work64);
}

void Display(Task* task) {
    const GolemExplosion* e = Of(task);
    const TaskData1* d = task->data1;
    if (!e || !d || e->frames <= 0.0f || !EnemyTexReady(&ExplosionTexList)) return;
    // Runs from 1 at the start to 0 at the end of the life and scales the colours, so the fireball
    // fades out under additive blending.
    const f32 t = (e->frames - (f32)e->frame) / e->frames;
    // The camera of the screen being drawn: the fireball faces each player's own view.
    const CameraView* view = CameraViewDrawn();
    const s32 yaw = view ? view->ang[1] : 0;
    kzSetTextureList(&ExplosionTexList);
    DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
    AdditiveBlendBegin();
    const f32 scales[2] = {e->inner, e->outer};
    const KzColourF colours[2] = {{t, t * 0.5f, t * 0.5f, t * 0.5f}, {t * 0.5f, t, t, t}};
    const u32 uvTimes[2] = {(u32)e->frame / 4, (u32)e->frame / 2}; // the inner sphere turns slower
    for (int i = 0; i < 2; i++) {
        // Both spheres use the same model, so its texture coordinates must be set again before
        // each draw.
        ExplosionUvApply(ExplosionSphereModel(), uvTimes[i]);
        // Leaving the loop, not the function, still restores the blend mode and the draw control
        // below.
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(kzMatrixStack.current, yaw);
        ConstMaterialColour = colours[i];
        ExplosionSphereDraw(scales[i]);
        kzPopMatrix();
    }
    AdditiveBlendEnd();
    DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
}
} // namespace

Task* GolemExplosionCreate(const KZS_VECTOR* position, f32 start, f32 end, s32 frames) {
    if (!position || frames <= 0) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 1, EffectGolemExplosionExec, "EffectGolemExplosionExec");
    if (!t) return nullptr;
    t->disp = Display;
    t->data1->pos = *position;
    GolemExplosion* e = Of(t);
    e->outer = start;
    e->inner = 0.95f * start;
    // The step is the distance divided by the frames, but the frame routine shrinks it by 5
    // percent each time, so the end scale sets the speed and not the final size. From 1 to 4 over
    // 60 frames the first step is 0.05 and the sphere stops near 1.95.
    e->outerGrowth = (end - start) / (f32)frames;
    e->innerGrowth = 0.95f * (end - start) / (f32)frames;
    e->frames = (f32)frames;
    return t;
}

void EffectGolemExplosionExec(Task* task) {
    GolemExplosion* e = Of(task);
    TaskData1* d = task->data1;
    if (!e || !d) return;
    e->outer += e->outerGrowth;
    e->inner += e->innerGrowth;
    e->outerGrowth *= 0.95f;
    e->innerGrowth *= 0.95f;
    ExplosionUvApply(ExplosionSphereModel(), (u32)e->frame / 2);
    const s32 n = (s32)e->frames;
    // The products are truncated: a life of 60 frames gives rings at frames 7 and 30. In a very
    // short life both can fall on the same frame, which then makes one ring.
    if (e->frame == (s32)((f32)n * 0.125f) || e->frame == (s32)((f32)n * 0.5f)) {
        const KZS_VECTOR up = {0.0f, 0.15f, 0.0f};
        // The ring is sized from the scale the outer sphere will have after its next step.
        DustRingF(&d->pos, &up, (e->outerGrowth + e->outer) * 5.0f, 15.0f, 4);
    }
    // Frames count from 0, so the routine runs exactly n times before the release.
    if (++e->frame >= n) task->exec = TaskRelease;
}
