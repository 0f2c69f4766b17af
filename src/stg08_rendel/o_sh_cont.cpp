// The sliding containers (see o_sh_cont.h).
#include "src/stg08_rendel/o_sh_cont.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/stage_object_start.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/stg08.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The container's model, texture list and land node template (stage data).
// Without its texture list the display draws nothing (it would take whatever list an earlier
// display left current).
enum : s32 { N_MODEL, N_LIST, N_LAND, N_COUNT };
// Indexed by the enum above, so the strings must stay in the order model, list, land node.
const char* const kNames[N_COUNT] = {"mesh_stg08_cont", "texlist_stg08_cont", "object_stg08_cl_cont"};
DataExportTable<N_COUNT> g_data = {kNames, "vault container"};
constexpr u32 kDynFlags = 0x8000001;
constexpr f32 kReach = 5.0f;
const ColliShape kBox[1] = {
    {0, COLLI_FORM_BOX, 0x77, 0x00, 0, {0.0f, -6.0f, 0.0f}, 38.0f, 4.0f, 28.0f, 0, {0, 0, 0}}};

// The settle velocity lives in the task's user word: the release frees any record pointer the
// task holds, so a float must not sit in a record slot.
f32 SettleVel(const Task* task) {
    // The bytes are copied rather than cast, so the word holds the float's bit pattern and not a
    // rounded integer.
    f32 v;
    std::memcpy(&v, &task->userWord, sizeof v);
    return v;
}
void SetSettleVel(Task* task, f32 v) {
    std::memcpy(&task->userWord, &v, sizeof v);
}

// Gives the world place of a point lying offset along the container's own x. The translation goes
// on the matrix before the yaw, so the offset is turned first and then moved to the base position.
// With yaw 0 the result is simply pos.x + offset.
KZS_VECTOR SlidePoint(const TaskData1* d, f32 offset) {
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    const KZS_VECTOR local = {offset, 0.0f, 0.0f};
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &local, 0);
    return out;
}

// Switches bit 0x100 of the status word and leaves its other bits alone. ContExec clears it off
// the camera's storey and otherwise sets it by the distance to the players.
void Land(TaskData1* d, bool on) {
    if (on)
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
}

// One frame of the slide: the offset along the container's x.
void Slide(Task* task, ContWork* w) {
    // The offset in the travel phase is computed from the global frame count, not accumulated, so
    // containers with equal parameters stay in step and one that skipped frames rejoins at the
    // right place. Only the settle at each end is integrated frame by frame, with its velocity
    // kept in the task's user word.
    TaskData1* d = task->data1;
    const f32 p1 = d->scale.x, p2 = d->scale.y;
    // Frames for one crossing of 2 x p1. The added 0.1 keeps the divisor above zero when p2 is 0.
    // For p1 = 20 and p2 = 0.4 this is about 80 frames.
    const f32 g = std::fabs(2.0f * p1 / (p2 + 0.1f));
    // Written as a negated comparison so that NaN also leaves here; the bound keeps the cast to
    // s32 in range too.
    if (!(g < 1.0e6f)) return; // no finite travel
    // Each leg is the travel plus 30 frames of settling, so 80 travel frames give a leg of 110 and
    // a full cycle of 220. The phase shift is one leg, half a cycle, which puts two such
    // containers at opposite ends.
    const s32 n = (s32)g, m = n + 30;
    const s32 shift = (d->ang[0] & 1) ? m : 0;
    // The sum is widened to 64 bits so that adding the shift can't overflow.
    const s32 t = (s32)(((s64)GameFrameCount + shift) % (2 * m));
    f32& off = w->slide.x;
    f32 v = SettleVel(task);
    const bool out = t < m;
    d->action = out ? 0 : 2;
    const s32 tt = out ? t : t - m;
    if (tt < n) {
        const f32 f = (f32)tt / g;
        off = out ? 2.0f * p1 * f - p1 : 2.0f * p1 * (1.0f - f) - p1;
        d->timer = 0;
        // Reloaded on each travel frame, so the settle starts with the speed the container arrives
        // at.
        v = p2 + 0.1f;
    } else if (d->timer++ == 0) {
        // The first settling frame snaps exactly to the end, since the last travel frame stops
        // just short of it. The timer counts settling frames and is zeroed again by the next
        // travel.
        off = out ? p1 : -p1;
    } else if (out) {
        // A damped spring pulls towards the end and the end itself acts as a wall. Arriving at p1
        // = 20 with v = 0.5, the offset reaches 20.5, is put back to 20 and v becomes -0.3; the
        // next frame gives 19.7 and v = 0.15 - 0.285 = -0.135.
        off += v;
        if (off > p1)
            off = p1, v = -0.6f * v;
        else
            v = (p1 - off) * 0.5f + 0.95f * v;
    } else {
        // Mirror image of the outward settle: here a positive v moves towards -p1.
        off -= v;
        if (off < -p1)
            off = -p1, v = -0.6f * v;
        else
            v = (off + p1) * 0.5f + 0.95f * v;
    }
    SetSettleVel(task, v);
}
} // namespace

// Compares which side of the dividing height each one is on. A height exactly on the divide counts
// as the lower storey, and a missing object or camera gives 0.
s32 Stg08OnCameraFloor(const TaskData1* d) {
    const CameraView* v = CameraViewPtr[0];
    if (!d || !v) return 0;
    return (v->pos.y > (f32)STG08_HALL_DIVIDE) == (d->pos.y > (f32)STG08_HALL_DIVIDE) ? 1 : 0;
}

// The destructor pointer serves as the type check, so a task of another kind, or one not yet
// started, yields null instead of a wrongly cast block.
ContWork* ContWorkOf(const Task* task) {
    return task && task->dest == ContDestruct ? reinterpret_cast<ContWork*>(task->work64) : nullptr;
}

void ContCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || StageObjectCulled(task)) return;
    auto* w = static_cast<ContWork*>(MEM_ALLOC(sizeof(ContWork)));
    if (!w) return;
    // A zeroed block makes node.model null until registration fills it, and both ContExec and
    // ContDestruct test that pointer.
    std::memset(w, 0, sizeof(*w));
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, ContExec, ContDisplay, ContDestruct);
    d->action = 0;
    ComObjLandRegister(&w->node, g_data.Object(N_LAND), task, kDynFlags, kReach);
    // A negative p2 gets neither the collision child nor a settle velocity, and ContExec skips its
    // slide, so the offset stays 0.
    if (d->scale.y >= 0.0f) {
        if (Task* c = ComObjColliChildCreate(task, kBox, 1, 1)) {
            c->data1->pos = d->pos;
            std::memcpy(c->data1->ang, d->ang, sizeof d->ang);
        }
        SetSettleVel(task, 0.0f);
    }
}

void ContExec(Task* task) {
    TaskData1* d = task->data1;
    ContWork* w = ContWorkOf(task);
    if (!d || !w || StageObjectCulled(task)) return;
    if (!Stg08OnCameraFloor(d)) {
        d->byte3 = 0;
        Land(d, false);
        return;
    }
    d->byte3 = 1;
    if (d->scale.y >= 0.0f) Slide(task, w);
    const KZS_VECTOR at = SlidePoint(d, w->slide.x);
    if (task->child && task->child->data1) task->child->data1->pos = at;
    // Carry: the node's move this frame, in the container's frame.
    const KZS_VECTOR move = {at.x - w->node.pos[0], at.y - w->node.pos[1], at.z - w->node.pos[2]};
    w->node.pos[0] = at.x;
    w->node.pos[1] = at.y;
    w->node.pos[2] = at.z;
    // Rotation only: a displacement has a direction but no place, so the position must not enter.
    KZS_MATRIX r = kzUnitMatrix;
    kzRotateY(&r, d->ang[1]);
    KZS_VECTOR carry;
    kzCalcPoint(&r, &carry, &move, 1);
    if (task->work56) {
        FloorCarryWork* rec = reinterpret_cast<FloorCarryWork*>(task->work56);
        rec[0].move = carry;
        rec[1].move = carry;
    }
    const auto* model = static_cast<const LandColliModel*>(w->node.model);
    if (!model) return;
    const KZS_VECTOR centre = {at.x + model->centre.x, at.y + model->centre.y, at.z + model->centre.z};
    Land(d, PlayerInSphere(&centre, model->radius + kReach) != 0);
}

void ContDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const ContWork* w = ContWorkOf(task);
    if (!d || !w || !g_data.SetList(N_LIST) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzTranslate(kzMatrixStack.current, w->slide.x, w->slide.y, w->slide.z);
    DrawCtrlSet(0x2400);
    LateDrawModel(g_data.Mesh(N_MODEL));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void ContDestruct(Task* task) {
    ContWork* w = reinterpret_cast<ContWork*>(task->work64);
    // The node lies inside the work block, so it has to leave the dynamic land before the block is
    // freed.
    if (w && w->node.model) DynColliRemove(task, &w->node);
    if (w) MEM_FREE(w);
    task->work64 = nullptr;
}
