// The crusher block (see o_hammer.h).
#include "src/stg13_brisvale/o_hammer.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/stage_models.h"
#include "src/play_counters.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The display model, its texture list and the land node template come from the data module.
DataExportCache g_hammerModel, g_hammerTex, g_hammerLand;

KZS_OBJECT* Node(const Task* task) {
    return SlotAs<KZS_OBJECT*>(task->work64);
}
void OffsetSet(Task* task, f32 v) {
    std::memcpy(&task->work16, &v, sizeof(v));
}
} // namespace

s32 HammerSpeed(const TaskData1* d) {
    return d->ang[2] & 0xFFFF;
}

HammerCycle HammerCycleOf(const TaskData1* d, s32 restMask) {
    const s32 speed = HammerSpeed(d);
    const s32 stroke = speed ? 0x8000 / speed : 0x8000;
    const s32 half = stroke + (d->ang[0] & restMask);
    return {stroke, half, 2 * half};
}

f32 HammerOffset(const Task* task) {
    f32 v;
    std::memcpy(&v, &task->work16, sizeof(v));
    return v;
}

void HammerPhase(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    const auto [stroke, half, period] = HammerCycleOf(d, 0xFFFF);
    s32 e = 0;
    if (period > 0) {
        const s32 offset = (s32)((f32)(d->ang[1] & 0xFF) / 256.0f * (f32)period);
        e = (s32)(((s64)offset + (u32)GameFrameCount) % period);
    }
    d->byte3 = 0;
    const bool second = e >= half;
    const s32 t = second ? e - half : e;
    if (t <= stroke) {
        d->timer = (s16)t;
        d->action = second ? 1 : 0;
    } else {
        d->byte3 = (u8)(half - t);
        d->timer = 0;
        d->action = second ? 0 : 1;
    }
}

void HammerCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // The sizes and the stroke as numbers: a damaged stroke (not a number, infinite) moved the
    // press's land, and every rider it carries, to no place, and a damaged size scaled the land by
    // it; such a press strokes no distance and has the plain size.
    SetParamScaleRead(d, SET_XYZ);
    if (SetObjectCullFarSet(task)) return;
    task->disp = HammerDisplay;
    task->exec = HammerExec;
    task->dest = ShoukouLiftDestroy; // frees the land slot and clears the slots
    HammerPhase(task);
    OffsetSet(task, 0.0f);
    const auto* land = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_hammerLand, "object_stg13_cl_hammer", "HAMMER"));
    KZS_OBJECT* node = land && land->model ? LandSlotNew() : nullptr;
    const f32 radius = std::sqrt(((d->scale.y + 1.0f) * 50.0f) * ((d->scale.y + 1.0f) * 50.0f) + 625.0f);
    std::memcpy(&task->userWord, &radius, sizeof(radius));
    if (!node) return; // no land template or no land slot left: a hammer without collision
    LandNodeCopy(node, land);
    node->evalFlags &= ~7u;
    node->scale[0] = d->scale.x + 1.0f;
    node->scale[1] = d->scale.y + 1.0f;
    node->scale[2] = d->scale.x + 1.0f;
    node->ang[1] = d->ang[1] & 0xFF00;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    SlotSet(task->work64, node);
    DynColliAdd(LandSizeClass(radius) | 0x8000001u, node, task);
}

void HammerExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    HammerPhase(task);
    const KZS_ANGLE a = (KZS_ANGLE)((s32)(u16)d->timer * HammerSpeed(d) - 0x4000 - (d->action == 0 ? 0x8000 : 0));
    const f32 v = kzSin(a) * 0.5f + 0.5f;
    const f32 offset = (d->ang[0] & 0xFF00) ? v * d->scale.z : -v * d->scale.z;
    OffsetSet(task, offset);
    KZS_OBJECT* node = Node(task);
    if (!node) return;
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        const f32 delta = offset + d->pos.y - node->pos[1];
        carry[0].move.y = delta;
        carry[1].move.y = delta;
    }
    node->pos[1] = offset + d->pos.y;
    f32 radius;
    std::memcpy(&radius, &task->userWord, sizeof(radius));
    const KZS_VECTOR at = {node->pos[0], node->pos[1], node->pos[2]};
    if (PlayerInSphere(&at, radius + 10.0f))
        d->status |= HAMMER_NEAR;
    else
        d->status &= (u16)~HAMMER_NEAR;
}

void HammerDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    auto* model = static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_hammerModel, "object_stg13_hammer", "HAMMER"));
    // Drawn only with its own texture list of the data module.
    if (!model || !DataTextureListSetOnce(&g_hammerTex, "texlist_stg13_hammer", "HAMMER")) return;
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + HammerOffset(task), d->pos.z);
        kzRotateY(kzMatrixStack.current, d->ang[1] & 0xFF00);
        const KZS_VECTOR s = {d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f};
        DrawModelScaled(&s, model);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}
