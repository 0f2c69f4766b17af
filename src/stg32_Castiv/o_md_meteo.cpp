// Stage 32's spinning meteor (see o_md_meteo.h).
//
// The two meteor models and their 30 pieces are stage data this tree does not have, so the sphere
// takes a radius of 21 (0.7 of a 30-unit model) and no pieces fly; the touch, the sound, the
// blast and the spin run as the stage expects.
#include "src/stg32_Castiv/o_md_meteo.h"

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_blast.h"
#include "src/c_colli.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"

namespace stg32 {
namespace {
constexpr f32 kModelRadius = 30.0f;
const ColliShape kSphere = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 0.7f * kModelRadius, 0, 0,
                            0, {0, 0, 0}};

f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}
} // namespace

void MeteoCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    task->exec = MeteoBreakExec;
    task->disp = Meteo32Display;
    task->dest = NullRoutine;
    if (ColliAttach(task, &kSphere, 1, 4)) ColliCalcRadius(task);
    for (KZS_ANGLE& a : d->ang)
        a = (KZS_ANGLE)(s32)(Rand() * 360.0f * 182.04445f);
}

void MeteoBreakExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    const ColliHit* hit = d->colli ? ColliHitByPlayer(task) : nullptr;
    if (hit && hit->other) {
        SeStart(8, task, 0, 0);
        ExplosionAdd(&d->pos, 5.0f * 0.7f * kModelRadius);
        if (task->setStatus) task->setStatus->flags &= (u16)~0x8001u;
        task->exec = TaskRelease;
        return;
    }
    ColliEnlist(task);
    d->ang[0] = (KZS_ANGLE)(d->ang[0] + (s32)((d->scale.y + 0.36f) * 182.04445f));
    d->ang[1] = (KZS_ANGLE)(d->ang[1] + (s32)((d->scale.z + 0.45f) * 182.04445f));
}

// The meteor models are stage data still to come.
void Meteo32Display(Task*) {}
} // namespace stg32
