// Stage 45's turning platform (see o_kaiten.h).
#include "src/stg45_Mirradun2P/o_kaiten.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stg21_Mirradun/o_so_platforms.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/task.h"
#include "src/utility.h"

KZS_MESH_MODEL* KaitenModel = nullptr;
KZS_CHUNK_MODEL* KaitenGlowModel = nullptr;

namespace {
constexpr u32 kLandFlags = 0x28000001u;
constexpr u32 kChildLandFlags = 0x29000001u;

// The platform's two land pieces are stage data still to come: flat discs' worth of slab, the
// second a thin layer under the first.
const KZS_OBJECT* TopTemplate() {
    static ComObjBlock slab;
    ComObjBlockOnce(&slab, 150.0f, -10.0f, 0.0f, 150.0f);
    return &slab.node;
}
const KZS_OBJECT* UnderTemplate() {
    static ComObjBlock slab;
    ComObjBlockOnce(&slab, 150.0f, -12.0f, -10.0f, 150.0f);
    return &slab.node;
}

f32 SizeOf(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}

s32 StepOf(const TaskData1* d) {
    return KaitenStep(d->ang[0], d->ang[2]);
}

KZS_ANGLE AngleNow(const TaskData1* d) {
    return KaitenAngleAt(StepOf(d), d->ang[1], GameFrameCount);
}

// Both players' records: the turn step negated and the move this step gives a point at the
// player (zero for a player who is not there).
void CarryWrite(Task* task, s32 step) {
    if (!task->work56) return;
    const TaskData1* d = task->data1;
    auto* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56);
    for (s32 i = 0; i < 2; i++) {
        carry[i].angleDelta[0] = carry[i].angleDelta[2] = 0;
        carry[i].angleDelta[1] = (KZS_ANGLE)(s16)(-step);
        carry[i].move = {0.0f, 0.0f, 0.0f};
        const TaskData1* p = PlayerData1Tbl[i];
        if (!p) continue;
        const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
        f32 rx, rz;
        RotateXZ((KZS_ANGLE)step, dx, dz, &rx, &rz);
        carry[i].move = {rx - dx, 0.0f, rz - dz};
    }
}

KZS_OBJECT* Land(Task* task, const KZS_OBJECT* tmpl, KZS_ANGLE turn, u32 flags) {
    const f32 s = SizeOf(task->data1);
    const KZS_VECTOR scale = {s, s, s};
    const KZS_ANGLE ang[3] = {0, turn, 0};
    return DynLandTake(task, tmpl, 7u, &scale, ang, flags);
}
} // namespace

s32 KaitenStep(s32 angX, s32 angZ) {
    // The speed is the x angle's integer; a turn beyond half a circle a frame is the same as its
    // 16-bit remainder.
    const s32 speed = (s32)(s16)(u16)(u32)angX;
    return (angZ & 1) ? -speed : speed;
}

KZS_ANGLE KaitenAngleAt(s32 step, s32 start, u32 frame) {
    return (KZS_ANGLE)(u16)((u32)step * frame + (u32)start);
}

KZS_ANGLE KaitenAngle(const Task* task) {
    return Stg21KaitenAngle(task);
}

void KaitenCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    TaskSpawnChild(TASK_DATA1 | TASK_WORK56, KaitenChildInit, task);
    task->disp = KaitenDisplay;
    task->exec = KaitenExec;
    task->dest = DynLandRelease;
    const KZS_ANGLE a = AngleNow(d);
    task->userWord = (u32)a;
    Land(task, TopTemplate(), a, kLandFlags);
}

void KaitenExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    const KZS_ANGLE a = AngleNow(d);
    task->userWord = (u32)a;
    CarryWrite(task, StepOf(d));
    const f32 s = SizeOf(d);
    KZS_OBJECT* node = DynLandSlot(task);
    if (node) node->ang[1] = a;
    const KZS_VECTOR at = node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : d->pos;
    ComObjNearBit(d, &at, s * 150.0f + 15.0f);
    const KZS_VECTOR hum = {d->pos.x, d->pos.y + s * 10.0f, d->pos.z};
    SeKeepOwned(1, task, &hum, 1, 25, 15);
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        if (p && kzDistance(&p->pos, &hum) < 100.0f) {
            SeKeepOwned(2, reinterpret_cast<u8*>(task) + 1, &hum, 1, 25, 15);
            break;
        }
    }
}

void KaitenDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !KaitenModel || !kzPushMatrix()) return;
    const f32 s = SizeOf(d);
    const KZS_VECTOR scale = {s, s, s};
    const KZS_ANGLE turn = KaitenAngle(task);
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (turn) kzRotateY(kzMatrixStack.current, turn);
    const KZS_ANGLE ang[3] = {0, turn, 0};
    DrawMeshModelPlaced(&scale, &d->pos, ang, KaitenModel, 150.0f);
    if (KaitenGlowModel) {
        kzPushMatrix();
        kzScale(s, s, s);
        kzDrawModel(KaitenGlowModel);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void KaitenChildInit(Task* task) {
    const Task* parent = task->parent;
    TaskData1* d = task->data1;
    if (!parent || !parent->data1 || !d) {
        task->exec = NullRoutine;
        return;
    }
    d->pos = parent->data1->pos;
    for (s32 i = 0; i < 3; i++)
        d->ang[i] = parent->data1->ang[i];
    d->scale = parent->data1->scale;
    task->disp = NullRoutine;
    task->exec = Stg21KaitenLayerExec;
    task->dest = DynLandRelease;
    Land(task, UnderTemplate(), KaitenAngle(parent), kChildLandFlags);
}
