// The unmanned gun (see o_ee_mujingun.h).
#include "src/stg24_Quessar/o_ee_mujingun.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stg24_Quessar/o_ee_drr.h"
#include "src/stg34_WendrelTarvo/o_cc_drr.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The gun's model, its texture list and its UV animation are the data module's: stage 36's gun
// model with its UV animation, stage 24's mesh model.
DataExportCache g_gun, g_tex, g_uv, g_gun24, g_tex24;
const ColliShape kSphere = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0, 0, 0}, 10.0f, 0, 0, 0, {0, 0, 0}};

void SetBob(Task* task, f32 v) {
    std::memcpy(&task->userWord, &v, sizeof v);
}

KZS_MATRIX Placement(f32 x, f32 y, f32 z, KZS_ANGLE yaw) {
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, x, y, z);
    if (yaw) kzRotateY(&m, yaw);
    return m;
}
} // namespace

f32 MujinGunBob(const Task* gun) {
    f32 v;
    std::memcpy(&v, &gun->userWord, sizeof v);
    return v;
}

void MujinGunCircle(const Task* gun, KZS_VECTOR* centre, s32* radius) {
    const TaskData1* d = gun->data1;
    const f32 p3 = SetParamFloat(d->scale.z);
    const s32 r = SetParamInt(p3);
    // The fraction of the number itself: past the integers the radius is held at their end, and
    // the difference to it would move the centre away by the rest of the number.
    const f32 f = kzFraction(p3);
    const KZS_MATRIX m = Placement(d->pos.x, d->pos.y, d->pos.z, d->ang[1]);
    const KZS_VECTOR local = {-1000.0f * f, 0.0f, 0.0f};
    if (centre) kzCalcPoint(&m, centre, &local, 0);
    if (radius) *radius = r;
}

void MujinGunCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    // Stage 24's gun is drawn late without a UV animation, stage 36's at once with one.
    task->disp = StageNumber == 24 ? MujinGunDraw : MujinGunDisplay;
    task->exec = MujinGunExec;
    task->dest = NullRoutine;
    if (!(SetParamFloat(d->scale.x) <= 100.0f)) d->scale.x = 100.0f;
    d->timer = (s16)(u16)(d->ang[1] & 0xFFFF);
    SetBob(task, 0.0f);
    ColliAttach(task, &kSphere, 1, 4);
}

void MujinGunExec(Task* task) {
    TaskData1* d = task->data1;
    if (SetObjectCullFarSet(task)) return;
    ColliEnlist(task);
    const f32 bob = kzSin((KZS_ANGLE)(((u32)GameFrameCount * 528u) & 0xFFFFu)) * 3.5f;
    SetBob(task, bob);
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    KZS_VECTOR c;
    s32 r;
    MujinGunCircle(task, &c, &r);
    // Stage 24's gun tests its circle squared, so a negative radius holds as large a circle; the
    // Wendrel stages' gun holds nobody with a range of 0 or less.
    const f32 cx = p->pos.x - c.x, cz = p->pos.z - c.z;
    if ((StageNumber != 24 && r <= 0) || !(cx * cx + cz * cz < (f32)r * (f32)r)) return;
    const f32 dx = d->pos.x - p->pos.x, dz = d->pos.z - p->pos.z;
    const s32 sought = kzFloatToInt(std::atan2(dx, dz) * 65536.0f / 6.2831855f) - 0x4000;
    s32 step = (s16)((f32)(s16)(sought - d->timer) * 0.3f);
    if (step > 128) step = 128;
    if (step < -128) step = -128;
    d->timer = (s16)(d->timer + step);
    // It keeps aiming while time is stopped, but does not fire.
    if (TimeStopMask) return;
    const f32 strength = SetParamFloat(d->scale.x);
    if (strength * 0.3f > (f32)GameRandom() / 32768.0f * 100.0f) {
        const KZS_MATRIX m = Placement(d->pos.x, d->pos.y + bob, d->pos.z, (KZS_ANGLE)(u16)d->timer);
        const KZS_VECTOR muzzleLocal = {-20.0f, 0.0f, 0.0f};
        const KZS_VECTOR velLocal = {-SetParamFloat(d->scale.y) - 0.5f, 0.0f, 0.0f};
        KZS_VECTOR muzzle, vel;
        kzCalcPoint(&m, &muzzle, &muzzleLocal, 0);
        kzCalcPoint(&m, &vel, &velLocal, 1);
        // Stage 24's gun fires the power core's plasma shot, the Wendrel stages' gun its own.
        if (StageNumber == 24)
            DrrTamaCreateRanged(&vel, &muzzle, &c, (f32)r);
        else
            DrrShotCreate(&c, &muzzle, &vel, (f32)r);
    }
}

void MujinGunDraw(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = DataTextureListSetOnce(&g_tex24, "texlist_stg24_mujingun", "MUJINGUN");
    auto* gun = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_gun24, "mesh_stg24_mujingun", "MUJINGUN"));
    if (!listed || !gun || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + MujinGunBob(task), d->pos.z);
    const KZS_ANGLE h = (KZS_ANGLE)(u16)d->timer;
    if (h) kzRotateY(kzMatrixStack.current, h);
    LateDrawModel(gun);
    kzPopMatrix();
}

void MujinGunDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_mujingun", "MUJINGUN");
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_gun, "object_mujingun", "MUJINGUN"));
    auto* model = tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
    if (!model) return;
    if (const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&g_uv, "mujingun_uvcinfo", "MUJINGUN")))
        UvAnimApply(uv, model, 5u * (u32)GameFrameCount);
    if (!listed || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + MujinGunBob(task), d->pos.z);
    const KZS_ANGLE h = (KZS_ANGLE)(u16)d->timer;
    if (h) kzRotateY(kzMatrixStack.current, h);
    kzDrawModel(model);
    kzPopMatrix();
}
