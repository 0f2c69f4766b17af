// The hanging ring (see o_pc_hangring.h).
#include "src/stg28_Hobbrin/o_pc_hangring.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
constexpr u32 kOrderYZX = COLLI_ATTR_ORDER_YZX;
constexpr KZS_ANGLE kRolls[6] = {0, 6553, 13106, 19659, 26212, 32765};
// A spoke's angles are taken back from its matrix in the plain order (Z, X, Y), so its bars are
// turned in that order too: in the Y, Z, X order of the wheel's own shapes they strayed from the
// wheel's frame as soon as the ring had a heading or had turned.
const ColliShape kSpokeShapes[2] = {
    {0, COLLI_FORM_SEGMENT, 0, 0, 0, {20.1849f, 0.0f, 0.0f}, 2.1115f, 7.1774f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SEGMENT, 0, 0, 0, {-20.1849f, 0.0f, 0.0f}, 2.1115f, 7.1774f, 0.0f, 0, {0, 0, 0}},
};

// The end blocks, the wheel halves and the axle and their texture lists are the data module's.
DataExportCache g_end, g_half, g_axle, g_frameTex, g_wheelTex, g_axleTex;

// The model at x along the axle, and again turned half round about y (the opposite side).
void DrawPair(KZS_CHUNK_MODEL* model, f32 x, f32 stretch) {
    const KZS_VECTOR s = {stretch, 1.0f, 1.0f};
    for (s32 side = 0; side < 2; side++) {
        if (!kzPushMatrix()) return;
        if (side) kzRotateY(kzMatrixStack.current, 0x8000);
        kzTranslate(kzMatrixStack.current, x, 0.0f, 0.0f);
        DrawModelScaled(&s, model);
        kzPopMatrix();
    }
}
} // namespace

void HangRingCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    SetParamScaleRead(d, SET_X);
    StageObjectStart(task, HangRingExec, HangRingDisplay);
    const f32 h = d->scale.x * 0.5f;
    const ColliShape wheel[4] = {
        {0, COLLI_FORM_SEGMENT, 0, 0, kOrderYZX, {41.0f + h, 0.0f, 0.0f}, 2.0f, 19.0f + h, 0.0f, 0, {0, 0, 0x4000}},
        {0, COLLI_FORM_SEGMENT, 0, 0, kOrderYZX, {-41.0f - h, 0.0f, 0.0f}, 2.0f, 19.0f + h, 0.0f, 0, {0, 0, 0x4000}},
        {0, COLLI_FORM_SPHERE, 0, 0, kOrderYZX, {70.0f + d->scale.x, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_SPHERE, 0, 0, kOrderYZX, {-70.0f - d->scale.x, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    };
    ColliAttach(task, wheel, 4, 4);
    for (KZS_ANGLE roll : kRolls) {
        Task* spoke = TaskSpawnChild(TASK_DATA1, HangRingSpokeExec, task);
        if (!spoke) break;
        spoke->spare = (u32)roll;
        spoke->data1->pos = d->pos;
        ColliAttach(spoke, kSpokeShapes, 2, 4);
    }
}

void HangRingExec(Task* task) {
    if (ComObjCull(task)) return;
    ColliEnlist(task);
    TaskData1* d = task->data1;
    // Kept within one turn so that a long run or a huge speed never leaves the integer range.
    const f32 next = std::fmod(d->scale.z * 256.0f + (f32)d->ang[0], 65536.0f);
    d->ang[0] = (s16)SetParamInt(next);
}

void HangRingSpokeExec(Task* task) {
    const Task* wheel = task->parent;
    TaskData1* d = task->data1;
    if (!wheel || !wheel->data1 || !d) return;
    const TaskData1* w = wheel->data1;
    d->pos = w->pos;
    if (kzPushMatrix()) {
        *kzMatrixStack.current = kzUnitMatrix;
        kzRotateY(kzMatrixStack.current, w->ang[1]);
        kzRotateZ(kzMatrixStack.current, w->ang[2]);
        kzRotateX(kzMatrixStack.current, w->ang[0]);
        kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)(s32)task->spare);
        MatrixToAngles(d->ang);
        kzPopMatrix();
    }
    ColliEnlist(task);
}

void HangRingDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const f32 p1 = d->scale.x;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    // The ends, the wheel and the axle each draw with their own list alone.
    bool listed = DataTextureListSetOnce(&g_frameTex, "texlist_stg28_hangring_frame", "HANGRING");
    KZS_CHUNK_MODEL* end = DataChunkModelOnce(&g_end, "object_stg28_hangring_end", "HANGRING");
    DrawPair(listed ? end : nullptr, -(p1 + 38.0f + 22.0f), 1.0f);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    listed = DataTextureListSetOnce(&g_wheelTex, "texlist_stg28_hangring_wheel", "HANGRING");
    KZS_CHUNK_MODEL* half = DataChunkModelOnce(&g_half, "object_stg28_hangring_wheel", "HANGRING");
    DrawPair(listed ? half : nullptr, -22.0f, (p1 + 38.0f) / 38.0f);
    listed = DataTextureListSetOnce(&g_axleTex, "texlist_stg28_hangring_axle", "HANGRING");
    KZS_CHUNK_MODEL* axle = DataChunkModelOnce(&g_axle, "object_stg28_hangring_axle", "HANGRING");
    if (listed && axle) kzDrawModel(axle);
    kzPopMatrix();
}
