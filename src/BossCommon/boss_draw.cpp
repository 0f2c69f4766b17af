// Placed mesh draws and dynamic land slots (see boss_draw.h).
#include "src/BossCommon/boss_draw.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/task.h"

void DrawMeshModelPlaced(const KZS_VECTOR* s, const KZS_VECTOR* position, const KZS_ANGLE* angles,
                         KZS_MESH_MODEL* model, f32 lightRadius) {
    if (!s || !position || !angles || !model) return;
    f32 k = s->x > s->y ? s->x : s->y;
    if (s->z > k) k = s->z;
    const f32 kept = model->radius;
    model->radius = kept * k;
    kzScaleV(s);
    PointLightPick(position, lightRadius * k);
    KZS_MATRIX world = kzUnitMatrix;
    kzTranslate(&world, position->x, position->y, position->z);
    kzRotateZYX(&world, angles[2], angles[1], angles[0]);
    KZS_MATRIX scale = {};
    scale.m[0] = s->x;
    scale.m[5] = s->y;
    scale.m[10] = s->z;
    kzMultiplyMatrix(&world, &world, &scale);
    PointLightSwitchOnMatrix(&world);
    kzDrawMeshModel(model);
    PointLightSwitchOff();
    model->radius = kept;
}

KZS_OBJECT* DynLandTake(Task* task, const KZS_OBJECT* tmpl, u32 clearBits, const KZS_VECTOR* scale,
                        const KZS_ANGLE* angles, u32 flags) {
    if (!task || !task->data1 || !tmpl || !tmpl->model) return nullptr;
    KZS_OBJECT* node = LandSlotNew();
    if (!node) {
        static bool warned;
        if (!warned) GameLogWarn("dynamic land: no land slot left; the object stands without land collision");
        warned = true;
        return nullptr;
    }
    *node = *tmpl;
    node->evalFlags &= ~clearBits;
    node->child = node->sibling = nullptr;
    const TaskData1* d = task->data1;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    for (s32 i = 0; i < 3; i++) node->ang[i] = angles ? angles[i] : 0;
    node->scale[0] = scale ? scale->x : 1.0f;
    node->scale[1] = scale ? scale->y : 1.0f;
    node->scale[2] = scale ? scale->z : 1.0f;
    SlotSet(task->work16, node);
    DynColliAdd(flags, node, task);
    return node;
}

KZS_OBJECT* DynLandSlot(const Task* task) {
    return task ? SlotAs<KZS_OBJECT*>(task->work16) : nullptr;
}

void DynLandRelease(Task* task) {
    if (!task) return;
    if (KZS_OBJECT* node = DynLandSlot(task)) {
        DynColliRemove(task, node);
        LandSlotFree(node);
    }
    SlotSet(task->work16, static_cast<KZS_OBJECT*>(nullptr));
}
