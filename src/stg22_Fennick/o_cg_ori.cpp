// Stage 22's stacking cage (see o_cg_ori.h).
#include "src/stg22_Fennick/o_cg_ori.h"

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/stg22_Fennick/o_cg_contwood.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
const ColliShape kBox[1] = {{0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, 10.0f, 0.0f}, 13.0f, 10.0f, 13.0f, 0, {0, 0, 0}}};
// The cage's model and texture list come from the data module (a missing one is not drawn).
enum : s32 { C_MODEL, C_TEX, C_COUNT };
const char* const kNames[C_COUNT] = {"mesh_stg22_ori", "texlist_stg22_ori"};
DataExportTable<C_COUNT> g_exports = {kNames, "stage 22 cage"};
} // namespace

void** CageLinkSlot(const Task* task) {
    return task ? SlotAs<void**>(task->work64) : nullptr;
}

s32 CageBurstDelay(f32 distance) {
    // A trigger beyond any frame count (far off in damaged placement data, or not a number)
    // bursts the cage at once instead of through an undefined conversion.
    const s32 delay = kzFloatToInt(0.6f * distance);
    return delay > 0 ? delay : 0;
}

namespace {
// Under the normal gravity the panels rest on the ground found below the cage (its own height
// before the ground is probed); under any other they fall along another axis or upward, and rest on
// the cage's face toward the gravity, as a wooden box's. Bit 0 of the x angle: none.
f32 CagePanelFloor(const Task* task) {
    const TaskData1* d = task->data1;
    if (d->ang[0] & 1) return CONT_NO_GROUND;
    return GravityDir.y < -0.9f ? ContPieceFloor(task, false) : Stg22PanelFaceFloor(d);
}
} // namespace

namespace stg22 {
void CageCreate(Task* task) {
    if (ComObjCull(task)) return;
    auto** slot = static_cast<void**>(MEM_CALLOC(1, sizeof(void*)));
    if (!slot) return;
    SlotSet(task->work64, slot);
    task->disp = CageDraw;
    task->exec = CageExec;
    task->dest = CageFree;
    TaskData1* d = task->data1;
    ContStart(task); // state standing, ground not probed, no drop pending
    d->ang[0] &= 1;
    d->ang[2] &= 0x1F;
    ColliAttach(task, kBox, 1, 4);
    ObjLinkWatch(d->ang[2], slot);
    ComObjRegister(task);
}

void CageExec(Task* task) {
    TaskData1* d = task->data1;
    // A cage that has begun to burst ends for good after its delay, whatever its distance.
    if (d->index == CAGE_STANDING && ComObjCull(task)) return;
    StackedDropStep(task, kBox);
    void** slot = CageLinkSlot(task);
    switch (d->index) {
    case CAGE_STANDING:
        if (slot && *slot) {
            const auto* p = static_cast<const KZS_VECTOR*>(*slot);
            task->userWord = (u32)CageBurstDelay(kzDistance(p, &d->pos));
            const KZS_VECTOR at = {d->pos.x, d->pos.y + 8.0f, d->pos.z};
            Stg22DustBurst(&at);
            d->timer = 0;
            d->index = CAGE_BURSTING;
            ScoreAdd(20);
        } else {
            ContGroundProbe(task);
        }
        break;
    case CAGE_BURSTING: {
        if (d->timer == 0 && (s32)task->userWord > 0) {
            task->userWord--;
            ColliEnlist(task);
            return;
        }
        if (d->timer == 1) ComObjStackDrop(&d->pos);
        const s16 was = d->timer++;
        if (was > 2) {
            Stg22BoxPanels(d, CagePanelFloor(task), g_exports.ListLoaded(C_TEX));
            d->index = CAGE_GONE;
        }
        break;
    }
    default:
        ContRetire(task);
        return;
    }
    ColliEnlist(task);
}

void CageDraw(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = g_exports.SetList(C_TEX);
    KZS_MESH_MODEL* model = g_exports.As<KZS_MESH_MODEL>(C_MODEL);
    if (!listed || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawCtrlSet(0x2400);
    if (model) kzDrawMeshModel(model);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void CageFree(Task* task) {
    void** slot = CageLinkSlot(task);
    if (slot) ObjLinkUnwatch(slot);
    ComObjUnregister(task); // also empties the ground word of the 16-byte slot
    task->userWord = 0;
    if (slot) MemFreeG(slot, __FILE__, __LINE__);
    task->work64 = nullptr;
}
} // namespace stg22
