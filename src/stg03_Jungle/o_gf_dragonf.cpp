// The dragonfly and the fruit of stage 3 (see o_gf_dragonf.h).
#include "src/stg03_Jungle/o_gf_dragonf.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
constexpr f32 kDeg = 182.04445f;
KZS_TEXTURE_NAME g_names[1] = {{"zud64_gf001", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 1};
KZS_TEXTURE_NAME g_fruitNames[2] = {{"zud32_gf001", 0, nullptr}, {"zud64_green008", 0, nullptr}};
KZS_TEXTURE_LIST g_fruitTex = {g_fruitNames, 2};
// The dragonfly's tree (body; its first child the first wing, that wing's sibling the second)
// and the fruit's model, from the data module.
DataExportCache g_tree, g_fruit;
const KZS_VECTOR kPivot = {0.0f, 0.0f, 0.0f};

// Translate to the dragonfly, turn it and wobble it about its pivot.
void Pose(const TaskData1* d) {
    KZS_MATRIX* m = kzMatrixStack.current;
    const s32 w = GameFrameCount;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, (KZS_ANGLE)((u16)d->timer + d->ang[1] - 0x4000));
    kzTranslate(m, kPivot.x, kPivot.y + 15.0f * kzSin((KZS_ANGLE)((w + 64) * 256)), kPivot.z);
    kzRotateX(m, kzFloatToInt(kzSin((KZS_ANGLE)(w * 256)) * 12.0f * kDeg));
    kzRotateZ(m, kzFloatToInt(kzSin((KZS_ANGLE)(w * 224)) * 15.0f * kDeg));
    kzTranslate(m, -kPivot.x, -kPivot.y, -kPivot.z);
}
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* DragonfruitTextureLists[] = {&g_tex, &g_fruitTex, nullptr};

DragonflyWork* DragonflyWorkOf(const Task* task) {
    return task ? SlotAs<DragonflyWork*>(task->work64) : nullptr;
}

void DragonflyCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    SetParamScaleRead(d, SET_XYZ); // radius, reach and speed: a damaged one reads as 0
    auto* w = static_cast<DragonflyWork*>(MEM_CALLOC(1, sizeof(DragonflyWork)));
    if (!w) return; // tried again next frame
    w->centre = d->pos;
    w->reach = 0.0f;
    SlotSet(task->work64, w);
    StageObjectStart(task, DragonflyExec, DragonflyDisplay, DragonflyDestroy);
    task->disp2 = DragonflyWingDisplay;
}

void DragonflyExec(Task* task) {
    TaskData1* d = task->data1;
    DragonflyWork* w = DragonflyWorkOf(task);
    if (!d || !w || SetObjectCullFarSet(task) || TimeStopMask != 0) return;
    //! A radius of 0 has no sweep to divide by: the dragonfly turns by nothing.
    const s32 h = d->scale.x != 0.0f ? kzFloatToInt(d->scale.z / (d->scale.x * 6.28f) * 360.0f * 182.04f) : 0;
    s32 angle = (u16)d->timer;
    if (w->reach > 0.0f) {
        w->reach += d->scale.z;
        if (w->reach >= d->scale.y) {
            w->reach = d->scale.y;
            if (0x8000 - h < angle) {
                angle = 0;
                w->reach = 0.0f;
            } else {
                angle += h;
            }
        }
    } else {
        angle += h;
        if (angle > 0x4000) {
            angle = 0x4000;
            w->reach = d->scale.z;
        }
    }
    d->timer = (s16)(u16)angle;
    const f32 a = kzAngleToRadians(d->ang[1]);
    const f32 b = kzAngleToRadians(d->ang[1] + angle + 0x4000);
    // (0, 0, reach) turned by the heading, then (P1, 0, 0) turned by the heading + angle + 0x4000.
    d->pos.x = w->centre.x + w->reach * std::sin(a) + d->scale.x * std::cos(b);
    d->pos.y = w->centre.y;
    d->pos.z = w->centre.z + w->reach * std::cos(a) - d->scale.x * std::sin(b);
}

void DragonflyDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The dragonfly draws with its picture, and not without it.
    if (!d || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    Pose(d);
    const KZS_OBJECT* tree = DragonflyTree();
    if (tree && tree->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(tree->model));
    kzPopMatrix();
}

void DragonflyWingDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    Pose(d);
    DragonflyWingsDraw(kzFloatToInt(kzSin((KZS_ANGLE)(GameFrameCount * 7680)) * 30.0f * kDeg));
    kzPopMatrix();
}

const KZS_OBJECT* DragonflyTree() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_tree, "meshobject_stg03_dragonfly", "DFLY"));
}

KZS_TEXTURE_LIST* DragonflyTexList() {
    return &g_tex;
}

void DragonflyWingsDraw(KZS_ANGLE flap) {
    const KZS_OBJECT* tree = DragonflyTree();
    const KZS_OBJECT* first = tree ? tree->child : nullptr;
    const KZS_OBJECT* second = first ? first->sibling : nullptr;
    KZS_MATRIX* m = kzMatrixStack.current;
    if (first && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, first->pos[0], first->pos[1], first->pos[2]);
        kzRotateZ(kzMatrixStack.current, flap);
        if (first->model) kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(first->model));
        kzPopMatrix();
    }
    if (!second) return;
    kzTranslate(m, second->pos[0], second->pos[1], second->pos[2]);
    kzRotateZ(m, (KZS_ANGLE)-flap);
    kzRotateY(m, 0x8000);
    if (second->model) kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(second->model));
}

void DragonflyDestroy(Task* task) {
    if (DragonflyWork* w = DragonflyWorkOf(task)) MEM_FREE(w);
    task->work64 = nullptr;
}

void FruitCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    ComObjHoldableSetup(task, &g_fruitTex, static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_fruit, "mesh_stg03_fruit", "PIC")),
                        6144, 12);
}
