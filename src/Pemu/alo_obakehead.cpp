// Headwear lying about the garden: pumpkins, masks, pots and the shell tops of hatched eggs. The
// plain member of the carryable item family.
#include <cmath>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// One row per headwear kind, found by using the kind itself as the index. ModelDraw reads the flag
// to choose between the two draw calls.
struct HeadwearModel {
    const char* exportName;
    bool top; // drawn with the garden's chunk draw, else with the library's object draw
};
// Row 0 has no export name, so kind 0 must never reach the lookup; both ModelDraw and the create
// function turn it away. A new kind goes at the index equal to its number.
const HeadwearModel kModels[AL_HEADWEAR_KINDS] = {
    {nullptr, false},
    {"object_al_pumpkin_pumpkin", true},
    {"object_al_skullhead_skullhead", true},
    {"object_alo_mask_apple_mask_apple", true},
    {"object_alo_mask_bucket_mask_bucket", false},
    {"object_alo_mask_can_mask_can", false},
    {"object_alo_mask_cdbox_mask_cdbox", true},
    {"object_alo_mask_flowerpot_mask_flowerpot", false},
    {"object_alo_mask_paperbag_mask_paperbag", true},
    {"object_alo_mask_stewpan_mask_stewpan", false},
    {"object_alo_mask_stump_mask_stump", true},
    {"object_alo_mask_wmelon_mask_wmelon", true},
    {"object_al_mask_wool_a_mask_wool_a", true},
    {"object_al_mask_wool_b_mask_wool_b", true},
    {"object_al_mask_wool_c_mask_wool_c", true},
    {"object_alo_mask_teethingring_mask_teethingring", true},
};

// One cache per model, the egg-shell hat's last (a missing one is logged once per loaded module).
DataExportCache g_models[AL_HEADWEAR_KINDS + 1] = {};

// Kinds from AL_HEADWEAR_KINDS upward all share the one egg-shell model, and the excess becomes
// the draw mode: kind AL_HEADWEAR_KINDS + 2 draws the shell in mode 2. Smaller kinds index the
// table directly.
void ModelDraw(s32 kind) {
    if (kind >= AL_HEADWEAR_KINDS) {
        auto* shell = static_cast<KZS_OBJECT*>(
            DataExportOnce(&g_models[AL_HEADWEAR_KINDS], "object_al_egghead_egghead", "garden headwear"));
        KZS_CHUNK_MODEL* model = shell ? kzNodeChunkModel(shell, "garden headwear") : nullptr;
        if (!model) return;
        if (!kzPushMatrix()) return;
        // The lift applies to the shell alone, so it sits in its own push and pop and leaves the
        // caller's matrix unchanged.
        kzTranslate(kzMatrixStack.current, 0.0f, 0.4f, 0.0f);
        AlChunkModelDrawMode(model, kind - AL_HEADWEAR_KINDS);
        kzPopMatrix();
        return;
    }
    if (kind < 1) return;
    auto* o =
        static_cast<KZS_OBJECT*>(DataExportOnce(&g_models[kind], kModels[kind].exportName, "garden headwear"));
    if (!o) return; // a missing model draws nothing
    if (kModels[kind].top) {
        AlChunkObjectDrawTop(o);
    } else {
        kzDrawObject(o);
    }
}

s32 HeldFlag(Task* task) {
    return ALW_HeldPosValid(task);
}
} // namespace

// Runs one state a frame. Only the moving state is written out here; dropped and resting go to the
// item family's steps, and every other state, carried and held among them, falls to the shared
// default.
void ALO_ObakeHeadExecutor(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !MoveWorkOf(task)) return;
    switch (d->action) {
    case AL_ITEM_DROPPED:
        AlItemDroppedStep(task, 10);
        break;
    case AL_ITEM_RESTING:
        AlItemRestingStep(task, 1);
        break;
    case AL_ITEM_MOVING: {
        AlItemStateEnter(task);
        AlObjFloat(task, 1.5f);
        const MoveWork* m = MoveWorkOf(task);
        // Only horizontal speed is measured, so vertical motion does not delay resting. The timer
        // advances only when the ground and speed tests both pass; counted from 0, the twelfth
        // slow frame sees 11 and changes the state.
        const f32 speed = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z);
        // Slow frames on the ground count; faster ones neither count nor reset.
        if ((d->status & AL_ITEM_ON_GROUND) && speed < 0.01f && d->timer++ > 10)
            AlItemStateSet(task, AL_ITEM_RESTING, 1);
        // These tests come after the resting test, so being carried replaces a rest chosen in the
        // same frame, and being held is applied last of all.
        if (AlItemCarried(task)) AlItemStateSet(task, AL_ITEM_CARRIED, 0);
        if (HeldFlag(task)) AlItemStateSet(task, AL_ITEM_HELD, 0);
        AlItemPhysics(task);
        break;
    }
    default:
        AlItemCarriedHeldStep(task, "ALO_ObakeHeadExecutor");
        break;
    }
    AlItemExecEnd(task, 0.24f);
}

void ObakeHeadDisplay(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !AlObjVisible(task, 2.5f, 2.5f, 2.0f)) return;
    // The light chosen here is put back to the stage's object light at the end, even when the
    // matrix push fails and nothing is drawn.
    StageLightSetForPlayer(0);
    if (kzPushMatrix()) {
        KZS_MATRIX* c = kzMatrixStack.current;
        kzTranslate(c, d->pos.x, d->pos.y, d->pos.z);
        if (AlItemCarried(task)) kzTranslate(c, 0.0f, -0.35f, 0.0f);
        kzRotateYOpt(d->ang[1], nullptr);
        // The draw control bits are set only under a canopy but cleared after every draw, so they
        // cannot leak into the next object.
        if (ColliFirstHitOnShapeByTag(task, 1, AL_TAG_CANOPY)) DrawCtrlSet(0x2400);
        // The first angle slot stores the headwear kind, not a rotation; only the second one turns
        // the model.
        ModelDraw(d->ang[0]);
        DrawCtrlClear(0x2400);
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}

// Returns null for a kind outside 1 to AL_HEADWEAR_KIND_MAX or when the task cannot be made.
// Position, velocity and record may each be null.
Task* ALO_ObakeHeadCreate(s32 kind, const KZS_VECTOR* position, s32 yaw, const KZS_VECTOR* velocity,
                          GardenItemRecord* record) {
    if (kind < 1 || kind > AL_HEADWEAR_KIND_MAX) {
        GameLogWarn("ALO_ObakeHeadCreate: headwear kind %d has no model, none is made", kind);
        return nullptr;
    }
    Task* task = AlItemTaskSpawn(4, ALO_ObakeHeadExecutor, "ALO_ObakeHeadExecutor", 0.8f);
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    if (position) d->pos = *position;
    d->ang[1] = yaw;
    if (velocity) MoveWorkOf(task)->velocity = *velocity;
    d->ang[0] = kind;
    // Called once position, yaw and kind are in place, and before the collision shapes are
    // attached.
    AlItemFrameEnd(task);
    AlItemShapesAttach(task, 2.0f, -2.0f, 5.0f, AL_TAG_HEADWEAR);
    task->disp = ObakeHeadDisplay;
    task->dest = AlItemDestruct;
    AlItemStateSet(task, AL_ITEM_DROPPED, 1);
    if (record) record->kind = static_cast<s16>(kind);
    // The hold values are set only for an item the world has registered; if registration fails,
    // the task is still returned without them.
    if (ALW_Register(ALW_CAT_HEADWEAR, task, 0, record)) AlItemHoldSet(task, 1.4f, 0.0f);
    return task;
}
