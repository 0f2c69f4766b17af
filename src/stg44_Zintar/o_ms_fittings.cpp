// Stage 44's fittings (see o_ms_fittings.h).
#include "src/stg44_Zintar/o_ms_fittings.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg43_Ferrun/o_cw_stage.h"
#include "src/stg44_Zintar/o_ms_solid.h"
#include "src/task.h"
#include "src/utility.h"

namespace stg44 {

namespace {
// Places and draws six kinds of fitting, each with an init that leaves at once when culled, then
// sets up collision and hands the task its exec and display. The displays share one path: Look
// finds the model tree and makes its texture list current, At pushes the object's matrix, the body
// and its tinted light are drawn, and the matrix is popped. Light tints and spins follow the frame
// clock, so they need no state in the task. SHUT alone carries state over, through its SET status.
const ColliShape kPoleShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 50.0f, 0.0f}, 10.0f, 50.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kShutShape = {0, COLLI_FORM_BOX, 0x70, 0, 0, {0.0f, 40.0f, 0.0f}, 30.0f, 40.0f, 5.0f, 0, {0, 0, 0}};
const ColliShape kSlShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0x400, {0.0f, 5.0f, 0.0f}, 10.0f, 5.0f, 0.0f, 0, {0, 0, 0}};

enum Order { ZXY, ZYX };

// True means a matrix was pushed and the caller must pop it; after false there is nothing to pop.
// The order names the sequence of the rotate calls, so the last axis named acts first on the
// model.
bool At(const TaskData1* d, Order order) {
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    if (order == ZXY) {
        kzRotateX(m, d->ang[0]);
        kzRotateY(m, d->ang[1]);
    } else {
        kzRotateY(m, d->ang[1]);
        kzRotateX(m, d->ang[0]);
    }
    return true;
}

// Each look is the data module's tree of mesh models (the body at its root, the light in its
// first child, the shutter's second light in that child's sibling) with its texture list; the
// solid fittings' collision nodes are its collision models.
enum Name : s32 {
    // The N_ and L_ runs must keep the same order, because Look finds a list by adding kListOf to
    // the model's number: N_SL2 is 11, and 11 + 12 = 23 is L_SL2.
    N_POLE, N_PLANTER, N_DMK0, N_DMK1, N_DMK2, N_DMK3, N_SHUT, N_ASHIBA0, N_ASHIBA1, N_SL0, N_SL1, N_SL2,
    L_POLE, L_PLANTER, L_DMK0, L_DMK1, L_DMK2, L_DMK3, L_SHUT, L_ASHIBA0, L_ASHIBA1, L_SL0, L_SL1, L_SL2,
    C_DMK, C_SHUT, C_ASHIBA, N_COUNT
};
constexpr s32 kListOf = L_POLE - N_POLE;
// Indexed by Name, so a string added here needs its enumerator at the same place.
const char* const kNames[N_COUNT] = {
    "meshobject_stg44_pole", "meshobject_stg44_planter", "meshobject_stg44_dmk0", "meshobject_stg44_dmk1",
    "meshobject_stg44_dmk2", "meshobject_stg44_dmk3", "meshobject_stg44_shut", "meshobject_stg44_ashiba0",
    "meshobject_stg44_ashiba1", "meshobject_stg44_sl0", "meshobject_stg44_sl1", "meshobject_stg44_sl2",
    "texlist_stg44_pole", "texlist_stg44_planter", "texlist_stg44_dmk0", "texlist_stg44_dmk1",
    "texlist_stg44_dmk2", "texlist_stg44_dmk3", "texlist_stg44_shut", "texlist_stg44_ashiba0",
    "texlist_stg44_ashiba1", "texlist_stg44_sl0", "texlist_stg44_sl1", "texlist_stg44_sl2",
    "object_stg44_cl_dmk", "object_stg44_cl_shut", "object_stg44_cl_ashiba"};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 44 fittings"};

// A look's tree with its texture list made current; null when the tree or its list is missing
// (without the list it would draw with whatever list an earlier display left current).
KZS_OBJECT* Look(s32 n) {
    KZS_OBJECT* tree = g_ex.Object(n);
    // The list is set last, so the current list changes only for a tree that has a model to draw.
    if (!tree || !tree->model || !g_ex.SetList(n + kListOf)) return nullptr;
    return tree;
}

// Passes a null node on as a null model, so callers can test both at once.
KZS_MESH_MODEL* Mesh(const KZS_OBJECT* node) {
    return node ? static_cast<KZS_MESH_MODEL*>(node->model) : nullptr;
}

// The light part of a look: its first child, read only within the data (a link out of it ends
// there and no light is drawn).
const KZS_OBJECT* LightNode(const KZS_OBJECT* tree) {
    return DataChildFirst(tree, "stage 44 fittings");
}

// A light node's model at its node's place, tinted.
void LightAt(const KZS_OBJECT* node, u32 colour) {
    // A missing node or model ends here before the push, which is why callers hand over
    // LightNode's result unchecked.
    if (!Mesh(node) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
    LateDrawModelParam(Mesh(node), colour);
    kzPopMatrix();
}

// A body and its light tinted from a to b by t.
void DrawLook(const KZS_OBJECT* tree, u32 a, u32 b, f32 t) {
    LateDrawModel(Mesh(tree));
    LightAt(LightNode(tree), ArgbLerp(a, b, t));
}

// Swings between 0 and 1 and starts at 0.5. A full cycle takes 65536 / k frames: about 102 for 640
// and about 85 for 768.
f32 Pulse(s32 k) {
    return (kzSin((KZS_ANGLE)((GameFrameCount * k) & 0xFFFF)) + 1.0f) / 2.0f;
}

// Turns the steps 0, 1, 2, 3 into 0, 1, 2, 1, so the pole's light climbs and comes back down
// without a jump.
s32 Fold3(s32 n) {
    return n == 3 ? 1 : n;
}
} // namespace

s32 DmkVariant(f32 scaleX) {
    // The mask keeps the result within 0 to 3 for negative values too: -1 gives 3.
    return SetParamInt(scaleX) & 3;
}

s32 AshibaVariant(f32 scaleX) {
    return SetParamFloat(scaleX) >= 1.0f ? 1 : 0;
}

s32 SlVariant(f32 scaleX) {
    const s32 v = SetParamInt(scaleX) % 3;
    // The remainder keeps the sign of its left side, so -1 % 3 is -1 and becomes 2. The result
    // indexes the three SL looks and must not be negative.
    return v < 0 ? v + 3 : v;
}

s32 PoleLightStep(s32 frame) {
    return Fold3(ClockStep(frame, 21, 4));
}

// ---- POLE, PLANTER, SL ------------------------------------------------------------------------

void PoleInit(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectShapeStart(task, ObjCullEnlistExec, PoleDisplay, &kPoleShape);
    task->data1->action = 0;
}

void PoleDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_OBJECT* pole = Look(N_POLE);
    if (!pole || !At(d, ZXY)) return;
    LateDrawModel(Mesh(pole));
    if (KZS_MESH_MODEL* light = Mesh(LightNode(pole))) {
        const s32 e = GameFrameCount;
        // m is the step after n. The 1 is added before folding, since a folded 1 doesn't tell
        // whether the light is rising or falling. Raw step 2 gives n = 2 and m = 1, at heights
        // 96.5 and 93.
        const s32 n = PoleLightStep(e), m = Fold3((ClockStep(e, 21, 4) + 1) % 4);
        // Falls from 1 at the start of a step to about 0.05 at frame 10 and is negative from frame
        // 11. The clamp below then holds it at 0, so the light left behind fades out halfway
        // through the step while the next one shows in full.
        const f32 t = (0.5f - (f32)ClockStep(e, 1, 21) / 21.0f) * 2.0f;
        if (kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 0.0f, 89.5f + 3.5f * (f32)m, 0.0f);
            LateDrawModel(light);
            kzPopMatrix();
        }
        if (kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 0.0f, 89.5f + 3.5f * (f32)n, 0.0f);
            LateDrawModelParam(light, ArgbLerp(0x00000000u, 0xFFFFFFFFu, t > 0.0f ? t : 0.0f));
            kzPopMatrix();
        }
    }
    kzPopMatrix();
}

void PlanterInit(Task* task) {
    if (ComObjCull(task)) return;
    // The planter gets no collision shape, and its exec only has to delete it when out of range.
    StageObjectStart(task, ObjectDeleteOutOfRange, PlanterDisplay);
    task->data1->action = 0;
}

void PlanterDisplay(Task* task) {
    const KZS_OBJECT* planter = Look(N_PLANTER);
    if (!planter || !At(task->data1, ZYX)) return;
    // Comes after the object's own angles, so the planter spins about its own tilted axis, one
    // turn in about 171 frames.
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)((GameFrameCount * 384) & 0xFFFF));
    LateDrawModel(Mesh(planter));
    kzPopMatrix();
}

void SlInit(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectShapeStart(task, ObjCullEnlistExec, SlDisplay, &kSlShape);
}

void SlDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_OBJECT* look = Look(N_SL0 + SlVariant(d->scale.x));
    if (!look || !At(d, ZXY)) return;
    DrawLook(look, 0xFFFFFFFFu, 0xFF101010u, Pulse(640));
    kzPopMatrix();
}

// ---- DMK --------------------------------------------------------------------------------------

void DmkInit(Task* task) {
    if (ComObjCull(task)) return;
    // The solid comes before StageObjectStart: on failure the task still has this init as its exec
    // and runs it again.
    if (!Stage44SolidCreate(task, g_ex.Object(C_DMK), 0x1u, SOLID_ANGLES_XYZ)) return; // tried again
    StageObjectStart(task, DmkExec, DmkDisplay, DmkFree);
}

void DmkExec(Task* task) {
    if (ComObjCull(task)) return;
    const KZS_OBJECT* node = Stage44SolidNode(task);
    if (!node) return;
    // Measures from the collision node's position, not the task's, so the bit follows the place
    // where the solid stands.
    const KZS_VECTOR at = {node->pos[0], node->pos[1], node->pos[2]};
    ComObjNearBit(task->data1, &at, (f32)DMK_NEAR);
}

void DmkDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_OBJECT* look = Look(N_DMK0 + DmkVariant(d->scale.x));
    if (!look || !At(d, ZYX)) return;
    DrawLook(look, 0xFFFFFFFFu, 0xFF101010u, FrameBlinkFactor(12, 16, 3));
    kzPopMatrix();
}

void DmkFree(Task* task) {
    Stage44SolidFree(task);
}

// ---- SHUT -------------------------------------------------------------------------------------

void ShutInit(Task* task) {
    if (ComObjCull(task)) return;
    if (!Stage44SolidCreate(task, g_ex.Object(C_SHUT), 0x08000001u, SOLID_ANGLES_Y)) return; // tried again
    StageObjectStart(task, ShutExec, ShutDisplay, ShutFree);
    ColliAttach(task, &kShutShape, 1, 4);
    // Brings back what ShutFree saved, so a shutter opened earlier is still open when it is made
    // again. Any nonzero byte counts as open.
    if (task->setStatus) task->data1->action = task->setStatus->userByte ? SHUT_OPEN : 0;
}

void ShutExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // Hits are looked up only while it is closed, so the points are given once.
    if (d->action != SHUT_OPEN) {
        const ColliHit* hit = ColliHitByTag(task, SHUT_TAG);
        if (hit && hit->other) {
            d->action = SHUT_OPEN;
            ScoreAdd(SHUT_POINTS);
        }
    }
    // Bit 0x100 makes the solid live, so it is set only when closed with a player near. Opening
    // clears it in the same frame, because the hit is handled above.
    if (d->action != SHUT_OPEN && PlayerInSphere(&d->pos, (f32)SHUT_NEAR))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
    ColliEnlist(task);
}

void ShutDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (d->action == SHUT_OPEN) return;
    const KZS_OBJECT* shut = Look(N_SHUT);
    if (!shut || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // Only the Y angle is applied, to agree with the solid, which was made with SOLID_ANGLES_Y.
    kzRotateY(m, d->ang[1]);
    const f32 a = FrameBlinkFactor(20, 38, 6), b = FrameBlinkFactor(15, 30, 5);
    LateDrawModel(Mesh(shut));
    const KZS_OBJECT* first = LightNode(shut);
    LightAt(first, ArgbLerp(0xFF101010u, 0xFFFFFFFFu, a));
    // LightAt has popped its matrix by now, so the second light is placed from the shutter and not
    // from the first light.
    LightAt(DataSiblingNext(first, 1, "stage 44 fittings"), ArgbLerp(0xFF101010u, 0xFFFFFFFFu, b));
    kzPopMatrix();
}

void ShutFree(Task* task) {
    // Must save the action before the task's data goes; ShutInit reads this byte back.
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->action;
    Stage44SolidFree(task);
}

// ---- ASHIBA -----------------------------------------------------------------------------------

void AshibaInit(Task* task) {
    if (ComObjCull(task)) return;
    if (!Stage44SolidCreate(task, g_ex.Object(C_ASHIBA), 0x81u, SOLID_ANGLES_XYZ_BARE)) return; // tried again
    // Borrows the exec of stage 43's pieces, while the display and the free are its own.
    StageObjectStart(task, Stage43PieceExec, AshibaDisplay, AshibaFree);
}

void AshibaDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_OBJECT* look = Look(N_ASHIBA0 + AshibaVariant(d->scale.x));
    if (!look || !At(d, ZYX)) return;
    // The draw control bits cover the body alone and are cleared before the light, which would
    // otherwise be drawn under them too.
    DrawCtrlSet(0x2400);
    LateDrawModel(Mesh(look));
    DrawCtrlClear(0x2400);
    LightAt(LightNode(look), ArgbLerp(0xFFFFFFFFu, 0xFF101010u, Pulse(768)));
    kzPopMatrix();
}

void AshibaFree(Task* task) {
    Stage44SolidFree(task);
}
} // namespace stg44
