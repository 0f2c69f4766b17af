// The fire-pouring wall mouths (see o_dc_mouth.h).
#include "src/stg25_Yorrik/o_dc_mouth.h"

#include <cstdlib>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/stage_draw.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The mouths, their flows, the texture list and the land template are the data module's.
DataExportCache g_mouths[3], g_flows[3], g_tex;
const char* const kMouthNames[3] = {"mesh_stg25_mouth0", "mesh_stg25_mouth1", "mesh_stg25_mouth2"};
const char* const kFlowNames[3] = {"object_stg25_mouth_flow0", "object_stg25_mouth_flow1", "object_stg25_mouth_flow2"};
// The mouth's list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_tex, "texlist_stg25_mouth", "MOUTH");
}
const KZS_VECTOR kFlowOffset = {0.0f, -12.5f, 12.6816f};

const KZS_OBJECT* LandTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg25_cl_mouth", "MOUTH"));
}
// The SET value is an addition to a base size of 1: 0 gives 1 and 0.5 gives 1.5. FireMouthBody
// must have read the parameters first.
f32 Wide(const Task* task) {
    return task->data1->scale.x + 1.0f;
}
f32 High(const Task* task) {
    return task->data1->scale.y + 1.0f;
}
} // namespace

void FireMouthBody(Task* task, const KZS_OBJECT* land, u8 pushMask, u8 state, u32 attr) {
    TaskData1* d = task->data1;
    // This comes first because Wide and High below read the two scale fields it prepares.
    SetParamScaleRead(d, SET_X | SET_Y);
    const f32 w = Wide(task), h = High(task);
    // Depth follows the width, so there is no separate parameter for it.
    const KZS_VECTOR size = {w, h, w};
    const KZS_ANGLE facing[3] = {0, d->ang[1], 0};
    DynLandTake(task, land, 7u, &size, facing, 0x40000001u);
    // The flow's cylinder grows with the mouth and hangs below and in front of it. With w 2 and h
    // 1 its centre is at y -3.842 and z 25.3632, and its radius is 7.
    const ColliShape flow = {0, COLLI_FORM_CYLINDER, pushMask, state, attr, {0.0f, -3.842f * h, 12.6816f * w},
                             3.5f * w, 11.725f * h, 0.0f, 0, {0, 0, 0}};
    ColliAttach(task, &flow, 1, 4);
    if (d->colli) d->colli->radius = 20.0f;
}

// True means the caller must stop for this frame. The range follows the larger side: a 1 by 1
// mouth gives 41.1, and one 2 wide and 1 high gives 72.2.
bool FireMouthCull(Task* task) {
    if (ComObjCull(task)) return true;
    TaskData1* d = task->data1;
    const f32 w = Wide(task), h = High(task);
    ComObjNearBit(d, &d->pos, 31.1f * (w > h ? w : h) + 10.0f);
    return false;
}

namespace stg25 {
void MouthCreate(Task* task) {
    if (ComObjCull(task)) return;
    FireMouthBody(task, LandTemplate(), 0x77, 0, 0x400400);
    // A random start from 0 to 15 lets mouths created together show different frames of the flow.
    task->spare = (u32)(GameRandom() & 15);
    task->exec = MouthExec;
    task->disp = MouthDisplay;
    task->disp2 = MouthFlowDisplay;
    task->dest = DynLandRelease;
}

void MouthExec(Task* task) {
    if (FireMouthCull(task)) return;
    const TaskData1* d = task->data1;
    // The fire's point lies below the mouth's origin by 5 times its height, so a mouth of height 2
    // has it 10 lower.
    const KZS_VECTOR at = {d->pos.x, d->pos.y - 5.0f * High(task), d->pos.z};
    Stage25FireTick(task, &at);
}

void MouthDisplay(Task* task) {
    const s32 v = FireVariant(task);
    const bool listed = ListSet();
    auto* mouth = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_mouths[v], kMouthNames[v], "MOUTH"));
    if (listed) FirePotDraw(task->data1, mouth);
}

void MouthFlowDisplay(Task* task) {
    KZS_CHUNK_MODEL* flow = FireFlamePush(task, g_flows, kFlowNames, "MOUTH", &kFlowOffset);
    // A null flow means there is no matrix to pop, so this return skips the kzPopMatrix at the
    // end.
    if (!flow) return;
    // Mouths of one look share the flow model, so each writes its own frame number into it just
    // before drawing.
    ModelTextureNumberSet(flow, (s32)task->spare);
    // The blend is ended below even when the texture list is missing and nothing was drawn.
    Stage25FlameBlendBegin();
    const KZS_VECTOR size = {Wide(task), High(task), Wide(task)};
    if (ListSet()) DrawModelScaled(&size, flow);
    Stage25FlameBlendEnd();
    kzPopMatrix();
}
} // namespace stg25
