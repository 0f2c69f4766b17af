// Stage 32's big meteor (see o_md_meteobig.h).
#include "src/stg32_Castiv/o_md_meteobig.h"
#include "src/stage_draw.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/rendertex.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"

namespace stg32 {
namespace {
// The meteor's models (body, glow, core) and its two debris models are stage data still to come:
// empty models draw nothing, and a 30-unit sphere stands for the body.
constexpr f32 kRadius = 30.0f;
const ColliShape kShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, kRadius, 0, 0, 0, {0, 0, 0}};
KZS_CHUNK_MODEL g_body = {}, g_glow = {}, g_core = {}, g_debrisA = {}, g_debrisB = {};
KZS_TEXTURE_LIST g_tex = {nullptr, 0};
constexpr u32 kPhysBreak = 0x80;

f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

RenderTexRec* Work(const Task* t) {
    return t ? SlotAs<RenderTexRec*>(t->work16) : nullptr;
}

KZS_VECTOR Velocity(const Task* t) {
    KZS_VECTOR v{};
    if (t && t->work64) std::memcpy(&v, t->work64, sizeof v);
    return v;
}

void VelocitySet(Task* t, const KZS_VECTOR& v) {
    if (t->work64) std::memcpy(t->work64, &v, sizeof v);
}

f32 Len(const KZS_VECTOR& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void Burst(Task* task) {
    const TaskData1* d = task->data1;
    for (s32 i = 0; i < METEOBIG_PIECES; i++) {
        const f32 h = (f32)i / (f32)METEOBIG_PIECES;
        KZS_MATRIX m = ComObjIdentity;
        const KZS_ANGLE az = (KZS_ANGLE)(s32)(Rand() * 720.0f * 182.04445f);
        const KZS_ANGLE ax = (KZS_ANGLE)(s32)(Rand() * 720.0f * 182.04445f);
        kzRotateZ(&m, az);
        kzRotateX(&m, ax);
        const KZS_VECTOR off0 = {0.0f, (h + 1.0f) * kRadius * 0.5f, 0.0f},
                         vel0 = {0.0f, 1.5f * h + 1.0f, 0.0f};
        KZS_VECTOR off{}, vel{};
        kzCalcPoint(&m, &off, &off0, 1);
        kzCalcPoint(&m, &vel, &vel0, 1);
        const KZS_VECTOR at = {d->pos.x + off.x, d->pos.y + off.y, d->pos.z + off.z};
        const KZS_ANGLE ang[3] = {ax, 0, az};
        CrashPieceAdd(&at, ang, i < 5 ? &g_debrisB : &g_debrisA, &g_tex, -100000.0f, nullptr, &vel, 0x82000);
    }
    ExplosionAdd(&d->pos, 8.0f * kRadius);
    SeStartAt(6, &d->pos, nullptr, 0, 0);
    task->exec = TaskRelease;
}

// The hits of this frame, last to first: the first player attack pushes (when its speed is over
// 0.3 and it is not falling steeply); without any, a first hit that is not a player's asks for
// a break.
void Hits(Task* task) {
    TaskData1* d = task->data1;
    const ColliInfo* ci = d->colli;
    if (!ci) return;
    s32 n = ColliHitCount(task);
    if (n > COLLI_HIT_MAX) n = COLLI_HIT_MAX;
    Task* first = nullptr;
    for (s32 i = n - 1; i >= 0; i--) {
        Task* other = ci->hits[i].other;
        if (!other || ci->hits[i].otherShape == 255) continue;
        first = other;
        if (PlayerHitIsAttack(task, other) != 1) continue;
        const KZS_VECTOR v = Velocity(other);
        const f32 l = Len(v);
        if (l > 0.3f && v.y >= -0.5f) {
            KZS_VECTOR mv = Velocity(task);
            mv = {mv.x + v.x * 3.0f / l, mv.y + v.y * 3.0f / l + 1.3f, mv.z + v.z * 3.0f / l};
            VelocitySet(task, mv);
            SeStart(4, task, 0, 0);
        }
        return;
    }
    if (first && first != PlayerTaskTbl[0] && first != PlayerTaskTbl[1]) d->index = 1;
}
} // namespace

void MeteoBigCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        if (!p) continue;
        const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
        if (dx * dx + dy * dy + dz * dz < (f32)(METEOBIG_CLEAR * METEOBIG_CLEAR)) return; // again next frame
    }
    auto* w = static_cast<RenderTexRec*>(MEM_CALLOC(1, sizeof(RenderTexRec)));
    if (!w) return;
    SlotSet(task->work16, w);
    task->exec = MeteoBigExec;
    task->disp = MeteoBigDisplay;
    task->dispExtra = MeteoBigLightDisplay;
    task->dest = MeteoBigDestroy;
    RenderTexCreate(0, nullptr, w, 64);
    d->pos.y += 5.0f;
    d->index = 0;
    ColliAttach(task, &kShape, 1, 9);
    if (ComObjPhys* p = ComObjPhysAttach(task)) {
        p->probeOffset.y = 0.0f;
        p->headHeight = 75.0f;
        p->wallRadius = 50.0f;
        p->footOffset = -25.0f;
        p->ledgeDrop = 150.0f;
        p->floorBounce = 0.5f;
        p->physFlags |= COMOBJ_MAY_REST;
    }
    d->status &= (u16)~0x40u;
}

void MeteoBigExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const ComObjPhys* p = ComObjPhysOf(task);
    if ((p && (p->physFlags & kPhysBreak)) || d->index) {
        Burst(task);
        return;
    }
    Hits(task);
    if (Len(Velocity(task)) > 0.5f) SeKeepOwned(5, d, &d->pos, 1, 0, 15);
    ComObjPhysStep(task);
}

void MeteoBigDisplay(Task* task) {
    const TaskData1* d = task->data1;
    StageLightSet(3);
    kzSetTextureList(&g_tex);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)d->ang[2]);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
        kzDrawModel(&g_body);
        ModelDrawTinted(ArgbLerp(0xFFFFFFFFu, 0xFF101010u, FrameBlinkFactor(10, 14, 3)), &g_glow);
        ModelDrawTinted(ArgbLerp(0xFFFFFFFFu, 0xFF101010u, (kzSin(FrameTurn(512)) + 1.0f) * 0.5f), &g_core);
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}

void MeteoBigLightDisplay(Task* task) {
    RenderTexRec* w = Work(task);
    const TaskData1* d = task->data1;
    if (!w || !w->texture) return;
    RenderTexBegin(w, 2.8f, 1.0f, 0.0f, &d->pos);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        ModelDrawSolid(0xFF000000u, &g_body);
        kzPopMatrix();
    }
    RenderTexEnd();
    PointLightAdd(&d->pos, 2, 90.0f, &w->slot, (u32)(uintptr_t)w, &w->texMatrix);
}

void MeteoBigDestroy(Task* task) {
    if (task->data1 && task->data1->colli) ComObjPhysFree(task);
    if (RenderTexRec* w = Work(task)) {
        RenderTexRelease(w);
        MEM_FREE(w);
        SlotSet(task->work16, static_cast<RenderTexRec*>(nullptr));
    }
}
} // namespace stg32
