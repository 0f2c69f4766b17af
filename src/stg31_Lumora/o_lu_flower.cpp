// Stage 31's flowers (see o_lu_flower.h).
#include "src/stg31_Lumora/o_lu_flower.h"

#include "src/datalib.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
const ColliShape kStem = {0, 6, 0x77, 0, 0, {0.0f, 11.0f, 0.0f}, 3.5f, 11.0f, 0.0f, 0, {0, 0, 0}};

// The flowers' models are the data module's: HANA's two looks are trees of a base model with one
// child node, the head, at its own place.
DataExportCache g_hana[2], g_hana2Base, g_hana2Head;
const char* const kHanaNames[2] = {"meshobject_stg31_hana0", "meshobject_stg31_hana1"};
KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 31 object"));
}

bool Setup(Task* task, TaskRoutine exec, TaskRoutine draw) {
    if (!task || !task->data1 || ComObjCull(task)) return false;
    StageObjectShapeStart(task, exec, draw, &kStem);
    task->data1->action = 0;
    return true;
}

bool Step(Task* task) {
    if (ComObjCull(task)) return false;
    ColliEnlist(task);
    return true;
}

// HANA2's lift for this frame of the clock, kept in scale z.
void Hana2LiftStore(TaskData1* d) {
    d->scale.z = Hana2Lift(ClockStep(GameFrameCount, 1, 40));
}

void Base(const TaskData1* d, KZS_MESH_MODEL* model) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(model);
}
} // namespace

f32 Hana2Lift(s32 d) {
    if (d < 20) return 1.5f * (f32)d / 20.0f;
    if (d < 35) return 1.5f * (1.0f - (f32)(d - 20) / 15.0f);
    return 0.0f;
}

s32 HanaLookB(f32 scaleX) {
    return scaleX < 1.0f ? 1 : 0;
}

void HanaCreate(Task* task) {
    Setup(task, HanaExec, HanaDraw);
}

void HanaExec(Task* task) {
    if (!task->data1 || !Step(task)) return;
    if (ClockStep(GameFrameCount, 1, 20) < 10)
        task->data1->timer = (s16)(u16)((u16)task->data1->timer + 1280);
}

void HanaDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const s32 look = HanaLookB(d->scale.x);
    const auto* tree = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_hana[look], kHanaNames[look], "stage 31 object"));
    Base(d, tree ? static_cast<KZS_MESH_MODEL*>(tree->model) : nullptr);
    if (const KZS_OBJECT* head = tree ? tree->child : nullptr) {
        kzTranslate(kzMatrixStack.current, head->pos[0], head->pos[1], head->pos[2]);
        kzRotateZ(kzMatrixStack.current, (u16)d->timer);
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(head->model));
    }
    kzPopMatrix();
}

void Hana2Create(Task* task) {
    // The display runs in the frame of the creation, before the exec has written the lift: scale
    // z takes it now, since the SET value it holds is not the flower's.
    if (Setup(task, Hana2Exec, Hana2Draw)) Hana2LiftStore(task->data1);
}

void Hana2Exec(Task* task) {
    if (!task->data1 || !Step(task)) return;
    Hana2LiftStore(task->data1);
}

void Hana2Draw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    Base(d, Mesh(&g_hana2Base, "mesh_stg31_hana2_base"));
    kzTranslate(kzMatrixStack.current, 0.0f, 15.0f + d->scale.z, 0.0f);
    LateDrawModel(Mesh(&g_hana2Head, "mesh_stg31_hana2_head"));
    kzPopMatrix();
}
