// The hatches (see o_ee_hatch.h).
#include "src/stg24_Quessar/o_ee_hatch.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_gravsource.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg24_Quessar/ef_ee_hatchair.h"
#include "src/task.h"

namespace {
// The frame, door, lamp, closed and open parts, the bouncer, the two kinds' texture lists and
// their land templates come from the data module (a missing model is not drawn; without its
// template a hatch stands without land).
enum : s32 {
    M_FRAME,
    M_DOOR,
    M_LAMP,
    M_CLOSED,
    M_OPEN,
    M_BOUNCER,
    M_TEX_A,
    M_TEX_B,
    M_LAND_A,
    M_LAND_B,
    M_COUNT
};
// Looked up by the enum's values, so both lists must keep the same order.
const char* const kModelNames[M_COUNT] = {
    "mesh_stg24_hatch_frame",  "mesh_stg24_hatch_door",    "mesh_stg24_hatch_lamp", "mesh_stg24_hatch_closed",
    "mesh_stg24_hatch_open",   "mesh_stg24_hatch_bouncer", "texlist_stg24_hatch_a", "texlist_stg24_hatch_b",
    "object_stg24_cl_hatch_a", "object_stg24_cl_hatch_b"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 24 hatches"};
void Late(s32 n) {
    if (auto* m = g_models.As<KZS_MESH_MODEL>(n)) LateDrawModel(m);
}
void LateParam(s32 n, u32 colour) {
    if (auto* m = g_models.As<KZS_MESH_MODEL>(n)) LateDrawModelParam(m, colour);
}

// The kind is kept by the display routine: a culled hatch's exec is already the release on the
// frame it still draws.
bool IsB(const Task* task) {
    return task->disp == HatchBDraw;
}

KZS_MATRIX Placement(const TaskData1* d) {
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    return m;
}

void Create(Task* task, bool b) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    // The block comes zeroed, so door and bouncer start at rest and the node has no model until a
    // template is copied in. If allocation fails the task keeps its creation routine.
    auto* h = static_cast<HatchBlock*>(MemCallocG(1, sizeof(HatchBlock), "o_ee_hatch", b ? 407 : 714));
    if (!h) return;
    SlotSet(task->userWord, h);
    task->disp = b ? HatchBDraw : HatchDraw;
    task->exec = b ? HatchBExec : HatchAExec;
    task->dest = HatchFree;
    task->disp2 = NullRoutine;
    d->action = HATCH_CLOSED;
    if (const KZS_OBJECT* land = g_models.Object(b ? M_LAND_B : M_LAND_A); land && land->model)
        LandNodeCopy(&h->node, land);
    h->node.evalFlags &= ~0x3u;
    // Only the yaw goes to the land. The first angle is not a tilt: Exec reads the dynamite group
    // from its low byte.
    h->node.ang[0] = 0, h->node.ang[1] = d->ang[1], h->node.ang[2] = 0;
    h->node.pos[0] = d->pos.x, h->node.pos[1] = d->pos.y, h->node.pos[2] = d->pos.z;
    if (const auto* model = static_cast<const LandColliModel*>(h->node.model))
        DynColliAdd(0x1u | LandSizeClass(model->radius + 15.0f), &h->node, task);
    GravSourceAdd(task, b ? HatchBGravity : HatchAGravity);
}

void Exec(Task* task, bool b) {
    TaskData1* d = task->data1;
    HatchBlock* h = HatchBlockOf(task);
    if (SetObjectCullFarSet(task) || !h) return;
    // A door open by 25 or more counts as wide and drops the status bit, even with a player within
    // 100.
    const bool wide = d->action == HATCH_OPEN && h->opening >= 25.0f;
    if (!wide && PlayerInSphere(&d->pos, 100.0f))
        d->status |= 0x100;
    else
        d->status &= ~0x100;
    const u32 group = (u32)d->ang[0] & 0xFF;
    // Checked every frame: the hatch is held shut while its group still has dynamite, and group 0
    // never opens. Closing resets all motion, so a later opening starts from the beginning.
    if (group == 0 || DynamiteCountGroup(group) != 0) {
        d->action = HATCH_CLOSED;
        h->speed = h->opening = h->bounce = h->bounceSpeed = 0.0f;
        if (b && task->child) task->child->exec = TaskRelease;
        return;
    }
    const KZS_MATRIX m = Placement(d);
    if (d->action == HATCH_CLOSED) {
        const KZS_VECTOR p = b ? KZS_VECTOR{5.0f, 15.0f, 0.0f} : KZS_VECTOR{0.0f, -5.0f, 0.0f};
        const KZS_VECTOR dir = b ? KZS_VECTOR{2.0f, 0.0f, 0.0f} : KZS_VECTOR{0.0f, 2.0f, 0.0f};
        KZS_VECTOR at, v;
        kzCalcPoint(&m, &at, &p, 0);
        kzCalcPoint(&m, &v, &dir, 1);
        SparkSpawn(&at, &v, 18.0f);
        // The negative speed delays the door. The opening first sinks below 0, where the door is
        // drawn shut, rises above 0 after about 28 frames and passes 25 after about 41.
        h->speed = -1.5f;
        h->bounce = 0.0f;
        h->bounceSpeed = 0.0f;
        // Changing the state here makes the burst of sparks and the starting speeds happen once
        // per opening.
        d->action = HATCH_OPEN;
    }
    SeKeepOwned(0x9, task, &d->pos, 1, 0, 10);
    // The speed approaches 10 a frame, where the loss of one hundredth equals the gain of 0.1. The
    // opening is capped at 5000.
    h->speed = h->speed * 0.99f + 0.1f;
    h->opening = std::fmin(h->opening + h->speed, 5000.0f);
    // A spring toward 10 that rebounds from it. From rest the speed becomes 5, then the bounce is
    // 5 with speed 7.46; next the bounce would be 12.46, so it is set to 10 and the speed turns to
    // about -3.7.
    h->bounce += h->bounceSpeed;
    h->bounceSpeed = h->bounceSpeed * 0.992f + (10.0f - h->bounce) * 0.5f;
    if (h->bounce > 10.0f) {
        h->bounce = 10.0f;
        h->bounceSpeed = -std::fabs(h->bounceSpeed) * 0.6f;
    }
    // One air effect at a time hangs on the hatch as its child; if it is gone while the hatch is
    // open, a new one is made.
    if (!task->child) {
        const KZS_VECTOR q = b ? KZS_VECTOR{-30.0f, 12.0f, 0.0f} : KZS_VECTOR{0.0f, -20.0f, 0.0f};
        KZS_VECTOR at;
        kzCalcPoint(&m, &at, &q, 0);
        const KZS_ANGLE ang[3] = {b ? 0 : -0x4000, b ? (KZS_ANGLE)(d->ang[1] + 0x4000) : 0, 0};
        HatchAirCreate(ang, &at, 80.0f, 0.5f, task);
    }
}

// The open hatch's frame: L = p in the hatch's frame; the local pull v turned back to the world.
bool Local(Task* hatch, const KZS_VECTOR* p, KZS_VECTOR* l) {
    const TaskData1* d = hatch->data1;
    const HatchBlock* h = HatchBlockOf(hatch);
    // The hatch exerts no force until the door has opened past 25, so the two gravity routines
    // share this test.
    if (!d || !h || d->action != HATCH_OPEN || !(h->opening > 25.0f)) return false;
    ColliToLocal(&d->pos, p, (KZS_ANGLE)-d->ang[1], l);
    return true;
}

void Answer(Task* hatch, const KZS_VECTOR& v, bool lift, GravityRecord* r) {
    // A pull of practically zero leaves the record untouched, including its flags.
    if (!(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > 0.00001f)) return;
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    // With a zero origin and the yaw's sign opposite to that in Local, the same helper turns the
    // pull from the hatch's frame back to the world.
    ColliToLocal(&zero, &v, hatch->data1->ang[1], &r->second);
    r->flags |= 0x2;
    if (lift) r->flags |= 0x4;
}
} // namespace

HatchBlock* HatchBlockOf(const Task* task) {
    return task ? SlotAs<HatchBlock*>(task->userWord) : nullptr;
}

void HatchACreate(Task* task) {
    Create(task, false);
}
void HatchBCreate(Task* task) {
    Create(task, true);
}
void HatchAExec(Task* task) {
    Exec(task, false);
}
void HatchBExec(Task* task) {
    Exec(task, true);
}

void HatchBGravity(Task* hatch, const KZS_VECTOR* point, GravityRecord* r) {
    KZS_VECTOR l;
    if (!r || !point || !Local(hatch, point, &l)) return;
    const f32 dist = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    KZS_VECTOR v = {0, 0, 0};
    bool lift = false, kill = false;
    // In front of the opening the pull aims at the hatch's origin and fades with distance: 2 * (1
    // - d / 130), so 1.0 at distance 65 and nothing from 130 on.
    if (l.x > 8.0f) {
        if (dist <= 130.0f && dist > 0.0f) {
            const f32 k = 2.0f / dist * (1.0f - dist / 130.0f);
            v = {-l.x * k, -l.y * k, -l.z * k};
        }
        kill = dist < 130.0f && l.y < -5.0f;
    } else {
        if (dist <= 130.0f) {
            // At or behind the opening the pull is a constant 3 along local -x, with the lift flag
            // added.
            v = {-3.0f, 0.0f, 0.0f};
            lift = true;
        }
        kill = dist < 130.0f && (l.x < -5.0f || l.y < -5.0f);
    }
    Answer(hatch, v, lift, r);
    // Set after Answer and apart from it, so the flag does not depend on the size of the pull.
    if (kill) r->flags |= 0x8;
}

void HatchAGravity(Task* hatch, const KZS_VECTOR* point, GravityRecord* r) {
    KZS_VECTOR l;
    if (!r || !point || !Local(hatch, point, &l)) return;
    const f32 dist = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    KZS_VECTOR v = {0, 0, 0};
    bool kill = false;
    if (l.y > -5.0f) {
        // Aims at a point 5 below the origin, while the fading uses the distance to the origin
        // itself: 0.75 at distance 65.
        KZS_VECTOR u = {-l.x, -l.y - 5.0f, -l.z};
        const f32 n = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        if (n > 0.0f && dist <= 130.0f) {
            const f32 k = 1.5f / n * (1.0f - dist / 130.0f);
            v = {u.x * k, u.y * k, u.z * k};
        }
    } else {
        // Below the opening a steady downward pull reaches out to 250, but the 0x8 flag needs a
        // distance under 100 and a depth of more than 20.
        if (dist <= 250.0f) v = {0.0f, -2.25f, 0.0f};
        kill = dist < 100.0f && l.y < -20.0f;
    }
    Answer(hatch, v, false, r);
    if (kill) r->flags |= 0x8;
}

void HatchDraw(Task* task) {
    const TaskData1* d = task->data1;
    const HatchBlock* h = HatchBlockOf(task);
    const bool b = h && IsB(task);
    if (!h || !g_models.SetListFor(b ? M_TEX_B : M_TEX_A, {M_FRAME, M_DOOR, M_LAMP, M_CLOSED, M_BOUNCER}) || !kzPushMatrix())
        return;
    const u32 colour = ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(20, 38, 6));
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    const bool open = d->action == HATCH_OPEN;
    if (open) LateParam(M_OPEN, colour);
    if (h->opening > 0.0f && kzPushMatrix()) {
        // The door creeps at a fifth of the opening up to 25, then follows it fully. Both formulas
        // give 5 at 25, so it does not jump.
        const f32 o = h->opening < 25.0f ? 0.2f * h->opening : h->opening - 20.0f;
        if (b)
            kzTranslate(kzMatrixStack.current, -o, -0.6f * o, 0.25f * o);
        else
            kzTranslate(kzMatrixStack.current, 0.0f, -o, 0.0f);
        Late(M_DOOR);
        kzPopMatrix();
    } else if (h->opening <= 0.0f) {
        // Covers the closed hatch and the first frames of opening, when the value is negative.
        Late(M_DOOR);
    }
    Late(M_FRAME);
    if (!open) LateParam(M_CLOSED, colour);
    LateParam(M_LAMP, colour);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, h->bounce, 0.0f);
        Late(M_BOUNCER);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void HatchBDraw(Task* task) {
    // This must remain a function of its own although it only forwards, because IsB tells the
    // kinds apart by the routine stored in disp.
    HatchDraw(task);
}

void HatchFree(Task* task) {
    HatchBlock* h = HatchBlockOf(task);
    // The node lies inside the block and the gravity routines read the block, so both
    // registrations are removed before the memory is freed.
    if (h && h->node.model) DynColliRemove(task, &h->node);
    GravSourceRemove(task);
    if (h) MemFreeG(h, "o_ee_hatch", IsB(task) ? 472 : 777);
    task->userWord = 0;
}
