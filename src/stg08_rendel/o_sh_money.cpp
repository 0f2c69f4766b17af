// The flying money (see o_sh_money.h).
#include "src/stg08_rendel/o_sh_money.h"

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg08_rendel/ef_sh_paper.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/task.h"

namespace {
constexpr SeId kRustleSound = 6;
f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}
} // namespace

void MoneyCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    // The box's half sizes as numbers: a damaged one threw every banknote to no place; such an
    // axis throws them from the emitter's own place.
    SetParamScaleRead(task->data1, SET_XYZ);
    StageObjectStart(task, MoneyExec, NullRoutine);
}

void MoneyExec(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || StageObjectCulled(task)) return;
    if (Random01() < 0.3f) {
        KZS_MATRIX m = kzUnitMatrix;
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(&m, d->ang[1]);
        const f32 r1 = Random01(), r2 = Random01(), r3 = Random01();
        const KZS_VECTOR local = {(r1 - 0.5f) * 2.0f * d->scale.x, (r2 - 0.5f) * 2.0f * d->scale.y,
                                  (r3 - 0.5f) * 2.0f * d->scale.z};
        KZS_VECTOR point;
        kzCalcPoint(&m, &point, &local, 0);
        f32 spin[3];
        for (f32& s : spin)
            s = (f32)(s32)((Random01() - 0.5f) * 0.2f * 182.04445f);
        KZS_VECTOR vel;
        vel.x = Random01() - 0.5f;
        vel.y = 2.5f + 0.8f * Random01();
        vel.z = Random01() - 0.5f;
        const s32 ang[3] = {d->ang[0], d->ang[1], d->ang[2]};
        PaperPieceAdd(&point, ang, point.y - 10.0f, &vel, spin, Banknote());
    }
    // One sound for all emitters: the routine is the owner.
    SeKeep(kRustleSound, reinterpret_cast<void*>(&MoneyExec), 1, 0, 10);
}
