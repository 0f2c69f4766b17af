// Props of the prison stage (see o_rn_props.h).
#include "src/stg11_prison/o_rn_props.h"

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/task.h"

namespace {
f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

ColliShape Shape(u8 form, KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    ColliShape s{};
    s.form = form;
    s.pushMask = 0x77;
    s.centre = c;
    s.a = a;
    s.b = b;
    s.c = cc;
    return s;
}
const ColliShape kSiren = Shape(COLLI_FORM_SPHERE, {0, 0, 0}, 5.0f, 0, 0);
const ColliShape kMecha = Shape(COLLI_FORM_BOX, {0, 20, 2}, 10.0f, 20.0f, 5.0f);
const ColliShape kBombe = Shape(COLLI_FORM_CYLINDER, {0, 12.5f, 0}, 8.0f, 14.5f, 0);
// The shut gate: the five boxes of the sideways shutter with its panel closed.
const ColliShape kGoal[5] = {
    Shape(COLLI_FORM_BOX, {0, -7, 0}, 35, 5.5f, 10), Shape(COLLI_FORM_BOX, {0, 25, 0}, 35, 30, 5),
    Shape(COLLI_FORM_BOX, {37, 25, 0}, 5, 30, 10), Shape(COLLI_FORM_BOX, {-37, 25, 0}, 5, 30, 10),
    Shape(COLLI_FORM_BOX, {0, 57, 0}, 35, 7.5f, 10)};

bool Culled(Task* task) {
    return !task->data1 || ComObjCull(task);
}
} // namespace

void RnPropDisplay(Task*) {}

void FluoCreate(Task* task) {
    if (Culled(task)) return;
    task->data1->scale.z = 1.0f;
    task->data1->timer = 51;
    task->data1->action = FLUO_LIT;
    task->exec = FluoExec;
    task->disp = RnPropDisplay;
    task->dest = NullRoutine;
}

void FluoExec(Task* task) {
    if (Culled(task)) return;
    TaskData1* d = task->data1;
    if (d->action == FLUO_LIT) {
        d->scale.z = d->scale.z + 0.25f > 1.0f ? 1.0f : d->scale.z + 0.25f;
        if (d->timer-- == 0) {
            d->action = FLUO_DARK;
            d->timer = (s16)(Rand() * 2.0f + 1.0f);
        }
    } else {
        d->scale.z = d->scale.z - 0.25f < 0.0f ? 0.0f : d->scale.z - 0.25f;
        if (d->timer-- == 0) {
            d->action = FLUO_LIT;
            d->timer = (s16)(Rand() * 100.0f + 1.0f);
        }
    }
}

void SirenCreate(Task* task) {
    if (Culled(task)) return;
    task->data1->timer = (s16)(s32)(Rand() * 360.0f * 182.04445f);
    task->exec = SirenExec;
    task->disp = RnPropDisplay;
    task->dest = NullRoutine;
    ColliAttach(task, &kSiren, 1, 4);
}

void SirenExec(Task* task) {
    if (Culled(task)) return;
    task->data1->timer = (s16)(task->data1->timer + SIREN_TURN);
    ColliEnlist(task);
}

void SignaCreate(Task* task) {
    if (Culled(task)) return;
    task->exec = SetObjExecCullEnlist;
    task->disp = RnPropDisplay;
    task->dest = NullRoutine;
}

void MechaCreate(Task* task) {
    if (Culled(task)) return;
    task->exec = SetObjExecCullEnlist;
    task->disp = RnPropDisplay;
    task->dest = NullRoutine;
    ColliAttach(task, &kMecha, 1, 4);
}

void BombeCreate(Task* task) {
    if (Culled(task)) return;
    task->exec = BombeExec;
    task->disp = RnPropDisplay;
    task->dest = BombeDestroy;
    ColliAttach(task, &kBombe, 1, 4);
}

void BombeExec(Task* task) {
    if (Culled(task)) return;
    TaskData1* d = task->data1;
    ColliHitCursorReset();
    if (ColliHitByAttackTask(task)) {
        if (task->setStatus) task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
        task->exec = TaskRelease;
        KZS_ANGLE rot[3] = {0, 0, 0};
        const f32 floor = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, rot);
        const KZS_VECTOR v = {0.0f, 0.7f, 0.0f};
        CrashPiecesFromList(&d->pos, d->ang[1], nullptr, 0, 0.9f, 0.5f, &v, floor, 0x70);
        ScoreAdd(20);
        ComObjSePlay(9, &d->pos);
        return;
    }
    ColliEnlist(task);
}

void BombeDestroy(Task* task) {
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
}

void RnSeCreate(Task* task) {
    if (Culled(task)) return;
    task->exec = RnSeExec;
    task->dest = NullRoutine;
}

void RnSeExec(Task* task) {
    if (Culled(task)) return;
    SeKeepOwned(SE_RN_EMITTER, task->data1, &task->data1->pos, 1, 0, 10);
}

void SGoalCreate(Task* task) {
    if (Culled(task)) return;
    task->exec = SetObjExecCullEnlist;
    task->disp = FenceDisplay;
    task->dest = FenceSlotsClear;
    ColliAttach(task, kGoal, 5, 4);
}

void RnFenceSCreate(Task* task) {
    if (Culled(task)) return;
    FenceSetup(task, 0);
}

void RnFenceLCreate(Task* task) {
    if (Culled(task)) return;
    FenceSetup(task, 1);
}
