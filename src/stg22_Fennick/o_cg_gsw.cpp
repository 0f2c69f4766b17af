// Gravity switches, the gravity ring and the gravity helpers of stage 22 (see o_cg_gsw.h).
#include "src/stg22_Fennick/o_cg_gsw.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
constexpr double kRadToAngle = 10430.38043493439;

// The switch's axis by SET parameter 1 AND 3.
const KZS_VECTOR kAxis[4] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// Gravity after a pull, by the face of the rotated axis: gravity already along the axis turns to
// the face's opposite, any other gravity onto the face's own axis.
const KZS_VECTOR kAligned[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
const KZS_VECTOR kOther[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The panel's turn about x by the switch state.
const KZS_ANGLE kPanelAngle[4] = {0x8000, 0, 0xC000, 0x4000};

const ColliShape kSwitchShape[1] = {
    {0, COLLI_FORM_GRAVITY_BOX, 0x77, 0, 0, {-5.0f, 12.5f, 0.0f}, 5.0f, 12.5f, 9.0f, 0, {0, 0, 0}}};
const ColliShape kRingShape[1] = {{0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 15.0f, 0.0f}, 23.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};

// The switch's model tree (the body at the root, its first child the panel and the next the
// lever, each at its node), texture list and the body's land template come from the data module
// (a missing model is not drawn; without its template the switch stands without land).
enum : s32 { S_SWITCH, S_TEX, S_LAND, S_COUNT };
const char* const kNames[S_COUNT] = {"meshobject_stg22_gsw", "texlist_stg22_gsw", "object_stg22_cl_gsw"};
DataExportTable<S_COUNT> g_exports = {kNames, "gravity switch"};

// The work record: the registered copy of the body node, then one word.
struct SwitchWork {
    KZS_OBJECT node;
    u32 offered; // 1 while the pull this switch offered player 1 stands in his offer byte
};
static_assert(sizeof(SwitchWork) == 60);

// The bounding radius of the body's land model (0 without one).
f32 BodyRadius(const SwitchWork* w) {
    return w && w->node.model ? static_cast<const LandColliModel*>(w->node.model)->radius : 0.0f;
}

SwitchWork* WorkOf(const Task* task) {
    return reinterpret_cast<SwitchWork*>(task->work64);
}

// m := translate(p) (when given), then rotate z, y, x by the angles.
void Placement(KZS_MATRIX* m, const KZS_VECTOR* p, const KZS_ANGLE* ang) {
    *m = ComObjIdentity;
    if (p) kzTranslate(m, p->x, p->y, p->z);
    kzRotateZ(m, ang[2]);
    kzRotateY(m, ang[1]);
    kzRotateX(m, ang[0]);
}

void Bump(Task* task) {
    if ((s32)task->userWord < GSWITCH_AWAY_MAX) task->userWord++;
}
} // namespace

s32 GravityFaceOf(const KZS_VECTOR* v) {
    if (v->z < -0.9f) return 5;
    if (v->z > 0.9f) return 4;
    if (v->y < -0.9f) return 3;
    if (v->y > 0.9f) return 2;
    if (v->x < -0.9f) return 1;
    return 0;
}

s32 InGravityRoom(const KZS_VECTOR* p) {
    return p->x > -10410.0f && p->x < -8546.0f && p->y > -1442.0f && p->y < -475.0f && p->z > -3517.0f &&
           p->z < -2292.0f;
}

s32 GravityRoomVisible(const KZS_VECTOR* p) {
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const CameraView* v = CameraViewPtr[s];
    if (!v) return 1;
    return InGravityRoom(&v->pos) == InGravityRoom(p);
}

KZS_ANGLE GravityAngXOf(const KZS_VECTOR* n) {
    return kzDoubleToInt(std::asin((double)-n->z) * kRadToAngle);
}

KZS_ANGLE GravityAngZOf(const KZS_VECTOR* n) {
    if (n->x == 0.0f && n->y == 0.0f) return 0;
    return kzDoubleToInt(std::atan2((double)-n->x, (double)-n->y) * -kRadToAngle);
}

void GravityTurn(const KZS_VECTOR* n) {
    GravityDir = *n;
    GravityAngX = GravityAngXOf(n);
    GravityAngZ = GravityAngZOf(n);
    GravityAxis = GravityFaceOf(n);
}

KZS_VECTOR GravitySwitchTarget(const KZS_VECTOR* a, s32 selector, u8* state) {
    const s32 face = GravityFaceOf(a);
    const f32 dot = a->x * GravityDir.x + a->y * GravityDir.y + a->z * GravityDir.z;
    if (dot > 0.9f) {
        if (state) *state = (u8)(selector & 3);
        return kAligned[face];
    }
    if (state) *state = (u8)((selector & 3) ^ 1);
    return kOther[face];
}

// ---- GSWITCH2 ---------------------------------------------------------------------------------

void GravitySwitchCreate(Task* task) {
    if (ComObjCull(task)) return;
    auto* w = static_cast<SwitchWork*>(MEM_CALLOC(1, sizeof(SwitchWork)));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->exec = GravitySwitchExec;
    task->disp = GravitySwitchDraw;
    task->dest = GravitySwitchFree;
    ColliAttach(task, kSwitchShape, 1, 4);
    TaskData1* d = task->data1;
    const KZS_OBJECT* land = g_exports.Object(S_LAND);
    if (land && land->model) LandNodeCopy(&w->node, land);
    w->node.evalFlags &= ~0x3u;
    std::memcpy(w->node.ang, d->ang, sizeof(w->node.ang));
    w->node.pos[0] = d->pos.x;
    w->node.pos[1] = d->pos.y;
    w->node.pos[2] = d->pos.z;
    if (w->node.model) DynColliAdd(0x1u | LandSizeClass(BodyRadius(w) + 5.0f), &w->node, task);
}

void GravitySwitchExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    SwitchWork* w = WorkOf(task);
    KZS_MATRIX r;
    Placement(&r, nullptr, d->ang);
    const s32 f = SetParamInt(d->scale.x);
    KZS_VECTOR a;
    kzCalcPoint(&r, &a, &kAxis[f & 3], 1);
    u8 state = 0;
    const KZS_VECTOR n = GravitySwitchTarget(&a, f, &state);
    d->index = state;

    KZS_MATRIX m;
    Placement(&m, &d->pos, d->ang);
    const KZS_VECTOR handleLocal = {4.0f, 0.0f, 0.0f};
    KZS_VECTOR h;
    kzCalcPoint(&m, &h, &handleLocal, 0);

    TaskData1* p1 = PlayerData1Tbl[0];
    if (PlayerInSphere(&h, 11.0f)) {
        if (p1 && p1->action == GSWITCH_ACTION) {
            if ((s32)task->userWord > GSWITCH_AWAY_MIN && d->timer == 0) {
                SeStart(1, nullptr, 0, 0);
                d->timer = GSWITCH_PULL_FRAMES;
            }
            task->userWord = 0;
        } else {
            const bool offer = PlayerInSphere(&h, 8.0f) != 0;
            if (PlayerWork* pw = PlayerWorkTbl[0]) pw->offerExtra = offer ? (s8)GSWITCH_ACTION : 0;
            w->offered = offer ? 1u : 0u;
            Bump(task);
        }
    } else {
        // A player gone from within 8 to beyond 11 in one step (running past) still held the
        // pull in his offer, which nothing else clears: offered anywhere and taken by the action
        // button, it left him in the pull action, which only a switch's release ends.
        if (w->offered) {
            PlayerWork* pw = PlayerWorkTbl[0];
            if (pw && pw->offerExtra == (s8)GSWITCH_ACTION) pw->offerExtra = 0;
            w->offered = 0;
        }
        Bump(task);
    }

    const bool pulling = d->timer > 0;
    if (pulling) {
        KZS_ANGLE g[3] = {0, 0, 0};
        if (kzPushMatrix()) {
            *kzMatrixStack.current = r;
            MatrixToAngles(g);
            kzPopMatrix();
        }
        if (p1) {
            const s16 e = (s16)(-0x8000 - p1->ang[1] - g[1]);
            p1->ang[1] += (KZS_ANGLE)((f32)e * 0.33333334f);
            if (TaskWork64* w64 = PlayerWork64Tbl[0]) PlayerMove(w64)->target[1] = p1->ang[1];
            p1->ang[0] = g[0];
            p1->ang[2] = g[2];
            PlayerSetPosition(0, h.x, h.y, h.z);
        }
        if (--d->timer == 0) {
            PlayerRequest(0, 15, 0);
            GravityTurn(&n);
        }
    }
    if (pulling)
        SeKeepOwned(27, task, &d->pos, 1, 0, 30);
    else
        SeKeepOwned(0, d, &d->pos, 1, 0, 5);

    const KZS_VECTOR at = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
    ComObjNearBit(d, &at, BodyRadius(w) + 32.0f);
}

void GravitySwitchDraw(Task* task) {
    TaskData1* d = task->data1;
    const KZS_OBJECT* sw = g_exports.Object(S_SWITCH);
    const bool listed = g_exports.SetList(S_TEX);
    if (!sw || !listed || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    f32 t = d->timer > 0 ? (f32)d->timer / 40.0f * 1.8f : (f32)task->userWord / 40.0f * 2.0f;
    if (t > 1.0f) t = 1.0f;
    const KZS_ANGLE lever = (KZS_ANGLE)((1.0f - t) * -45.0f * 182.04445f);
    DrawCtrlSet(0x2400);
    if (sw->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(sw->model));
    DrawCtrlClear(0x2400);
    const KZS_OBJECT* panel = sw->child;
    const KZS_OBJECT* handle = panel ? panel->sibling : nullptr;
    if (panel && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, panel->pos[0], panel->pos[1], panel->pos[2]);
        kzRotateX(kzMatrixStack.current, kPanelAngle[d->index & 3]);
        if (panel->model)
            LateDrawModelParam2(static_cast<KZS_MESH_MODEL*>(panel->model), 0,
                                (u16)(((GameFrameCount / 18) * 16) & 0x1FF));
        kzPopMatrix();
    }
    if (handle && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, handle->pos[0], handle->pos[1], handle->pos[2]);
        kzRotateZ(kzMatrixStack.current, lever);
        if (handle->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(handle->model));
        kzPopMatrix();
    }
    kzPopMatrix();
}

void GravitySwitchFree(Task* task) {
    SwitchWork* w = WorkOf(task);
    if (!w) return;
    if (w->node.model) DynColliRemove(task, &w->node);
    MemFreeG(w, __FILE__, __LINE__);
    task->work64 = nullptr;
}

// ---- The gravity ring -------------------------------------------------------------------------

void GravityRingCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->disp = NullRoutine;
    task->exec = GravityRingExec;
    task->dest = NullRoutine;
    ColliAttach(task, kRingShape, 1, 4);
}

void GravityRingExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const ColliHit* hit = ColliHitByPlayer(task);
    if (hit && hit->other && d->byte3 == 0) {
        LandGravityDirSet(d->ang[0], d->ang[2]);
        d->byte3 = GRAVRING_COOLDOWN;
        GravityAxis = GravityFaceOf(&GravityDir);
    } else if (d->byte3) {
        d->byte3--;
    }
    d->timer = (s16)(d->timer + d->byte3 * 15);
    ColliEnlist(task);
}
