// The dark base's moving step (see o_lc_asiba.h).
#include "src/stg27_Nimbrel/o_lc_asiba.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stage_object_start.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// The step, its glow, their texture list and the step's land node are the data module's.
DataExportCache g_step, g_glow, g_list, g_land;
// Two rails and the floor, on a collision-only child under the light zone.
const ColliShape kBoxes[3] = {
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {19.0f, 5.5f, 0.0f}, 2.5f, 5.5f, 21.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {-19.0f, 5.5f, 0.0f}, 2.5f, 5.5f, 21.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, -8.0f, 0.0f}, 15.0f, 5.0f, 15.0f, 0, {0, 0, 0}}};

f32 NodeRadius(const KZS_OBJECT& node) {
    const auto* m = static_cast<const LandColliModel*>(node.model);
    return m ? m->radius : 0.0f;
}

// 50 or more from the y axis.
bool OffAxis(const KZS_VECTOR& p) {
    // The height plays no part, and the limit is inclusive: x = 30, z = 40 gives exactly 50 and
    // counts as off the axis.
    return std::sqrt(p.x * p.x + p.z * p.z) >= 50.0f;
}

bool Standing(const Task* task) {
    return PlayerStandsOn(0, task) || PlayerStandsOn(1, task);
}

void SetOff(TaskData1* d) {
    d->index |= STEP_MOVING;
    VibStart(0, 20, 0, 3);
}

// The one-shot lifts: type 4 up, type 5 down, every frame while travelling.
void Lift(Task* task, StepWork* w, bool standing) {
    // STEP_MOVING and STEP_AT_FAR give four states: neither is waiting at the start, moving alone
    // is the way out, far alone is waiting at the far end, and both together are the way back.
    TaskData1* d = task->data1;
    const bool up = StepTravelType(d->ang[0]) == 4;
    const f32 D = SetParamFloat(d->scale.x), step = StepLiftStep(d);
    const f32 farY = up ? w->start.y + D : w->start.y - D;
    // More than 30 frames must have passed since a player last stood here. StepExec clears the
    // count only after Lift, so the frame of stepping on still sees the old count, while a rider
    // who stays on cannot set the step off again.
    const bool away = d->byte3 > 30;
    if (!(d->index & STEP_AT_FAR)) {
        if (d->index & STEP_MOVING) {
            SeKeepOwned(17, task, &d->pos, 1, 0, 30);
            d->pos.y += up ? step : -step;
            if (up ? d->pos.y >= farY : d->pos.y <= farY) {
                // Puts the step exactly on the end, so that overshoot does not build up over
                // repeated trips.
                d->pos.y = farY;
                d->index = (u8)((d->index & ~STEP_MOVING) | STEP_AT_FAR);
                SeStart(20, nullptr, 0, 0);
            }
        } else if (standing && away) {
            SetOff(d);
        }
        return;
    }
    if (d->index & STEP_MOVING) {
        SeKeepOwned(17, task, &d->pos, 1, 0, 30);
        d->pos.y += up ? -step : step;
        if (up ? d->pos.y <= w->start.y : d->pos.y >= w->start.y) {
            d->pos.y = w->start.y;
            d->index &= (u8)~(STEP_MOVING | STEP_AT_FAR);
            SeStart(20, nullptr, 0, 0);
        }
    } else if (away) {
        // Twice (10 k + 10), with k the second byte of ang[0]: k = 3 gives 80.
        const f32 trigger = ((f32)(((u32)d->ang[0] >> 8) & 0xFF) * 10.0f + 10.0f) * 2.0f;
        // Standing on the step calls back type 5 wherever it is, but type 4 only if it starts off
        // the axis. A player near the start calls back either.
        const bool standCalls = standing && (!up || OffAxis(w->start));
        if (PlayerInSphere(&w->start, trigger) || standCalls) SetOff(d);
    }
}
} // namespace

namespace stg27 {
void StepCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    auto* w = static_cast<StepWork*>(MemCallocG(1, sizeof(StepWork), "o_lc_asiba", __LINE__));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, StepExec, StepDisp, StepEnd);
    w->start = d->pos;
    const f32 D = SetParamFloat(d->scale.x);
    w->end = D < 0.1f ? w->start : StepAlongHeading(w->start, D, d->ang[2]);
    if (const auto* land = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land, "object_stg27_cl_step", "step")))
        LandNodeCopy(&w->node, land);
    w->node.evalFlags = (w->node.evalFlags & ~0x3u) | 0x10u;
    // The copy stands alone, without links into the tree of the node it was copied from.
    w->node.child = w->node.sibling = nullptr;
    w->node.ang[0] = 0, w->node.ang[1] = d->ang[1], w->node.ang[2] = 0;
    w->node.pos[0] = d->pos.x, w->node.pos[1] = d->pos.y, w->node.pos[2] = d->pos.z;
    // Without a model there is nothing to register, and StepEnd makes the same test before it
    // removes the node.
    if (w->node.model) DynColliAdd(0x8000001u | LandSizeClass(NodeRadius(w->node) + 15.0f), &w->node, task);
    const s32 T = StepTravelType(d->ang[0]);
    // 120 is above the 30 that Lift asks for, so the first player to step on sets the lift off at
    // once.
    if (T == 4 || T == 5) d->byte3 = 120;
    Task* zone = LightZoneCreate(task);
    // The rails and floor hang from the light zone, so without it the step keeps only its land
    // node.
    if (!zone) return;
    zone->data1->pos.y += 5.0f;
    if (Task* box = ComObjColliChildCreate(zone, kBoxes, 3, 0)) {
        box->data1->pos = d->pos;
        box->data1->ang[0] = 0;
        box->data1->ang[1] = d->ang[1];
        box->data1->ang[2] = 0;
    }
}

void StepExec(Task* task) {
    TaskData1* d = task->data1;
    StepWork* w = StepWorkOf(task);
    if (SetObjectCullFarSet(task) || !w) return;
    SeKeepOwned(10, task, &d->pos, 1, 0, 120);
    const bool standing = Standing(task);
    // StepCarry needs the position and bob from before this frame's move, so both are read ahead
    // of it.
    const KZS_VECTOR old = d->pos;
    const f32 oldBob = w->bob;
    const s32 T = StepTravelType(d->ang[0]);
    if (T >= 1 && T <= 3) StepTravelPath(task, w);
    if (T >= 4) {
        Lift(task, w, standing);
        if (standing)
            d->byte3 = 0;
        else if (d->byte3 < 125)
            d->byte3++;
    }
    // Only a step off the y axis bobs.
    w->phase = 0;
    if (OffAxis(w->start)) {
        const f32 len = std::sqrt(w->start.x * w->start.x + w->start.y * w->start.y + w->start.z * w->start.z);
        // The start's distance from the origin shifts the phase, so steps at different distances
        // can bob out of time. At 0x200 a frame a full turn takes 128 frames. On the axis the
        // phase stays 0, and so does the bob.
        w->phase = (s32)((((u32)SetParamInt(len) + (u32)GameFrameCount) * 0x200u) & 0xFFFFu);
    }
    // Between -3 and 3. The draw adds it to the height, so it is not summed into the travel
    // position.
    w->bob = kzSin((KZS_ANGLE)w->phase) * 3.0f;
    const KZS_VECTOR node = StepCarry(task, w, old, oldBob);
    ComObjNearBit(d, &node, 80.0f);
    Task* zone = task->child;
    if (!zone || !zone->data1) return;
    zone->data1->pos = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    if (Task* box = zone->child; box && box->data1) {
        box->data1->pos = node;
        box->data1->ang[1] = d->ang[1];
    }
}

void StepDisp(Task* task) {
    const TaskData1* d = task->data1;
    const StepWork* w = StepWorkOf(task);
    if (!d || !w) return;
    // The step and its glow draw with the step's list alone.
    const bool listed = DataTextureListSetOnce(&g_list, "texlist_stg27_step", "step");
    // Returns before anything is pushed, so the single pop at the end stays matched.
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + w->bob, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    DrawCtrlSet(0x2400);
    auto* step = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_step, "mesh_stg27_step", "step"));
    LateDrawModel(listed ? step : nullptr);
    DrawCtrlClear(0x2400);
    const u8 fog = KzFogEnable; // given back as found after the glow
    StageDrawFog(0);
    auto* glow = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_glow, "mesh_stg27_step_glow", "step"));
    LateDrawModel(listed ? glow : nullptr);
    StageDrawFog(fog);
    kzPopMatrix();
}

// The land node lies inside the work block, so it must be taken out of the dynamic collision
// before the memory is freed.
void StepEnd(Task* task) {
    StepWork* w = StepWorkOf(task);
    if (!w) return;
    if (w->node.model) DynColliRemove(task, &w->node);
    MemFreeG(w, "o_lc_asiba", __LINE__);
    task->work64 = nullptr;
}
} // namespace stg27
