// Stage 23's waving flags HATA and HATA2, the spinning staff STAFF and the animated OIL (see
// o_ul_objects.h). Their models, the staff's parts list and fall motion and the oil's shape
// motion are stage data this tree does not have: nothing is drawn, the knock-down throws no
// pieces, the fall runs a length of our own and the oil stays on frame 0.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/task.h"

namespace {
constexpr s32 kFallFrames = 60; // the fall motion's length until the stage's motion comes
constexpr s32 kOilLength = 0;   // the oil's motion length until the stage's motion comes
CrashPart g_staffParts[2][3] = {};
const ColliShape kStaffBox = {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {0.0f, 25.0f, 0.0f}, 5.0f, 25.0f, 5.0f,
                              0, {0, 0, 0}};

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}
s32& Pending(Task* t) {
    return *reinterpret_cast<s32*>(&t->userWord);
}
bool Flag(Task* task) {
    if (!task->data1 || ComObjCull(task)) return false;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
    task->userWord = (u32)(Random01() * 90.0f);
    return true;
}
s32 Spin(const TaskData1* d, f32 k) {
    return (s32)((kzCos((KZS_ANGLE)(d->ang[0] * 256)) * 0.2f + 1.0f) * (f32)d->ang[2] * k);
}
} // namespace

s32 HataFrame(s32 kind, u32 phase, u32 f) {
    return kind & 1 ? (s32)((phase + f / 2) % FLAG_FRAMES_ODD) : (s32)((phase + f) % FLAG_FRAMES_EVEN);
}

void HataCreate(Task* task) {
    Flag(task);
}

void Hata2Create(Task* task) {
    Flag(task);
}

void StaffCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->exec = StaffExec;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
    if (task->setStatus && task->setStatus->userByte) {
        d->action = STAFF_DOWN;
    } else {
        const KZS_VECTOR at = {d->pos.x, d->pos.y + 45.0f, d->pos.z};
        HitPartCreate(task, &at);
        ColliAttach(task, &kStaffBox, 1, 4);
        d->action = STAFF_STANDING;
    }
    Pending(task) = -1;
    d->ang[0] = (s32)(Random01() * 65536.0f);
    d->timer = 0;
}

void StaffExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    if (Pending(task) >= 0) {
        d->action = (u8)Pending(task);
        Pending(task) = -1;
    }
    if (d->action == STAFF_STANDING)
        StaffSpin(task);
    else
        StaffFall(task);
}

void StaffSpin(Task* task) {
    TaskData1* d = task->data1;
    d->ang[1] += Spin(d, 1.0f);
    d->ang[0]++;
    if (d->index) {
        StaffKnockDown(task);
        Pending(task) = STAFF_DOWN;
    } else {
        ColliEnlist(task);
    }
}

void StaffKnockDown(Task* task) {
    TaskData1* d = task->data1;
    const CrashPart* parts = g_staffParts[(s32)std::fabs(d->scale.z) & 1];
    if (parts[0].model) {
        const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
        const KZS_VECTOR up = {0.0f, 0.7f, 0.0f};
        CrashPiecesFromList(&d->pos, (KZS_ANGLE)d->ang[1], parts, 3, 1.0f, 0.5f, &up, ground, 0x50);
    }
    SeStartAt(0x05, &d->pos, nullptr, 0, 127);
    d->timer = 0;
    if (task->setStatus) task->setStatus->userByte = 1;
}

void StaffFall(Task* task) {
    TaskData1* d = task->data1;
    if (d->timer >= kFallFrames - 1) return;
    d->ang[1] += Spin(d, (f32)(kFallFrames - d->timer) / (f32)kFallFrames);
    d->ang[0]++;
    d->timer++;
}

s32 OilStep(s32 frame, f32 speed, s32 length) {
    s32 f = (s32)(speed + 1.0f + (f32)frame);
    if (f >= length) f -= length;
    if (f >= length) f = 0;
    return f;
}

void OilCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    task->exec = OilExec;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
    task->userWord = (u32)(s32)(Random01() * (f32)(kOilLength > 0 ? kOilLength - 1 : 0));
}

void OilExec(Task* task) {
    if (ComObjCull(task)) return;
    task->userWord = (u32)OilStep((s32)task->userWord, task->data1->scale.y, kOilLength);
}
