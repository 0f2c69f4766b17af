// The jump ramp (see o_ramp.h).
#include "src/stg13_brisvale/o_ramp.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj_block.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The ramp model and its land-entry template from the data module.
DataExportCache g_rampModel, g_rampLand;
KZS_MESH_MODEL* Model() {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_rampModel, "mesh_stg13_ramp", "TJUMPDAI"));
}
const KZS_OBJECT* LandTemplate() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_rampLand, "object_stg13_cl_ramp", "TJUMPDAI"));
}

RampWork* WorkOf(const Task* task) {
    return task ? reinterpret_cast<RampWork*>(task->work64) : nullptr;
}

// The bounding radius of the ramp's land entry model (0 without one).
f32 Radius(const RampWork* w) {
    return w->entry.model ? static_cast<const LandColliModel*>(w->entry.model)->radius : 0.0f;
}

void Place(KZS_MATRIX* m, const TaskData1* d) {
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
}
} // namespace

// Expects task->data1 to be set. The block belongs to the task until RampDestroy frees it; when
// the allocation fails, null comes back with the task unchanged.
RampWork* RampSetup(Task* task, const KZS_OBJECT* land) {
    TaskData1* d = task->data1;
    RampWork* w = static_cast<RampWork*>(MEM_CALLOC(1, sizeof(RampWork)));
    if (!w) return nullptr;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    d->action = RAMP_UNUSED;
    // Without its template the ramp stands without land (its centre at its place).
    KZS_VECTOR c = {0.0f, 0.0f, 0.0f};
    if (land && land->model) {
        // The SET placement is written into this ramp's own copy, since the template is shared by
        // all ramps made from it.
        LandNodeCopy(&w->entry, land);
        w->entry.evalFlags &= ~3u;
        for (s32 k = 0; k < 3; k++) w->entry.ang[k] = d->ang[k];
        w->entry.pos[0] = d->pos.x;
        w->entry.pos[1] = d->pos.y;
        w->entry.pos[2] = d->pos.z;
        DynColliAdd(LodFlagsForDistance(Radius(w) + 5.0f) | 1u, &w->entry, task);
        if (w->entry.model) c = static_cast<const LandColliModel*>(w->entry.model)->centre;
    }
    KZS_MATRIX m = kzUnitMatrix;
    Place(&m, d);
    // Uses the same transform as the display, so the centre used for the near test follows the
    // turned ramp. Without land, c is zero and the centre is the SET position.
    kzCalcPoint(&m, &w->centre, &c, 0);
    d->kind = 24;
    return w;
}

void RampPlace(KZS_MATRIX* m, const TaskData1* d) {
    Place(m, d);
}

void RampCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    if (!RampSetup(task, LandTemplate())) return; // tried again next frame
    StageObjectStart(task, RampExec, RampDisplay, RampDestroy);
}

void RampExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    RampWork* w = WorkOf(task);
    if (!d || !w) return;
    if (SetObjectCullFarSet(task)) return;
    // Worked out anew each frame. A ramp without land has radius 0, which leaves a sphere of 5
    // around its position.
    if (PlayerInSphere(&w->centre, Radius(w) + 5.0f))
        d->status |= RAMP_NEAR;
    else
        d->status &= (u16)~RAMP_NEAR;
    const PlayerWork* pw = PlayerWorkTbl[0];
    // Standing on the ramp is recognised by address: the floor must be this ramp's own entry, so a
    // second ramp from the same template does not count.
    const bool on = pw && (pw->carrier == task || pw->floorObj == &w->entry);
    // The state moves one way, unused to on to used, and the SET byte is written once, when player
    // 1 leaves. RampSetup starts from unused again without reading that byte.
    if (d->action == RAMP_UNUSED && on) {
        d->action = RAMP_ON;
    } else if (d->action == RAMP_ON && !on) {
        d->action = RAMP_USED;
        if (task->setStatus) task->setStatus->userByte = 1;
    }
}

void RampDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        Place(kzMatrixStack.current, d);
        if (KZS_MESH_MODEL* model = Model()) LateDrawModel(model);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void RampDestroy(Task* task) {
    RampWork* w = WorkOf(task);
    if (!w) return;
    // The land entry lies inside the block, so it has to leave the dynamic land before the block
    // is freed. The zeroed allocation keeps entry.model null when no land was added.
    if (w->entry.model) DynColliRemove(task, &w->entry);
    MEM_FREE(w);
    task->work64 = nullptr;
}
