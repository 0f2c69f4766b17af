// The power core, its inner core, targets and turrets, and the homing plasma shot (see o_ee_drr.h).
#include "src/stg24_Quessar/o_ee_drr.h"

#include <cmath>
#include <cstring>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stg24_Quessar/o_ee_tank.h"
#include "src/task.h"

// Runs a destructible barrier made of one parent task and its child tasks, plus the homing shots
// the barrier fires. PowerCoreCreate spawns an inner core, nine targets and two turrets, and these
// share the parent's user word as a bit mask. A target sets its bit on its last hit; when the mask
// is full the inner core bursts, the turrets stop and CoreTask becomes null. Shots are separate
// tasks that own a record and a trail, and those fired by the turrets look at CoreTask every frame
// and fizzle once it is null.
Task* CoreTask = nullptr;

namespace {
// Angles count 65536 units to a full turn, so a quarter turn of pi/2 radians becomes 16384, or
// 0x4000.
constexpr f32 kAngleOfRadian = 65536.0f / 6.2831855f;

// The models, land templates and texture lists come from the data module (a missing model is
// not drawn; a part without its template stands without land).
enum : s32 {
    R_BAND,
    R_HOUSING,
    R_PISTON_A,
    R_PISTON_B,
    R_SIDE_C,
    R_SIDE_D,
    R_INNER,
    R_TARGET,
    R_TURRET0,
    R_TURRET1,
    R_SHOT_BODY,
    R_SHOT_RING0,
    // The eight pieces follow the four rings, and their texture lists follow in the same order, so
    // piece k is always R_PIECE0 + k with list R_PIECE_TEX0 + k.
    R_PIECE0 = R_SHOT_RING0 + 4,
    R_PIECE_TEX0 = R_PIECE0 + DRR_PIECES,
    R_TEX_A = R_PIECE_TEX0 + DRR_PIECES,
    R_TEX_B,
    R_CORE_LAND,
    R_INNER_LAND,
    R_COUNT
};
// The order must match the enum above, because an entry is found by its position alone.
const char* const kNames[R_COUNT] = {
    "mesh_stg24_drr_band",       "mesh_stg24_drr_housing",    "mesh_stg24_drr_piston_a",
    "mesh_stg24_drr_piston_b",   "mesh_stg24_drr_side_c",     "mesh_stg24_drr_side_d",
    "mesh_stg24_drr_inner",      "mesh_stg24_drr_target",     "mesh_stg24_drr_turret0",
    "mesh_stg24_drr_turret1",    "mesh_stg24_drr_shot",       "mesh_stg24_drr_shot_ring0",
    "mesh_stg24_drr_shot_ring1", "mesh_stg24_drr_shot_ring2", "mesh_stg24_drr_shot_ring3",
    "meshobject_stg24_drr_piece0", "meshobject_stg24_drr_piece1", "meshobject_stg24_drr_piece2",
    "meshobject_stg24_drr_piece3", "meshobject_stg24_drr_piece4", "meshobject_stg24_drr_piece5",
    "meshobject_stg24_drr_piece6", "meshobject_stg24_drr_piece7", "texlist_stg24_drr_piece0",
    "texlist_stg24_drr_piece1",  "texlist_stg24_drr_piece2",  "texlist_stg24_drr_piece3",
    "texlist_stg24_drr_piece4",  "texlist_stg24_drr_piece5",  "texlist_stg24_drr_piece6",
    "texlist_stg24_drr_piece7",  "texlist_stg24_drr_a",
    "texlist_stg24_drr_b",       "object_stg24_cl_drr_core",  "object_stg24_cl_drr_inner"};
DataExportTable<R_COUNT> g_exports = {kNames, "stage 24 power core"};
void Late(s32 n) {
    if (KZS_MESH_MODEL* m = g_exports.Mesh(n)) LateDrawModel(m);
}
// Placed in the inner core's own frame: one box at its centre and one 250 to either side along z.
const ColliShape kCoreBoxes[3] = {
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 50.0f, 300.0f, 60.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, 0.0f, 250.0f}, 30.0f, 300.0f, 200.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, 0.0f, -250.0f}, 30.0f, 300.0f, 200.0f, 0, {0, 0, 0}}};
const ColliShape kTargetShape = {12, COLLI_FORM_SPHERE, 0x77, 0, 0xA000, {0, 0, 0}, 5.0f, 0, 0, 0, {0, 0, 0}};
const ColliShape kShotShape = {0, COLLI_FORM_SPHERE, 0x77, 0x35, 0x1, {0, 0, 0}, 2.0f, 0, 0, 0, {0, 0, 0}};

// Measured from the housing's origin, not from the task's position. The yaw table below runs
// parallel to it and is added to the core's own yaw: 0x1999 is about 36 degrees, 0x349F about 74.
const KZS_VECTOR kTargetPos[DRR_TARGETS] = {
    {-43.7805f, -20.0f, -87.5f}, {-43.7805f, -70.0f, -87.5f}, {-43.7805f, -20.0f, 87.5f},
    {-43.7805f, -70.0f, 87.5f},  {-100.2805f, -45.0f, 0.0f},  {-89.7805f, -70.0f, -33.5f},
    {-89.7805f, -70.0f, 33.5f},  {-59.0305f, -20.0f, -54.0f}, {-59.0305f, -20.0f, 54.0f}};
const KZS_ANGLE kTargetYaw[DRR_TARGETS] = {0, 0, 0, 0, 0, -0x1999, 0x1999, -0x349F, 0x349F};
const KZS_VECTOR kTurretPos[2] = {{32.2195f, 25.0f, 92.5f}, {32.2195f, 25.0f, -92.5f}};

const TrailStyle kShotTrail = {0x0A, 2.2f, 1.6f, 0x80E080FFu, 0x08FF9080u};

// A squared distance: 410 times 410.
constexpr f32 kCullDefault = 168100.0f;
bool Culled(Task* task) {
    return SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : kCullDefault) != 0;
}

// A core placed by a SET record culls at its entry's distance; the one the stage's manager makes
// (no SET entry) is the manager's to keep within 1500 and to free: culled at the default distance
// of 410 it would be made and freed again every frame between the two, out of sight, and lose the
// targets shot whenever its player stepped back.
bool CoreCulled(Task* task) {
    return task->setStatus && Culled(task);
}

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// m := translate(p), turn about Y by yaw.
KZS_MATRIX Placement(const KZS_VECTOR& p, KZS_ANGLE yaw) {
    KZS_MATRIX m = ComObjIdentity;
    // The translation comes first, so a point put through the matrix is turned about the origin
    // and then moved to p.
    kzTranslate(&m, p.x, p.y, p.z);
    if (yaw) kzRotateY(&m, yaw);
    return m;
}

// Callers pass vectorOnly 1 for velocities and directions, which must turn with the matrix but not
// take on its position.
KZS_VECTOR Apply(const KZS_MATRIX& m, const KZS_VECTOR& v, u8 vectorOnly = 0) {
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, vectorOnly);
    return out;
}

// The land flags of a node by its model's radius.
u32 NodeFlags(const KZS_OBJECT& node) {
    const auto* model = static_cast<const LandColliModel*>(node.model);
    return 0x8000001u | LandSizeClass((model ? model->radius : 0.0f) + 15.0f);
}

// The work64 slot holds a land node allocated here, not a TaskWork64, so it must not be read as
// that type.
KZS_OBJECT* NodeOf(const Task* task) {
    return reinterpret_cast<KZS_OBJECT*>(task->work64);
}

// Without its template the node keeps no model: nothing is registered as land.
void NodeFill(KZS_OBJECT* node, const KZS_OBJECT* tmpl, KZS_ANGLE yaw, const KZS_VECTOR& p) {
    if (tmpl)
        LandNodeCopy(node, tmpl);
    else
        *node = KZS_OBJECT{0, nullptr, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    // The template's own placement is overwritten: the caller gives a world position, and of the
    // angles only the yaw remains.
    node->evalFlags &= ~0x3u;
    node->ang[0] = 0;
    node->ang[1] = yaw;
    node->ang[2] = 0;
    node->pos[0] = p.x;
    node->pos[1] = p.y;
    node->pos[2] = p.z;
}

void NodeRelease(Task* task, s32 line) {
    KZS_OBJECT* node = NodeOf(task);
    if (!node) return;
    // The node leaves the land registry before its memory is freed, otherwise the registry would
    // keep a dangling pointer. Clearing the slot afterwards makes a second call return at the null
    // check.
    if (node->model) DynColliRemove(task, node);
    MemFreeG(node, "o_ee_drr", line);
    task->work64 = nullptr;
}

// Bit j is set when target j is destroyed or was never made. Bits 9 to 31 have no target and stay
// set, so with all nine alive the mask is 0xFFFFFE00, and "all gone" is a plain comparison with
// 0xFFFFFFFF.
u32& MaskOf(Task* core) {
    return core->userWord;
}

// The size of the angle copy is taken from the destination, so ang must point to a whole angle
// array and not to a single yaw.
Task* Spawn(u8 flags, TaskRoutine exec, Task* parent, const KZS_VECTOR& pos, const KZS_ANGLE* ang) {
    Task* c = TaskSpawnChild(flags, exec, parent);
    if (!c || !c->data1) return c;
    c->data1->pos = pos;
    std::memcpy(c->data1->ang, ang, sizeof c->data1->ang);
    return c;
}
} // namespace

f32 EngineWaveSum(s32 t) {
    // Dropping the upper bits of t changes no angle, since whole turns fall away, and it keeps the
    // products within 32 bits: 65535 * 0x2800 is about 671 million. The three sines repeat after
    // roughly 6.4, 9.8 and 13.5 frames, and their weights keep the sum within 0.85 of zero.
    const s32 m = t & 0xFFFF;
    f32 s = 0.0f;
    s += kzSin((KZS_ANGLE)(m * 0x2800)) * 0.25f;
    s += kzSin((KZS_ANGLE)(m * 0x1A00)) * 0.35f;
    s += kzSin((KZS_ANGLE)(m * 0x1300)) * 0.25f;
    return s;
}

// ---- The power core ---------------------------------------------------------------------------

void PowerCoreCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || CoreCulled(task)) return;
    auto* node = static_cast<KZS_OBJECT*>(MemCallocG(1, sizeof(KZS_OBJECT), "o_ee_drr", 329));
    if (!node) return; // tried again next frame
    task->work64 = reinterpret_cast<TaskWork64*>(node);
    // The routines are switched only once the node exists. Until then the task keeps its creation
    // routine, and from here PowerCoreFree has a node to release.
    task->exec = PowerCoreExec;
    task->disp = PowerCoreDraw;
    task->dest = PowerCoreFree;
    d->action = 0;
    const KZS_ANGLE yaw = d->ang[1];
    // The matrix is the power core's frame. The land and the inner core are placed while it still
    // sits at the core's origin, so both must come before the kzTranslate further down.
    KZS_MATRIX m = Placement(d->pos, yaw);
    NodeFill(node, g_exports.Object(R_CORE_LAND), yaw, Apply(m, {240.1376f, -40.0f, 0.0f}));
    if (node->model) DynColliAdd(NodeFlags(*node), node, task);

    if (Task* inner = Spawn(TASK_DATA1 | TASK_WORK56, CoreExec, task, Apply(m, {195.25f, -41.5f, 0.0f}), d->ang)) {
        inner->data1->byte3 = 0;
        // CoreCreate returns 0 without having allocated anything that stays behind, so the child
        // can simply be released.
        if (!CoreCreate(inner)) TaskRelease(inner);
    }

    // Moves the frame on to the housing's origin, from which the target and turret tables are
    // measured.
    kzTranslate(&m, 240.7805f, -40.0f, 0.0f);
    // Starts with every target counted as gone; each one that is really made clears its own bit.
    // If none can be made the mask stays full and the inner core breaks instead of blocking the
    // way for good.
    MaskOf(task) = 0xFFFFFFFFu;
    for (s32 j = 0; j < DRR_TARGETS; j++) {
        KZS_ANGLE ang[3] = {d->ang[0], (KZS_ANGLE)(yaw + kTargetYaw[j]), d->ang[2]};
        Task* t = Spawn(TASK_DATA1, CoreTargetExec, task, Apply(m, kTargetPos[j]), ang);
        if (!t || !t->data1) continue; // its bit stays set: one target fewer to destroy
        t->data1->byte3 = (u8)j;
        t->disp = CoreTargetDraw;
        t->dest = EnemyTaskDestructor;
        if (!EnemyWorkNew(t)) continue; // it retired: its bit stays set
        // Cleared only now that the target has its enemy record. Clearing it earlier would leave a
        // bit that nobody could set again, and the core could never be broken.
        MaskOf(task) &= ~(1u << j);
        ColliAttach(t, &kTargetShape, 1, 2);
    }
    for (s32 side = 0; side < 2; side++) {
        Task* t = Spawn(TASK_DATA1 | TASK_WORK56, CoreTurretExec, task, Apply(m, kTurretPos[side]), d->ang);
        if (!t || !t->data1) continue;
        t->data1->byte3 = (u8)side;
        t->disp = CoreTurretDraw;
        t->dest = NullRoutine;
    }
}

void PowerCoreExec(Task* task) {
    TaskData1* d = task->data1;
    if (CoreCulled(task)) return;
    const KZS_OBJECT* node = NodeOf(task);
    if (!node) return;
    // Nearness is measured from the land node, about 240 along the core's x axis, and not from the
    // task's own position.
    const KZS_VECTOR p = {node->pos[0], node->pos[1], node->pos[2]};
    ComObjNearBit(d, &p, 500.0f);
}

void PowerCoreDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    KZS_MATRIX* cur = kzMatrixStack.current;
    kzTranslate(cur, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(cur, d->ang[1]);
    if (g_exports.SetListFor(R_TEX_A, {R_BAND}) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 177.0704f, -43.5f, -0.000008f);
        // The parameter grows by 5 a frame and wraps at 16 bits, after about 13107 frames. The
        // unsigned product keeps the wrap well defined.
        if (KZS_MESH_MODEL* band = g_exports.Mesh(R_BAND))
            LateDrawModelParam2(band, (u16)(5u * (u32)GameFrameCount), 0);
        kzPopMatrix();
    }
    if (g_exports.SetListFor(R_TEX_B, {R_HOUSING, R_PISTON_A, R_PISTON_B, R_SIDE_C, R_SIDE_D}) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 240.7805f, -40.0f, 0.0f);
        Late(R_HOUSING);
        // Without a living core both sums are 0 and the pistons stand still at their base
        // positions.
        const f32 g = CoreTask ? EngineWaveSum(GameFrameCount) : 0.0f;
        const f32 h = CoreTask ? EngineWaveSum(GameFrameCount + 30) : 0.0f;
        // The two pistons use the same wave 30 frames apart with g and h swapped between them, so
        // they shake out of step. The two side parts have fixed places.
        const KZS_VECTOR at[4] = {{25.2195f + h, -52.5f + g, 102.5f + h},
                                  {25.2195f + g, -52.5f + h, -102.5f + g},
                                  {45.75499f, 61.31522f, -131.1424f},
                                  {45.75499f, 61.31522f, 131.1424f}};
        const s32 models[4] = {R_PISTON_A, R_PISTON_B, R_SIDE_C, R_SIDE_D};
        for (s32 i = 0; i < 4; i++) {
            if (!kzPushMatrix()) break;
            kzTranslate(kzMatrixStack.current, at[i].x, at[i].y, at[i].z);
            Late(models[i]);
            kzPopMatrix();
        }
        kzPopMatrix();
    }
    kzPopMatrix();
}

void PowerCoreFree(Task* task) {
    NodeRelease(task, 475);
}

// ---- The inner core ---------------------------------------------------------------------------

s32 CoreCreate(Task* child) {
    if (!child || !child->data1) return 0;
    auto* node = static_cast<KZS_OBJECT*>(MemCallocG(1, sizeof(KZS_OBJECT), "o_ee_drr", 739));
    if (!node) return 0;
    child->work64 = reinterpret_cast<TaskWork64*>(node);
    child->disp = CoreDraw;
    child->exec = CoreExec;
    child->dest = CoreFree;
    // The first inner core keeps the global; a later one does not replace it while it is set.
    if (!CoreTask) CoreTask = child;
    const TaskData1* d = child->data1;
    const KZS_MATRIX m = Placement(d->pos, d->ang[1]);
    // The land sits 170.25 further along x than the inner core, which is itself at 195.25, so it
    // lies 365.5 from the power core's origin.
    NodeFill(node, g_exports.Object(R_INNER_LAND), d->ang[1], Apply(m, {170.25f, -40.0f, 0.0f}));
    if (node->model) DynColliAdd(NodeFlags(*node), node, child);
    ColliAttach(child, kCoreBoxes, 3, 4);
    return 1;
}

void CoreExec(Task* task) {
    TaskData1* d = task->data1;
    // An inner core without a parent has no mask to read and is treated as if all targets were
    // gone.
    const u32 mask = task->parent ? MaskOf(task->parent) : 0xFFFFFFFFu;
    if (mask != 0xFFFFFFFFu) {
        if (d->index == 0)
            ColliShapeEnable(task, 0);
        else
            ColliShapeDisable(task, 0);
    } else {
        if (d->index == 0) {
            // Index 0 means whole and 1 means broken. It is set before the burst, so the pieces,
            // points and vibration come once, although the mask stays full on later frames.
            d->index = 1;
            CoreBreak(task);
            CoreTask = nullptr;
        }
        ColliShapeDisable(task, 0);
    }
    // The bit follows the player from frame to frame while the core is whole, and stays off once
    // it has broken.
    if (d->index == 0 && PlayerInSphere(&d->pos, 500.0f))
        d->status |= 0x100;
    else
        d->status &= ~0x100;
    ColliEnlist(task);
}

void CoreBreak(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MATRIX m = Placement(d->pos, d->ang[1]);
    // Takes back the offset at which PowerCoreCreate placed the inner core, because the pieces'
    // places are given in the power core's frame.
    kzTranslate(&m, -195.25f, 41.5f, 0.0f);
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    for (s32 k = 0; k < DRR_PIECES; k++) {
        // Each piece is a node of the data module (its model at its place in the power core's
        // frame) with its own texture list; a missing node flies no piece but still scores.
        const KZS_OBJECT* piece = g_exports.Object(R_PIECE0 + k);
        if (!piece) {
            ScoreAdd(DRR_PIECE_POINTS);
            continue;
        }
        const KZS_VECTOR at0 = {piece->pos[0], piece->pos[1], piece->pos[2]};
        // Points from the inner core's centre to the piece, so the pieces fly apart. A piece at
        // (205.25, -41.5, 0) gives (10, 0, 0), is brought to length 2 as (2, 0, 0), and ends as
        // (1, 1, 0) after the shift below.
        KZS_VECTOR v = {at0.x - 195.25f, at0.y + 41.5f, at0.z};
        const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // A piece nearly at the centre has no usable direction. It keeps its tiny offset, which
        // avoids dividing by a length near zero.
        if (len > 0.5f) v = {v.x / len * 2.0f, v.y / len * 2.0f, v.z / len * 2.0f};
        v.x -= 1.0f;
        v.y += 1.0f;
        const KZS_VECTOR at = Apply(m, at0);
        const KZS_VECTOR vel = Apply(m, v, 1);
        CrashPieceAdd(&at, ang, piece->model, g_exports.ListLoaded(R_PIECE_TEX0 + k), -100000.0f, nullptr,
                      &vel, 0x8060);
        ScoreAdd(DRR_PIECE_POINTS);
    }
    TaVibStart(6, 4, 8, 70);
}

void CoreDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (d->index != 0 || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    Late(R_INNER);
    kzPopMatrix();
}

void CoreFree(Task* task) {
    NodeRelease(task, 687);
    // Another core may own the global, so only the registered one clears it.
    if (CoreTask == task) CoreTask = nullptr;
}

// ---- Targets and turrets ----------------------------------------------------------------------

void CoreTargetExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->status & 0x4) {
        // The hit bit is taken down at once so that one hit counts once. With two hits needed, the
        // first raises index to 1 and starts the dust, and the second marks the target in the
        // core's mask and retires it.
        d->status &= ~0x4;
        d->index++;
        if (d->index >= DRR_TARGET_HITS) {
            if (Task* core = task->parent) MaskOf(core) |= 1u << (d->byte3 & 31);
            SetObjectRetireOrRelease(task);
            return;
        }
    } else if (d->index >= 1 && Random01() < 0.3f) {
        // A damaged target throws dust along its own z axis on about three frames in ten, though
        // not on the frame of a hit.
        KZS_VECTOR v = {0.0f, 0.0f, 3.8f};
        v = Apply(Placement({0, 0, 0}, d->ang[1]), v, 1);
        DustSpawn(&d->pos, &v, 5.0f);
    }
    ColliEnlist(task);
}

void CoreTargetDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!g_exports.SetListFor(ClockStep(GameFrameCount, 1, 70) <= 50 ? R_TEX_A : R_TEX_B, {R_TARGET}) ||
        !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    Late(R_TARGET);
    kzPopMatrix();
}

void CoreTurretExec(Task* task) {
    TaskData1* d = task->data1;
    Task* core = task->parent;
    // Once the mask is full the turret neither turns nor fires; it stays at its last angle.
    if (!core || MaskOf(core) == 0xFFFFFFFFu) return;
    const KZS_ANGLE rest = (KZS_ANGLE)(core->data1->ang[1] + 0x4000);
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        // The difference runs from the player to the turret because the barrel points along local
        // -z, as the muzzle at z -35 shows. The yaw found this way turns -z toward the player.
        const f32 dx = d->pos.x - p->pos.x, dz = d->pos.z - p->pos.z;
        const s32 want = kzFloatToInt(std::atan2(dx, dz) * kAngleOfRadian);
        // The cast to s16 picks the shorter way round: a wanted 0x0100 against a yaw of 0xFF00
        // differs by -65024, which wraps to 512. A fifth of that is 102, cut to 32 units, or about
        // 0.18 degrees a frame. A difference under 5 units gives no step.
        s32 step = (s16)((f32)(s16)(want - d->ang[1]) * 0.2f);
        if (step > 32) step = 32;
        if (step < -32) step = -32;
        d->ang[1] += step;
        // Keeps the barrel within 0x800 units, 11.25 degrees, of the rest direction, which is a
        // quarter turn from the core's yaw.
        s32 rel = (s16)(d->ang[1] - rest);
        if (rel > 0x800) rel = 0x800;
        if (rel < -0x800) rel = -0x800;
        d->ang[1] = rest + rel;
    }
    // Firing is possible in the first 30 frames of every 130, on two frames out of four, with a
    // chance of 0.08 each: on average 15 chances and 1.2 shots a turret per cycle. It does not
    // depend on player 1 being present.
    if ((u32)GameFrameCount % 130 < 30 && (GameFrameCount & 2) && Random01() < 0.08f) {
        const f32 u1 = Random01(), u2 = Random01(), u3 = Random01();
        const KZS_MATRIX m = Placement(d->pos, d->ang[1]);
        // Mostly forward at 1.1 to 1.2 a frame, with a little random drift to one side and
        // downward.
        const KZS_VECTOR vel = Apply(m, {0.1f * u1, 0.01f * (u2 - 1.0f), 0.1f * u3 - 1.2f}, 1);
        const KZS_VECTOR muzzle = Apply(m, {0.0f, -5.0f, -35.0f});
        DrrTamaCreate(&vel, &muzzle);
    }
}

void CoreTurretDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!g_exports.SetListFor(R_TEX_B, {R_TURRET0 + (d->byte3 & 1)}) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    // Takes off the quarter turn contained in the aiming yaw, so at rest the model lines up with
    // the core.
    const KZS_ANGLE turn = (KZS_ANGLE)(d->ang[1] - 0x4000);
    if (turn) kzRotateY(kzMatrixStack.current, turn);
    Late(R_TURRET0 + (d->byte3 & 1));
    kzPopMatrix();
}

// ---- The homing shot --------------------------------------------------------------------------

DrrTamaRecord* DrrTamaRecordOf(const Task* shot) {
    return shot ? reinterpret_cast<DrrTamaRecord*>(shot->work16) : nullptr;
}

namespace {
// The task is spawned with TASK_DATA1 alone, which leaves this slot free for the trail. A
// reference is returned so that creation and release can write the slot too.
TrailRec*& TrailOf(Task* shot) {
    return reinterpret_cast<TrailRec*&>(shot->work56);
}

Task* ShotCreate(const KZS_VECTOR* velocity, const KZS_VECTOR* position, const KZS_VECTOR* origin, f32 range,
                 u8 index, s32 line) {
    if (!velocity || !position || !origin) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 3, DrrTamaExec, "DrrTamaExec");
    if (!t) return nullptr;
    auto* rec = static_cast<DrrTamaRecord*>(MemCallocG(1, sizeof(DrrTamaRecord), "o_ee_drr", line));
    if (!rec) {
        TaskRelease(t);
        return nullptr;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(rec);
    TaskData1* d = t->data1;
    d->pos = *position;
    // The common record's scale serves as the shot's velocity, so it must not be used for drawing.
    d->scale = *velocity;
    t->dest = DrrTamaFree;
    t->exec = DrrTamaExec;
    t->disp = DrrTamaDraw;
    // The record and the destructor are in place before this call, because a failure retires the
    // task and DrrTamaFree then has to find the record.
    if (!EnemyWorkNew(t)) return nullptr; // the task retired itself
    ColliAttach(t, &kShotShape, 1, 2);
    if (d->colli) d->colli->radius = 5.0f;
    TrailOf(t) = TrailBufAlloc(nullptr, 12);
    *rec = {0.0f, *origin, range};
    // A nonzero index ties the shot to CoreTask, as for the turrets' shots; with 0 it flies on
    // without a core.
    d->index = index;
    return t;
}
} // namespace

Task* DrrTamaCreate(const KZS_VECTOR* velocity, const KZS_VECTOR* position) {
    return ShotCreate(velocity, position, position, (f32)DRR_SHOT_RANGE, 1, 1274);
}

Task* DrrTamaCreateRanged(const KZS_VECTOR* velocity, const KZS_VECTOR* position, const KZS_VECTOR* origin,
                          f32 range) {
    return ShotCreate(velocity, position, origin, range, 0, 1320);
}

void DrrShotSteer(TaskData1* d, f32* strength, f32 degreeUnits) {
    *strength = std::fmin(*strength + 0.02f, 1.0f);
    // Strength reaches 1 after 50 frames, so the spin builds up along with the homing.
    d->ang[1] += (s32)(*strength * 12.0f * degreeUnits);
    // The result is a player number counted from 1, with 0 for nobody, hence the minus 1 for the
    // table.
    if (const s32 who = PlayerInSphere(&d->pos, 500.0f)) {
        if (const TaskData1* p = PlayerData1Tbl[who - 1]) {
            KZS_VECTOR v = {p->pos.x - d->pos.x, p->pos.y - d->pos.y + 5.0f, p->pos.z - d->pos.z};
            const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // Closer than 15 to the aim point, 5 above the player's position, the pull stops. The
            // shot flies on with the speed it has, and the division never sees a tiny length.
            if (len > 15.0f) {
                // Adds 0.01 times the strength toward the player, whatever the distance. Against
                // the loss of 0.002 a frame below, a steady full pull would level off at a speed
                // near 5.
                const f32 k = 0.01f / len * *strength;
                d->scale.x += v.x * k;
                d->scale.y += v.y * k;
                d->scale.z += v.z * k;
            }
        }
    }
    d->scale.y -= 0.0005f;
    d->scale.x *= 0.998f;
    d->scale.y *= 0.998f;
    d->scale.z *= 0.998f;
    d->pos.x += d->scale.x;
    d->pos.y += d->scale.y;
    d->pos.z += d->scale.z;
}

void DrrShotRangeStep(TaskData1* d, const KZS_VECTOR* centre, f32 range, s16 outAge) {
    // Only a younger shot is aged: one that jumped already runs out its last frames even while
    // player 1 is gone.
    if (d->timer >= outAge) return;
    const TaskData1* p1 = PlayerData1Tbl[0];
    if (!p1) {
        d->timer = outAge;
    } else {
        const f32 dx = p1->pos.x - centre->x, dy = p1->pos.y - centre->y, dz = p1->pos.z - centre->z;
        // Player 1's distance from the centre counts here, not the shot's. With the constants used
        // in this file the age jumps to 1020, which leaves about 180 frames before the shot
        // fizzles.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > range) d->timer = outAge;
    }
}

void DrrTamaExec(Task* task) {
    TaskData1* d = task->data1;
    DrrTamaRecord* r = DrrTamaRecordOf(task);
    if (!d || !r) return;
    // 182.04445 is the number of angle units in one degree, so a full-grown shot spins 12 degrees
    // a frame.
    DrrShotSteer(d, &r->growth, 182.04445f);

    const s16 age = d->timer;
    d->timer = (s16)(age + 1);
    if (age > DRR_SHOT_LIFE || (d->index != 0 && !CoreTask)) {
        d->scale.x *= 0.3f;
        d->scale.y *= 0.3f;
        d->scale.z *= 0.3f;
        ShotFizzleSpawn(&d->pos, &d->scale, 3.0f);
        // The release is left to the next run of exec, so the task still exists for the rest of
        // this frame. The slowed velocity is handed to the effect.
        task->exec = TaskRelease;
        return;
    }
    SeKeepOwned(0x16, task, &d->pos, 1, 0, 5);
    // Either the shot's own collision or the status bit ends it. A spent shot is not enlisted
    // again.
    const bool touched = d->colli && (d->colli->flags & COLLI_HIT);
    if (touched || (d->status & 0x4)) {
        d->scale.x *= 0.05f;
        d->scale.y *= 0.05f;
        d->scale.z *= 0.05f;
        SparkSpawn(&d->pos, &d->scale, 3.0f);
        task->exec = TaskRelease;
    } else {
        ColliEnlist(task);
    }
    DrrShotRangeStep(d, &r->origin, r->range, DRR_SHOT_OUT_AGE);
}

void DrrTamaDraw(Task* task) {
    const TaskData1* d = task->data1;
    const DrrTamaRecord* r = DrrTamaRecordOf(task);
    if (!d || !r || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (TrailRec* trail = TrailOf(task)) {
        const KZS_VECTOR zero = {0, 0, 0};
        TrailDraw(&kShotTrail, &zero, trail);
    }
    // The texture list alternates in a 50-frame cycle. Above age 1080 the body and rings vanish
    // for two frames out of every four, which warns that the shot is about to end.
    if (g_exports.SetListFor(d->timer % 50 > 30 ? R_TEX_A : R_TEX_B, {R_SHOT_BODY, R_SHOT_RING0, R_SHOT_RING0 + 1, R_SHOT_RING0 + 2, R_SHOT_RING0 + 3}) &&
        (d->timer <= 1080 || !(d->timer & 2))) {
        Late(R_SHOT_BODY);
        // The body is drawn before the scaling and keeps its size, while the rings grow from 0.1
        // to 1.1 with the homing strength.
        const f32 s = r->growth + 0.1f;
        kzScale(s, s, s);
        for (s32 k = 0; k < 4; k++)
            Late(R_SHOT_RING0 + k);
    }
    kzPopMatrix();
}

void DrrTamaFree(Task* task) {
    // Trail and record may each be missing if creation stopped halfway, so both are checked before
    // they are freed.
    if (TrailRec* trail = TrailOf(task)) TrailBufFree(nullptr, trail);
    TrailOf(task) = nullptr;
    EnemyTaskDestructor(task);
    if (void* rec = task->work16) MemFreeG(rec, "o_ee_drr", 1430);
    task->work16 = nullptr;
}
