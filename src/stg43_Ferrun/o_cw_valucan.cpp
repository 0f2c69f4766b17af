// Stage 43's turret, lock-on targets and indicator (see o_cw_valucan.h).
#include "src/stg43_Ferrun/o_cw_valucan.h"

#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"

namespace {
// Models, parts lists, panels and the turret's collision template are stage data still to come:
// a slab of our own stands for the template, the models are empty and draw nothing.
const KZS_OBJECT* TurretLand() {
    static ComObjBlock block;
    ComObjBlockOnce(&block, 40.0f, 0.0f, 120.0f, 40.0f);
    return &block.node;
}
KZS_TEXTURE_LIST g_tex = {nullptr, 0};
KZS_MESH_MODEL g_body = {}, g_lamp = {};
CrashPart g_parts[9] = {};
const ColliShape kTurretShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 70.0f, 0.0f}, 60.0f, 70.0f, 0, 0, {0, 0, 0}};

// Lock-on targets: one-part [0] and two-part [1] variants.
KZS_TEXTURE_LIST g_lockTex[2] = {{nullptr, 0}, {nullptr, 0}};
KZS_MESH_MODEL g_lockBody[2] = {}, g_lockRing[2] = {};
KZS_CHUNK_MODEL g_panels[2][7] = {};
const ColliShape kPartShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 15.0f, 0.0f, 0, 0, {0, 0, 0}};

KZS_TEXTURE_LIST g_indTex[2] = {{nullptr, 0}, {nullptr, 0}};
KZS_MESH_MODEL g_panel[2] = {}, g_sheet[2] = {};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

void Spend(Task* task) {
    if (task->setStatus) task->setStatus->flags &= (u16)~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
    task->exec = TaskRelease;
}

s32 TwoParts(const TaskData1* d) {
    return SetParamFloat(d->scale.y) >= 1.0f ? 1 : 0;
}
} // namespace

VulcanWork* VulcanWorkOf(const Task* task) {
    static_assert(sizeof(VulcanWork) <= sizeof(TaskWork56));
    return task ? reinterpret_cast<VulcanWork*>(task->work56) : nullptr;
}

void VulcanInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    if (!task->work56) {
        task->work56 = TaskWork56New();
        if (!task->work56) return; // tried again at the next exec
    }
    task->exec = VulcanExec;
    task->disp = VulcanDisplay;
    task->dest = VulcanFree;
    const KZS_ANGLE ang[3] = {0, task->data1->ang[1], 0};
    const KZS_OBJECT* tmpl = TurretLand();
    DynLandTake(task, tmpl, 3u, nullptr, ang,
                1u | LandSizeClass(static_cast<const LandColliModel*>(tmpl->model)->radius + 15.0f));
    ColliAttach(task, &kTurretShape, 1, 4);
}

void VulcanExec(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    VulcanWork* w = VulcanWorkOf(task);
    if (!w) return;
    ComObjNearBit(d, &d->pos, 80.0f);
    const ColliHit* hit = d->colli ? ColliHitByAttack(task) : nullptr;
    if (hit && hit->other && d->byte3 == 0) {
        w->recoilVel.y += 2.0f;
        w->flash = 1.0f;
        d->timer++;
        d->byte3 = VULCAN_COOLDOWN;
        ComObjSePlay(2, &d->pos);
    }
    if (d->byte3 > 0) d->byte3--;
    w->recoil.x += w->recoilVel.x;
    w->recoil.y += w->recoilVel.y;
    w->recoil.z += w->recoilVel.z;
    w->recoilVel.x = 0.87f * w->recoilVel.x - 0.53f * w->recoil.x;
    w->recoilVel.y = 0.85f * w->recoilVel.y - 0.52f * w->recoil.y;
    w->recoilVel.z = 0.87f * w->recoilVel.z - 0.58f * w->recoil.z;
    w->flash *= 0.975f;
    if (d->timer >= VULCAN_HITS) {
        const KZS_VECTOR up = {0.0f, 1.5f, 0.0f};
        CrashPiecesFromList(&d->pos, d->ang[1], g_parts, 9, 0.8f, 0.5f, &up, d->pos.y - 10000.0f, 0x2000);
        ComObjSePlay(3, &d->pos);
        ScoreAdd(VULCAN_POINTS);
        Spend(task);
        return;
    }
    ColliEnlist(task);
}

void VulcanDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const VulcanWork* w = VulcanWorkOf(task);
    if (!w || !kzPushMatrix()) return;
    kzSetTextureList(&g_tex);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    kzTranslate(m, w->recoil.x, -std::fabs(w->recoil.y), w->recoil.z);
    if (w->flash > 0.0f)
        LateDrawModelParam(&g_body, ArgbLerp(0xFFFFFFFFu, 0xFFFF5050u, w->flash));
    else
        LateDrawModel(&g_body);
    LateDrawModelParam(&g_lamp, ArgbLerp(0xFFFFFFFFu, 0xFF303030u,
                                         (kzSin(FrameAngle(GameFrameCount, 640)) + 1.0f) * 0.5f));
    kzPopMatrix();
}

void VulcanFree(Task* task) {
    if (DynLandSlot(task)) DynLandRelease(task);
}

f32 LockonBob(const Task* task, s32 frame) {
    const TaskData1* d = task->data1;
    return kzSin(FrameAngle(frame, d->ang[2] & 0xFFF)) * SetParamFloat(d->scale.x);
}

void LockonInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->exec = LockonExec;
    task->disp = LockonDisplay;
    task->dest = NullRoutine;
    if (TwoParts(d)) {
        const KZS_VECTOR right = {d->pos.x + 10.0f, d->pos.y, d->pos.z};
        const KZS_VECTOR left = {d->pos.x - 10.0f, d->pos.y, d->pos.z};
        HitPartCreateEx(task, &kPartShape, &right, 1);
        HitPartCreateEx(task, &kPartShape, &left, 0);
    } else {
        HitPartCreateEx(task, &kPartShape, &d->pos, 0);
    }
}

void LockonExec(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    SeKeepOwned(18, task, &d->pos, 1, 0, 30);
    const s32 v = TwoParts(d);
    if (!task->child) {
        static const s32 kGroup[2] = {4, 3};
        s32 n = 0;
        for (s32 g = 0; g < 2; g++)
            for (s32 i = 0; i < kGroup[g]; i++, n++) {
                const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
                CrashPanelAdd(&d->pos, g, &one, d->ang[1], 0.7f + 1.2f * Rand(), d->pos.y - 10000.0f,
                              &g_panels[v][n], &g_lockTex[v], 0x2000);
            }
        ScoreAdd(LOCKON_POINTS);
        Spend(task);
        return;
    }
    if (d->index != d->byte3) ComObjSePlay(7, &d->pos);
    d->byte3 = d->index;
    const f32 off = LockonBob(task, GameFrameCount);
    Task* c = task->child;
    do {
        if (c->data1) {
            const f32 dx = v ? (c->data1->byte3 == 1 ? 10.0f : -10.0f) : 0.0f;
            c->data1->pos = {d->pos.x + dx, d->pos.y + off, d->pos.z};
        }
        c = c->next;
    } while (c && c != task->child);
    d->scale.z = off;
}

void LockonDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = TwoParts(d);
    if (!kzPushMatrix()) return;
    kzSetTextureList(&g_lockTex[v]);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + d->scale.z, d->pos.z);
    kzRotateY(m, d->ang[1]);
    LateDrawModel(&g_lockBody[v]);
    kzRotateZ(m, FrameAngle(GameFrameCount, 562));
    LateDrawModel(&g_lockRing[v]);
    kzPopMatrix();
}

void IndctrInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = IndctrDisplay;
    task->dest = NullRoutine;
}

void IndctrDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = SetParamFloat(d->scale.x) >= 1.0f ? 1 : 0;
    if (!kzPushMatrix()) return;
    kzSetTextureList(&g_indTex[v]);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(&g_panel[v]);
    LateDrawModelParam2(&g_sheet[v], 0, (u16)(((u32)GameFrameCount * 16u) % 512u));
    kzPopMatrix();
}
