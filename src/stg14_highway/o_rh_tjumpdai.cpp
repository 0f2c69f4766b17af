// The highway's jump stand (see o_rh_tjumpdai.h).
#include "src/stg14_highway/o_rh_tjumpdai.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/stg13_brisvale/o_ramp.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The stand's land template, texture list, model and arrow strip from the data module.
enum : s32 { J_LAND, J_TEX, J_STAND, J_ARROW, J_COUNT };
const char* const kNames[J_COUNT] = {"object_stg14_cl_jumpdai", "texlist_stg14_jumpdai", "mesh_stg14_jumpdai",
                                     "mesh_stg14_jumpdai_arrow"};
DataExportTable<J_COUNT> g_exports = {kNames, "TJUMPDAI"};
} // namespace

void JumpStandCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    if (!RampSetup(task, g_exports.Object(J_LAND))) return;
    task->disp = JumpStandDraw;
    task->exec = RampExec;    // the jump stand's exec is the ramp's
    task->dest = RampDestroy; // and so is its destructor
}

void JumpStandDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !g_exports.SetListFor(J_TEX, {J_STAND, J_ARROW})) return;
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        RampPlace(kzMatrixStack.current, d);
        if (auto* stand = g_exports.As<KZS_MESH_MODEL>(J_STAND)) LateDrawModel(stand);
        // The arrows run along the strip: its texture scrolls by 38 per frame.
        if (auto* arrow = g_exports.As<KZS_MESH_MODEL>(J_ARROW))
            LateDrawModelParam2(arrow, (u16)(-(s32)(((u32)GameFrameCount * 38u) & 0x1FFu)), 0);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}
