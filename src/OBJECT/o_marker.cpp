// Marker volumes: the box or sphere volumes of kinds 20 and 21, the pass-through record of the
// kind-20 volume, and the kind-22/23 lock-on point.
#include "src/OBJECT/o_marker.h"

#include "src/Enemy/enemy.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/set.h"
#include "src/task.h"

namespace {
// The attribute word shared by the box and the sphere, so the two forms differ in shape alone.
const u32 kVolumeAttr = 0x2000u | 0x380000u;

// The 1.0 sizes only fill the template: VolumeSetup writes the SET sizes into the attached shape.
const ColliShape kVolumeBox = {0, 4, 0, 0, kVolumeAttr, {0, 0, 0}, 1.0f, 1.0f, 1.0f, 0, {0, 0, 0}};
const ColliShape kVolumeSphere = {0, COLLI_FORM_SPHERE, 0, 0, kVolumeAttr, {0, 0, 0}, 1.0f, 0, 0,
                                  0, {0, 0, 0}};
const ColliShape kLockOnShape = {12, COLLI_FORM_SPHERE, 0, 0, 0x44A000u, {0, 0, 0}, 1.0f, 0, 0, 0, {0, 0, 0}};

s32 Truncate(f32 v) {
    return SetParamInt(v);
}

// The shared set-up of the volumes; 0 when culled.
s32 VolumeSetup(Task* task, u8 kind, bool truncate) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return 0;
    const u8 shape = (u8)(d->ang[2] & 1);
    // The rotation z word carries two values: bit 0 picks the sphere and the bits above the low
    // byte are the box's turn. 0x4000 gives a box turned a quarter circle about z; 0x4001 gives a
    // sphere, which ignores the turn.
    const KZS_ANGLE turn = d->ang[2] & ~0xFF;
    d->byte3 = (u8)(d->ang[1] & 1);
    d->timer = (s16)(d->ang[0] & 0xFFFF);
    d->ang[0] = d->ang[1] = 0;
    // Sizes as SET numbers first: an infinite one truncated would be the widest integer, a
    // volume met everywhere.
    SetParamScaleRead(d, SET_XYZ);
    if (truncate)
        d->scale = {(f32)Truncate(d->scale.x), (f32)Truncate(d->scale.y), (f32)Truncate(d->scale.z)};
    d->index = shape;
    if (ColliAttach(task, shape ? &kVolumeSphere : &kVolumeBox, 1, 4) && d->colli) {
        ColliShape& s = d->colli->shapes[0];
        s.a = d->scale.x;
        if (!shape) {
            s.b = d->scale.y;
            s.c = d->scale.z;
            s.angle[2] = turn;
        }
        // The sizes were changed after attaching, so the radius has to be worked out again from
        // them.
        ColliCalcRadius(task);
    }
    d->kind = kind;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
    return 1;
}

void SoapSwitchExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    const bool touched = ComObjFirstPlayerHit(task) != nullptr;
    // Waiting becomes inside on the first contact and passed once the contact ends, so the mark in
    // the SET status is written on leaving, not on entering. Passed has no way back.
    if (d->action == SOAP_WAITING && touched) {
        d->action = SOAP_INSIDE;
    } else if (d->action == SOAP_INSIDE && !touched) {
        d->action = SOAP_PASSED;
        if (task->setStatus) task->setStatus->userByte = 1;
    }
    ColliEnlist(task);
}
} // namespace

void SoapSwitchCreate(Task* task) {
    // VolumeSetup leaves exec unset, so each creation routine sets its own after a 1.
    if (!VolumeSetup(task, MARKER_KIND_SOAP, true)) return;
    task->data1->action = SOAP_WAITING;
    task->exec = SoapSwitchExec;
}

void StopLsdCreate(Task* task) {
    if (!VolumeSetup(task, MARKER_KIND_STOPLSD, false)) return;
    task->exec = ObjCullEnlistExec;
}

void StopLockOnCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    if (!EnemyWorkNew(task)) return;
    ColliAttach(task, &kLockOnShape, 1, 2);
    // 22 has bit 0 clear, so the OR gives 22 or 23.
    d->kind = (u8)(MARKER_KIND_LOCKON | (d->ang[0] & 1));
    task->exec = ObjCullEnlistExec;
    task->disp = NullRoutine;
    task->dest = EnemyTaskDestructor;
}
