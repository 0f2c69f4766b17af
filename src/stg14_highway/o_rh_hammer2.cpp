// The highway's spinning hammer (see o_rh_hammer2.h).
#include "src/stg14_highway/o_rh_hammer2.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg14_highway/stg14.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/datalib.h"

namespace {
// The head and base land templates, the head's display model and glow come from the data module.
DataExportCache g_headModel, g_glowModel, g_headLand, g_baseLand;
const KZS_OBJECT* HeadTemplate() {
    return static_cast<const KZS_OBJECT*>(
        DataExportOnce(&g_headLand, "object_stg14_cl_hammer2_head", "HAMMER2"));
}
// Kept in its own cache apart from the head's: the two pieces are separate land nodes, because
// only the head turns. Either lookup can come back null, which the creation step checks before it
// takes a slot.
const KZS_OBJECT* BaseTemplate() {
    return static_cast<const KZS_OBJECT*>(
        DataExportOnce(&g_baseLand, "object_stg14_cl_hammer2_base", "HAMMER2"));
}
// Shared by every hammer, so running out of land slots is logged once and not for each hammer left
// out.
bool g_slotWarned = false;

// The head's land slot rides in the 64-byte record word and the base's in the 16-byte one. Both
// hold land slots, not allocated records, so they go back through LandSlotFree.
KZS_OBJECT* Head(const Task* task) {
    return SlotAs<KZS_OBJECT*>(task->work64);
}
KZS_OBJECT* Base(const Task* task) {
    return SlotAs<KZS_OBJECT*>(task->work16);
}
// The word holds the float's bits, not a converted number, so it must be read back by the same
// byte copy that stored it.
f32 Radius(const Task* task) {
    f32 r;
    std::memcpy(&r, &task->userWord, sizeof(r));
    return r;
}

// Takes a land slot and places a copy of the template at the hammer's x and z with its heading.
// Height and scale come from the caller because head and base differ in both. Returns null when no
// slot is free; otherwise the caller owns the slot.
KZS_OBJECT* Slot(const KZS_OBJECT* tmpl, const TaskData1* d, f32 sx, f32 sy, f32 sz, f32 y) {
    KZS_OBJECT* node = LandSlotNew();
    if (!node) return nullptr;
    LandNodeCopy(node, tmpl);
    node->evalFlags &= ~7u;
    node->scale[0] = sx;
    node->scale[1] = sy;
    node->scale[2] = sz;
    node->ang[0] = node->ang[2] = 0;
    node->ang[1] = d->ang[1];
    node->pos[0] = d->pos.x;
    node->pos[1] = y;
    node->pos[2] = d->pos.z;
    return node;
}
} // namespace

void SpinHammerCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    SetParamScaleRead(d, SET_X | SET_Y);
    const KZS_OBJECT* headLand = HeadTemplate();
    const KZS_OBJECT* baseLand = BaseTemplate();
    if (!headLand || !headLand->model || !baseLand || !baseLand->model) {
        // Without its land templates the hammer is left out and only waits to be culled.
        task->exec = ObjectDeleteOutOfRange;
        return;
    }
    // Scale 0 means plain size: with scale y 0 the head's centre is 30 above the SET position and
    // the base's 7.5; with scale y 1 they are at 55 and 12.5.
    const f32 p1 = d->scale.x + 1.0f, p2 = d->scale.y + 1.0f;
    KZS_OBJECT* head = Slot(headLand, d, p1, p2, p2, d->pos.y + p2 * 25.0f + 5.0f);
    // The base is tried only once the head has its slot, so on failure the head is the one slot
    // that may have to be given back.
    KZS_OBJECT* base = head ? Slot(baseLand, d, p1, p2, 2.0f * p2, d->pos.y + p2 * 5.0f + 2.5f) : nullptr;
    if (!head || !base) {
        // No dynamic land slot left: the hammer is not built and only waits to be culled.
        if (head) LandSlotFree(head);
        if (!g_slotWarned) GameLogWarn("HAMMER2: no free land slot; the hammer is left out");
        g_slotWarned = true;
        task->exec = ObjectDeleteOutOfRange;
        return;
    }
    // Comes after the last early return, so the destructor is installed only for a hammer that has
    // both slots.
    StageObjectStart(task, SpinHammerExec, SpinHammerDraw, SpinHammerFree);
    // Riders are turned by rotation x a frame, the same step the head makes. It is constant, so it
    // is written once here and not in the exec.
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        carry[0].angleDelta[0] = d->ang[0];
        carry[1].angleDelta[0] = d->ang[0];
    }
    d->timer = 0;
    SlotSet(task->work64, head);
    SlotSet(task->work16, base);
    // Reach from the head's centre to its edge, about 55.9 at plain size (25 and 50 as the two
    // sides). It picks the distance flags here and, plus 10, the near test in the exec.
    const f32 radius = std::sqrt((p2 * 25.0f) * (p2 * 25.0f) + (p1 * 50.0f) * (p1 * 50.0f));
    std::memcpy(&task->userWord, &radius, sizeof(radius));
    DynColliAdd(LodFlagsForDistance(radius) | 0x08000001u, head, task);
    DynColliAdd(LodFlagsForDistance(radius) | 0x1u, base, task);
}

void SpinHammerExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    // The angle is worked out afresh from the clock, not added up, so a hammer created late is in
    // step with others of the same speed. The product wraps at a full turn: speed 0x200 on frame
    // 130 gives 0x10400, kept as 0x0400. A negative speed wraps the same way and turns backwards.
    d->timer = (s16)(u16)(((u32)d->ang[0] * (u32)GameFrameCount) & 0xFFFFu);
    KZS_OBJECT* head = Head(task);
    if (!head) return;
    head->ang[0] = (u16)d->timer;
    const KZS_VECTOR at = {head->pos[0], head->pos[1], head->pos[2]};
    ComObjNearBit(d, &at, Radius(task) + 10.0f);
    SeKeepOwned(4, d, &d->pos, 1, 0, 5);
}

void SpinHammerDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    auto* headModel =
        d ? static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_headModel, "mesh_stg14_hammer2_head", "HAMMER2")) : nullptr;
    // The matrix push is tested last, so no early return leaves a matrix on the stack. Null task
    // data ends here too, since the model is then null.
    if (!headModel || !TexListHoldsTexture(Stage14ObjectTextures()) || !kzPushMatrix()) return;
    const f32 p1 = d->scale.x + 1.0f, p2 = d->scale.y + 1.0f;
    DrawCtrlSet(0x2400);
    // Must stay equal to the head's height in SpinHammerCreate, or the picture parts from the
    // land.
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + p2 * 25.0f + 5.0f, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, (u16)d->timer);
    kzScale(p1, p2, p2);
    // The head draws with the stage's object textures, as the press does, not with whatever list
    // the display before it left current.
    kzSetTextureList(Stage14ObjectTextures());
    LateDrawModel(headModel);
    if (auto* glow = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_glowModel, "mesh_stg14_hammer2_glow", "HAMMER2"))) {
        // Pulses between 0.5 and 1 every 64 frames: 0.5 on frame 0, 1 on frame 32.
        const f32 k = std::fabs(kzSin((KZS_ANGLE)(GameFrameCount * 512))) * 0.5f + 0.5f;
        LateDrawModelParam(glow, ArgbLerp(0x00000000u, 0xFFFFFFFFu, k));
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void SpinHammerFree(Task* task) {
    if (!task) return;
    if (KZS_OBJECT* head = Head(task)) {
        // The collision entry goes before its node is freed, so the land list never points at a
        // released slot.
        DynColliRemove(task, head);
        LandSlotFree(head);
    }
    if (KZS_OBJECT* base = Base(task)) {
        DynColliRemove(task, base);
        LandSlotFree(base);
    }
    // Cleared so that a second call finds nothing to free.
    task->work64 = nullptr;
    task->work16 = nullptr;
}
