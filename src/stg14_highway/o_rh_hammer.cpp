// The highway's press (see o_rh_hammer.h).
#include "src/stg14_highway/o_rh_hammer.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg13_brisvale/o_hammer.h"
#include "src/stg14_highway/stg14.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/datalib.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"

namespace {
// The press's land template, display and glow models come from the data module.
DataExportCache g_pressModel, g_glowModel, g_pressLand;
const KZS_OBJECT* PressTemplate() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_pressLand, "object_stg14_cl_hammer", "HAMMER"));
}

KZS_OBJECT* Node(const Task* task) {
    return LandSlotOf(task);
}
void OffsetSet(Task* task, f32 v) {
    std::memcpy(&task->work16, &v, sizeof(v));
}
f32 Radius(const Task* task) {
    f32 r;
    std::memcpy(&r, &task->userWord, sizeof(r));
    return r;
}
} // namespace

f32 Stg14HammerOffset(const Task* task) {
    return HammerOffset(task);
}

void Stg14HammerPhase(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    const auto [a, c, period] = HammerCycleOf(d, 0xFF);
    s32 e = 0;
    if (period > 0) {
        // The phase offset is whole frames before the clock is added, so the sum stays exact.
        const s32 offset = (s32)((f32)(d->ang[1] & 0xFF) / 256.0f * (f32)period);
        e = (s32)(((s64)offset + (u32)GameFrameCount) % period);
    }
    // The rest test is made on the full count: a moving part of 0x8000 frames (speed 0 or 1)
    // does not fit the timer word.
    const bool second = e >= c;
    const s32 t = second ? e - c : e;
    if (t > a) {
        d->timer = 0;
        d->action = second ? 0 : 1;
    } else {
        d->timer = (s16)t;
        d->action = second ? 1 : 0;
    }
}

void Stg14HammerCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // The sizes and the stroke as numbers: a damaged stroke (not a number, infinite) moved the
    // press's land, and every rider it carries, to no place, and a damaged size scaled the land by
    // it; such a press strokes no distance and has the plain size.
    SetParamScaleRead(d, SET_XYZ);
    if (SetObjectCullFarSet(task)) return;
    const KZS_OBJECT* land = PressTemplate();
    if (!land || !land->model) {
        // Without its land template the press is left out and only waits to be culled.
        task->exec = ObjectDeleteOutOfRange;
        return;
    }
    KZS_OBJECT* node = LandSlotNew();
    if (!node) {
        // No dynamic land slot left: the press is left out and only waits to be culled.
        static bool warned = false;
        if (!warned) GameLogWarn("HAMMER: no free land slot; the press is left out");
        warned = true;
        task->exec = ObjectDeleteOutOfRange;
        return;
    }
    // The press keeps its offset's bits in the 16-byte record word: the destructor clears that word
    // with the land slot, so the task's release never takes the bits for a block.
    StageObjectStart(task, Stg14HammerExec, Stg14HammerDraw, ShoukouLiftDestroy);
    Stg14HammerPhase(task);
    OffsetSet(task, 0.0f);
    const f32 p1 = d->scale.x + 1.0f, p2 = d->scale.y + 1.0f;
    LandNodeCopy(node, land);
    node->evalFlags &= ~7u;
    node->scale[0] = p1;
    node->scale[1] = p2;
    node->scale[2] = p1;
    node->ang[0] = node->ang[2] = 0;
    node->ang[1] = d->ang[1] & 0xFF00;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    LandSlotKeep(task, node);
    const f32 radius = std::sqrt((50.0f * p2) * (50.0f * p2) + 625.0f);
    std::memcpy(&task->userWord, &radius, sizeof(radius));
    DynColliAdd(LodFlagsForDistance(radius) | 0x08000001u, node, task);
}

void Stg14HammerExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    KZS_OBJECT* node = Node(task);
    if (!node) return;
    if (!TimeStopMask) {
        Stg14HammerPhase(task);
        const s32 s = HammerSpeed(d);
        const KZS_ANGLE a = (KZS_ANGLE)((((s32)(u16)d->timer * s) & 0xFFFF) + (d->action == 1 ? 0x8000 : 0) + 0x4000);
        const f32 k = kzSin(a) * 0.5f + 0.5f;
        OffsetSet(task, (d->ang[0] & 0xFF00) ? k * d->scale.z : -d->scale.z * k);
    }
    const f32 offset = Stg14HammerOffset(task);
    const f32 change = offset + d->pos.y - node->pos[1];
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        carry[0].move.y = change;
        carry[1].move.y = change;
    }
    node->pos[1] = offset + d->pos.y;
    const KZS_VECTOR at = {node->pos[0], node->pos[1], node->pos[2]};
    ComObjNearBit(d, &at, Radius(task) + 10.0f);
}

void Stg14HammerDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    auto* press = d ? static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_pressModel, "mesh_stg14_hammer_press", "HAMMER"))
                    : nullptr;
    // The press draws with the stage's object textures, and not without them.
    if (!press || !TexListHoldsTexture(Stage14ObjectTextures()) || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + Stg14HammerOffset(task), d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1] & 0xFF00);
    kzScale(d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f);
    kzSetTextureList(Stage14ObjectTextures());
    LateDrawModel(press);
    if (auto* glow = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_glowModel, "mesh_stg14_hammer_glow", "HAMMER"))) {
        const f32 k = std::fabs(kzSin((KZS_ANGLE)(GameFrameCount * 512))) * 0.5f + 0.5f;
        LateDrawModelParam(glow, ArgbLerp(0x00000000u, 0xFFFFFFFFu, k));
    }
    DrawCtrlClear(0x2400);
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    kzPopMatrix();
}
