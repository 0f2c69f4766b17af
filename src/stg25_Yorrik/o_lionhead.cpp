// The lion head and the liftable-animal exec (see o_lionhead.h).
#include "src/stg25_Yorrik/o_lionhead.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/minimal/minimal.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// The status bit LionHeadExec tests to tell that a player has the object.
constexpr u16 kCarried = 0x8000;
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x402000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 3.8f, 0.0f, 0.0f, 0, {0, 0, 0}}};
// The statue's model and its texture list are the data module's.
DataExportCache g_model, g_tex;
} // namespace

// Differs from kShapes in the third field of the two cylinders (0x70 and 0x27 for 0x77) and in the
// second one's flags, which lack 0x400000. The sphere is the same. HoldableAnimalSetUp attaches
// exactly three shapes, so the count must stay.
const ColliShape HoldableSmallShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0x70, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x27, 0, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 3.8f, 0.0f, 0.0f, 0, {0, 0, 0}}};

void LionHeadCreate(Task* task) {
    if (ComObjCull(task)) return;
    HoldableAnimalStart(task, LionHeadExec, LionHeadDisplay, kShapes, 0xC00);
}

void HoldableAnimalStart(Task* task, void (*exec)(Task*), void (*disp)(Task*), const ColliShape* shapes,
                         u32 weight) {
    // The routines and ComObjPhysFree are put in place before the set-up attaches the physics
    // record that ComObjPhysFree is there to release.
    StageObjectStart(task, exec, disp, ComObjPhysFree);
    HoldableAnimalSetUp(task, shapes);
    if (task->work64) task->work64->word[12] = weight;
}

void HoldableAnimalSetUp(Task* task, const ColliShape* shapes) {
    TaskData1* d = task->data1;
    // Only the low byte of the angle is kept. For example 0x35 means chance digit 3, so 0.35, and
    // kind 5 % 3 = 2.
    d->byte3 = (u8)(d->ang[2] & 0xFF);
    ColliAttach(task, shapes, 3, 4);
    if (task->work64) {
        ColliSetAttrKind(d, 10);
        d->status |= 0x240;
    }
    if (ComObjPhys* p = ComObjPhysAttach(task)) {
        p->wallBounce = 0.39f;
        p->physFlags |= COMOBJ_MAY_REST;
    }
    d->index = 0;
}

void LionHeadDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg25_lionhead", "LIONHEAD"));
    // Drawn only with its own list.
    if (!model || !DataTextureListSetOnce(&g_tex, "texlist_stg25_lionhead", "LIONHEAD") || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzDrawMeshModel(model);
    kzPopMatrix();
}

void LionHeadExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (d->status & kCarried) {
        const s32 holder = PlayerHoldingIndex(task);
        // Turns the object with its holder by the same 0x4000 - angle rule the warps use for
        // headings. With no holder found, the last heading stays.
        if (holder >= 0 && PlayerData1Tbl[holder]) d->ang[1] = (KZS_ANGLE)(0x4000 - PlayerData1Tbl[holder]->ang[1]);
        if (task->setStatus && task->setStatus->userByte == 0) {
            // Marked before the roll, so a lift that frees nothing uses up the one chance as well.
            task->setStatus->userByte = 1;
            const s32 h = d->byte3 >> 4;
            // A chance digit of 0 never frees an animal, despite the 0.05 base. Digit 1 gives
            // 0.15, and from 10 up the sum passes 1.
            if (h != 0 && (f32)GameRandom() / 32768.0f < (f32)h * 0.1f + 0.05f)
                MinimalSpawn((d->byte3 & 15) % 3, d->pos.x, d->pos.y + 3.0f, d->pos.z);
        }
    }
    // Runs whether or not the object is carried, after the facing has been updated.
    ComObjPhysStep(task);
}
