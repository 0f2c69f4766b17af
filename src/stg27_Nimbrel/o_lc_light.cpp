// The light effects of the dark base (see o_lc_light.h).
#include "src/stg27_Nimbrel/o_lc_light.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/set.h"
#include "src/stage_fog.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/task.h"

s32 FogColRamp(const Task* task) {
    return task ? SlotAs<s32>(task->userWord) : 1;
}

void FogColCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    s32 ramp = d->ang[0] & 0xFFF;
    if (ramp < 1) ramp = 1;
    SlotSet(task->userWord, ramp);
    d->timer = 0;
    task->exec = FogColExec;
    task->disp = NullRoutine; // the box is never drawn
    FogColExec(task);
}

void FogColExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    const CameraView* v = CameraViewPtr[0];
    const s32 ramp = FogColRamp(task) < 1 ? 1 : FogColRamp(task);
    if (v) {
        const f32 dx = v->pos.x - d->pos.x, dy = v->pos.y - d->pos.y, dz = v->pos.z - d->pos.z;
        // Turned back by the heading.
        const f32 c = kzCos(d->ang[1]), s = kzSin(d->ang[1]);
        const f32 x = c * dx - s * dz, z = s * dx + c * dz;
        if (std::fabs(x) < d->scale.x && std::fabs(z) < d->scale.z && std::fabs(dy) < d->scale.y) {
            if (d->timer < ramp) d->timer++;
        } else {
            d->timer = 0;
        }
    }
    stg27::FlashAccum += (f32)d->timer / (f32)ramp;
}

f32 SparkObjFrame(const Task* task) {
    return task ? SlotAs<f32>(task->userWord) : 0.0f;
}

void SparkObjCreate(Task* task) {
    if (!task->data1) return;
    SlotSet(task->userWord, 0.0f);
    task->exec = SparkObjExec;
    task->disp = SparkObjDisp;
    SparkObjExec(task);
}

void SparkObjExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    f32 frame = SparkObjFrame(task) + task->data1->scale.x;
    // A step that is not a number starts the frame again at 0, as one past either end does.
    if (!(frame >= 0.0f && frame < (f32)SPARK_FRAMES)) frame = 0.0f;
    SlotSet(task->userWord, frame);
}

// Additive, without fog: the frame's sprite of the spark list, facing the camera, turned by
// rotation z, scale y + 1 wide and high.
void SparkObjDisp(Task* task) {
    static DataExportCache list;
    const TaskData1* d = task ? task->data1 : nullptr;
    // Nothing without the spark list's textures.
    KZS_TEXTURE_LIST* sprites = DataTextureListLoaded(&list, "texlist_stg27_spark", "stage 27 spark");
    if (!d || !sprites) return;
    s32 frame = (s32)SparkObjFrame(task);
    if (frame > SPARK_FRAMES - 1) frame = SPARK_FRAMES - 1;
    if (frame < 0) frame = 0;
    kzSetBlend(8, 0);
    kzSetBlend(10, 1);
    const u8 fog = KzFogEnable; // given back as found after the spark
    StageDrawFog(0);
    kzSetTextureList(sprites);
    const f32 size = d->scale.y + 1.0f;
    BillboardDrawIndexed(frame, &d->pos, size, size, (KZS_ANGLE)d->ang[2], 0xFFFFFFFFu, 1, 0.0f);
    StageDrawFog(fog);
    kzSetBlend(8, 0);
    kzSetBlend(6, 1);
}

namespace {
struct LaserModels {
    DataExportCache beam, glow;
};
LaserModels g_laserA, g_laserB;
DataExportCache g_laserList;

// The beam at the current matrix and the glow at its node's place, blinking from black to white;
// both through the late draw list, without fog. Nothing more than 80 behind the camera.
void LaserDraw(const TaskData1* d, KZS_OBJECT* beam, KZS_OBJECT* glow, bool allAxes) {
    if (!d || !beam || !beam->model || !DataTextureListSetOnce(&g_laserList, "texlist_stg27_redlaser", "stage 27 laser") ||
        !kzPushMatrix())
        return;
    KZS_VECTOR view{};
    kzCalcPoint(kzMatrixStack.current, &view, &d->pos, 0);
    if (-view.z < -80.0f) {
        kzPopMatrix();
        return;
    }
    const u8 fog = KzFogEnable; // given back as found after the beam
    StageDrawFog(0);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (allAxes) {
        kzRotateZ(m, (KZS_ANGLE)d->ang[2]);
        kzRotateY(m, (KZS_ANGLE)d->ang[1]);
        kzRotateX(m, (KZS_ANGLE)d->ang[0]);
    } else {
        kzRotateY(m, (KZS_ANGLE)d->ang[1]);
    }
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(beam->model));
    if (glow && glow->model) {
        kzTranslate(m, glow->pos[0], glow->pos[1], glow->pos[2]);
        LateDrawModelParam(static_cast<KZS_MESH_MODEL*>(glow->model),
                           ArgbLerp(0xFF000000u, 0xFFFFFFFFu, FrameBlinkFactor(40, 80, 8)));
    }
    kzPopMatrix();
    StageDrawFog(fog);
}

KZS_OBJECT* LaserModel(DataExportCache* cache, const char* name) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "stage 27 laser"));
}
} // namespace

void RedLaserADisp(Task* task) {
    LaserDraw(task ? task->data1 : nullptr, LaserModel(&g_laserA.beam, "meshobject_stg27_redla"),
              LaserModel(&g_laserA.glow, "meshobject_stg27_redla_glow"), false);
}

void RedLaserBDisp(Task* task) {
    LaserDraw(task ? task->data1 : nullptr, LaserModel(&g_laserB.beam, "meshobject_stg27_redlb"),
              LaserModel(&g_laserB.glow, "meshobject_stg27_redlb_glow"), true);
}

void RedLaserACreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    task->exec = RedLaserExec;
    task->disp = RedLaserADisp;
}

void RedLaserBCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    task->exec = RedLaserExec;
    task->disp = RedLaserBDisp;
}

void RedLaserExec(Task* task) {
    SetObjectCullFarSet(task);
}
