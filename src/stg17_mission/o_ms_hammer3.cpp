// The toppling slab (see o_ms_hammer3.h).
#include "src/stg17_mission/o_ms_hammer3.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/datalib.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// Angle units per radian: a full turn is 65536 units, so 65536 / (2 * pi).
constexpr f32 kAng = 10430.38043f;
// Distance from the foot line to the centre of the unscaled slab, sqrt(50 * 50 + 21.65064 *
// 21.65064). The swing formulas use it unscaled, so a larger slab turns at the same rate.
const f32 R1 = std::sqrt(2968.75f);
constexpr f32 R2 = 25.0f;
constexpr f32 kFoot = 21.65064f;

KZS_TEXTURE_NAME g_names[4] = {{"nox128_ce002", 0, nullptr}, {"nox32_rh001", 0, nullptr}, {"nox32_rh005", 0, nullptr},
                               {"nox64_rh012", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 4};
DataExportCache g_slab, g_glow;

// The land template (a slab about its centre), from the data module.
DataExportCache g_land;
const KZS_OBJECT* Template() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land, "object_stg17_cl_hammer3", "HAMMER3"));
}

s32 Ang(f32 radians) {
    return (s32)(radians * kAng);
}
// The mask keeps the tilt below 0x4000, so the rest angle 0x4000 - t stays above zero: the largest
// tilt, 0x3FF0, leaves 0x10.
s32 Tilt(const TaskData1* d) {
    return d->ang[0] & 0x3FF0;
}
// Half the slab's length in world units; the SET value is what is added to 1, so a parameter of 0
// gives 50.
f32 Half(const TaskData1* d) {
    return 50.0f * (d->scale.y + 1.0f);
}
f32 Radius(const Task* task) {
    return SlotAs<f32>(task->userWord);
}
void MatrixSet(Task* task, KZS_MATRIX* m) {
    task->work16->word[0] = SlotAs<u32>(m);
}
void LandSet(Task* task, KZS_OBJECT* n) {
    task->work16->word[1] = SlotAs<u32>(n);
}

// Only requests the state. Exec moves index into action at the start of its next run, so the
// current action holds for the rest of this frame, and the collision child still sees FALLING on
// the frame of impact.
void Next(TaskData1* d, u8 state) {
    d->index = state;
}

// Settled: the side angle at or below its stop (or turned far), both rates small. A slab lying
// flat keeps switching its side pivot every frame with a side rate that settles near 73, never
// below 64, so a side angle held at its stop counts as settled sideways whatever that rate.
bool DownTest(const Hammer3Motion* m) {
    return (m->side <= 0 || m->side >= 0x2B00) && std::abs(m->fallRate) < 64 &&
           (std::abs(m->sideRate) < 64 || m->side == 0);
}

void Standing(Task* task, TaskData1* d, Hammer3Motion* m) {
    const u32 group = (u32)(d->ang[2] & 0xFF);
    const bool go = group ? DynamiteCountGroup(group) == 0 : (EnemyHitHook && EnemyHitHook(&d->pos));
    if (!go) return;
    // Falling multiplies by 0.75 before each step, so this speed adds -2.25, -1.6875 and so on,
    // tending to -9 in total. That is the offset Create gives a slab made down.
    m->slideSpeed = -3.0f;
    const f32 s = d->scale.x + 1.0f;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + kFoot * s, d->pos.z};
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
    SparkSpawnB(&at, &still, 40.0f * s, 1.1f * kFoot * s);
    Next(d, HAMMER3_FALLING);
    (void)task;
}

// Works from its own local matrix, so it also runs when the task's matrix could not be allocated.
// Falling calls it after clamping the fall angle, so the axis is measured as the slab lies.
void Quake(Task* task, const TaskData1* d) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    KZS_MATRIX m;
    Hammer3Place(task, &m);
    const f32 h = Half(d);
    const KZS_VECTOR a0 = {0.0f, -h, 0.0f}, b0 = {0.0f, h, 0.0f};
    KZS_VECTOR a, b;
    kzCalcPoint(&m, &a, &a0, 0);
    kzCalcPoint(&m, &b, &b0, 0);
    const MoveSegment seg = {a, {b.x - a.x, b.y - a.y, b.z - a.z}};
    const f32 dist = std::sqrt(PointSegmentDistSq(&seg, &p->pos));
    // Full shake up to a distance of 8, where both branches give 16, then falling with distance:
    // 80 gives 1.6.
    const f32 mag = dist > 8.0f ? 16.0f / (0.125f * dist) : 16.0f;
    // Not a number (a SET scale that is not one) rumbles as at the foot, never through an
    // undefined cast.
    const s32 strength = !(dist > 160.0f) ? 2 : (s32)(2.0f / (dist / 160.0f));
    // The pad rumbles only if the camera accepts the shake. The strength is 2 up to 160, then
    // truncates to 1 up to 320 and to 0 beyond.
    if (CameraShakeRequest(1, 2, mag)) VibStart(0, 30, 1, strength);
}

void Falling(Task* task, TaskData1* d, Hammer3Motion* m) {
    const s32 t = Tilt(d);
    const s32 dd = 28505 + m->fall;
    // The rate is worked out afresh from the angle, as in an energy balance, and not accumulated.
    // Upright it gives about 326 units a frame, dips a little while the centre passes over the
    // foot line, and reaches about 350 when flat. The test for v above zero guards the root.
    const f32 v = 4.5796f - 0.016f * R1 * (1.0f - kzCos((KZS_ANGLE)dd));
    m->fallRate = Ang(std::sqrt(v > 0.0f ? v : 0.0f) / R1);
    m->sideRate = 0;
    const s32 before = m->fall;
    m->fall += m->fallRate;
    m->slideSpeed *= 0.75f;
    m->slideOffset += m->slideSpeed;
    // Clamped before the slide is updated, so the sine difference below covers just the angle
    // really turned in this frame.
    if (m->fall > 0x4000 - t) m->fall = 0x4000 - t;
    m->slideOffset += 0.025f * R1 * ((f32)dd / 16384.0f) * (kzSin((KZS_ANGLE)m->fall) - kzSin((KZS_ANGLE)before));
    if (m->fall < 0x4000 - t) return;
    Quake(task, d);
    // The impact turns the rate back and keeps 85 percent of it on flat ground: 350 becomes -297.
    // A tilt weakens the rebound further through its cosine.
    m->fallRate = (s32)(-0.85f * kzCos((KZS_ANGLE)t) * (f32)m->fallRate);
    m->slideSpeed = 0.75f;
    m->sideRate = 0;
    if (t == 0) {
        const f32 s = d->scale.x + 1.0f;
        // Distance along the heading to the middle of the lying slab: foot line, half length and
        // slide. Unscaled with a slide of -6 it is 21.65 + 50 + 6 = 77.65.
        const f32 len = kFoot * s + Half(d) + std::fabs(m->slideOffset);
        const KZS_VECTOR at = {d->pos.x + kzSin(d->ang[1]) * len, d->pos.y, d->pos.z + kzCos(d->ang[1]) * len};
        const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
        DustRectBurst(&at, ang, 12.5f * s, Half(d), 10.0f, 2.0f, 1.0f);
    }
    SeStartAt(5, &d->pos, nullptr, 0, 25);
    // Set at the first impact and not at rest, so a slab created again after leaving in
    // mid-rocking starts down, while one that left in mid-fall starts upright.
    if (task->setStatus) task->setStatus->userByte = 1;
    Next(d, HAMMER3_ROCKING);
}

void Rocking(TaskData1* d, Hammer3Motion* m) {
    const s32 t = Tilt(d);
    const bool foot = (d->byte3 & HAMMER3_FOOT_PIVOT) != 0;
    // Direction of the centre as seen from the pivot in use, about 156.6 degrees for the foot line
    // and -23.4 for the far line. Near flat the pull is then about 77 units a frame towards 0x4000
    // from either side.
    const s32 a = (foot || t) ? 28505 : -4263;
    m->fallRate += Ang(-0.44f * kzSin((KZS_ANGLE)(a + m->fall)) / R1);
    m->fall += m->fallRate;
    // On tilted ground the slab just bounces off its stop, keeping two thirds of its rate. The
    // foot pivot is never cleared here, which the far-line branch of the placement relies on.
    if (t) {
        if (m->fall > 0x4000 - t) {
            m->fall = 0x4000 - t;
            m->fallRate = (s32)(-0.6667f * (f32)m->fallRate);
            if (DownTest(m)) Next(d, HAMMER3_DOWN);
        }
    } else if (foot) {
        if (m->fall > 0x4000) {
            m->fall = 0x4000;
            // The sign is kept: the slab swings on through flat about the other line and loses 15
            // percent at each change. Switching exactly at 0x4000 avoids a jump, since both pivots
            // place the slab alike there.
            m->fallRate = (s32)(0.85f * (f32)m->fallRate);
            d->byte3 &= (u8)~HAMMER3_FOOT_PIVOT;
            if (DownTest(m)) Next(d, HAMMER3_DOWN);
        }
    } else if (m->fall < 0x4000) {
        m->fall = 0x4000;
        m->fallRate = (s32)(0.85f * (f32)m->fallRate);
        d->byte3 |= HAMMER3_FOOT_PIVOT;
        if (DownTest(m)) Next(d, HAMMER3_DOWN);
    }
    if (m->fall < 0) {
        m->fall = 0;
        m->fallRate = (s32)(-0.85f * (f32)m->fallRate);
        m->sideRate = (s32)(-0.85f * (f32)m->sideRate);
        m->slideSpeed = 0.75f;
    }
    const bool sidePivot = (d->byte3 & HAMMER3_SIDE_PIVOT) != 0;
    const s32 b = sidePivot ? 21845 : -10923;
    // At side 0 this adds about 158 units towards the other edge. A rate of 73 against it becomes
    // -85, and the 0.85 below makes that -72, which is why the side rate never dies out.
    m->sideRate += Ang(-0.44f * kzSin((KZS_ANGLE)(b + m->side)) / R2);
    m->side += m->sideRate;
    if (sidePivot && m->side < 0) {
        // The pivot changes only with the side angle at 0, where the edge offset cancels out of
        // the placement and the slab does not jump.
        m->side = 0;
        m->sideRate = (s32)(0.85f * (f32)m->sideRate);
        d->byte3 &= (u8)~HAMMER3_SIDE_PIVOT;
    } else if (!sidePivot && m->side > 0) {
        m->side = 0;
        m->sideRate = (s32)(0.85f * (f32)m->sideRate);
        d->byte3 |= HAMMER3_SIDE_PIVOT;
    }
    if (m->fall <= 0 && (m->side <= 0 || m->side >= 0x2B00) && std::abs(m->fallRate) < 64) Next(d, HAMMER3_DOWN);
}
} // namespace

Hammer3Motion* Hammer3MotionOf(const Task* task) {
    return task ? reinterpret_cast<Hammer3Motion*>(task->work64) : nullptr;
}
KZS_MATRIX* Hammer3MatrixOf(const Task* task) {
    return task && task->work16 ? SlotAs<KZS_MATRIX*>(task->work16->word[0]) : nullptr;
}
KZS_OBJECT* Hammer3LandOf(const Task* task) {
    return task && task->work16 ? SlotAs<KZS_OBJECT*>(task->work16->word[1]) : nullptr;
}

// Builds a matrix without scale, with its origin at the slab's centre. Display and the land node
// apply the scale themselves, so adding it here would apply it twice.
void Hammer3Place(const Task* task, KZS_MATRIX* out) {
    const TaskData1* d = task->data1;
    const Hammer3Motion* m = Hammer3MotionOf(task);
    const f32 h = Half(d), z0 = kFoot * (d->scale.x + 1.0f);
    const f32 e = (d->byte3 & HAMMER3_SIDE_PIVOT) ? -12.5f * (d->scale.x + 1.0f) : 12.5f * (d->scale.x + 1.0f);
    const s32 t = Tilt(d);
    *out = kzUnitMatrix;
    // The SET position is the middle of the base, so the centre lies half a length above it.
    kzTranslate(out, d->pos.x, d->pos.y + h, d->pos.z);
    if (d->ang[1]) kzRotateY(out, d->ang[1]);
    kzTranslate(out, 0.0f, 0.0f, -m->slideOffset);
    if (d->byte3 & HAMMER3_FOOT_PIVOT) {
        kzTranslate(out, e, -h, z0);
        if (m->fall) kzRotateX(out, (KZS_ANGLE)m->fall);
        if (m->side) kzRotateY(out, (KZS_ANGLE)m->side);
        kzTranslate(out, -e, h, -z0);
    } else {
        kzTranslate(out, e, -h, z0);
        // First lays the slab at rest about the foot line, then turns what exceeds the rest angle
        // about the far line. At fall 0x4100 without tilt, that second turn is 0x100.
        kzRotateX(out, (KZS_ANGLE)(0x4000 - t));
        kzTranslate(out, -e, h, -z0);
        kzTranslate(out, e, h, z0);
        if (m->fall + t - 0x4000) kzRotateX(out, (KZS_ANGLE)(m->fall + t - 0x4000));
        if (m->side) kzRotateY(out, (KZS_ANGLE)m->side);
        kzTranslate(out, -e, -h, -z0);
    }
}

void Stg17Hammer3Create(Task* task) {
    TaskData1* d = task->data1;
    Hammer3Motion* m = Hammer3MotionOf(task);
    if (!d || !m || !task->work16 || !task->work56) return;
    if (SetObjectCullFarSet(task)) return;
    // The width and height as numbers: a damaged one gave the slab's shape, land and axis no
    // number or infinite size; such a slab has the plain width or height.
    SetParamScaleRead(d, SET_X | SET_Y);
    const bool tilted = Tilt(d) != 0;
    const f32 s1 = d->scale.x + 1.0f, s2 = d->scale.y + 1.0f;
    // Spawned before the matrix and the land slot are taken, so on failure the task owns neither
    // and a plain release is enough.
    Task* child = TaskSpawnChild(TASK_DATA1, Stg17Hammer3ColliExec, task);
    if (!child) {
        static bool logged1 = false; // logged once
        if (!logged1) GameLogWarn("stg17: a toppling slab without its collision child is gone");
        logged1 = true;
        task->exec = TaskRelease;
        return;
    }
    const ColliShape shape = {0, COLLI_FORM_CAPSULE, 0x77, (u8)(tilted ? 0x0C : 0x22), tilted ? 0u : 0x400u,
                              {0.0f, 0.0f, 0.0f}, 5.0f * s1, 24.5f * s1, 24.5f * s2, 0, {0, 0, 0}};
    child->data1->pos = d->pos;
    ColliAttach(child, &shape, 1, 4);
    ColliCalcRadius(child);
    StageObjectStart(task, Stg17Hammer3Exec, Stg17Hammer3Display, Stg17Hammer3Free);
    auto* matrix = static_cast<KZS_MATRIX*>(MEM_ALLOC(sizeof(KZS_MATRIX)));
    // Without a matrix the states still advance, but the slab is not drawn, its land does not move
    // and the child enlists nothing.
    if (matrix) *matrix = kzUnitMatrix;
    MatrixSet(task, matrix);
    d->action = HAMMER3_STANDING;
    if (!task->setStatus || task->setStatus->userByte == 0) {
        Next(d, HAMMER3_STANDING);
        m->fall = m->side = 0;
        d->byte3 = HAMMER3_SIDE_PIVOT | HAMMER3_FOOT_PIVOT;
        m->slideOffset = 0.0f;
    } else {
        Next(d, HAMMER3_DOWN);
        // At this rest pose both pivot branches of Hammer3Place give the same matrix, so the pivot
        // bits need no setting.
        m->fall = 0x4000 - Tilt(d);
        m->side = 0;
        m->slideOffset = -9.0f;
    }
    // Reach from the centre to the slab's outline, 55.9 unscaled. It picks the land size class
    // here and is kept for the nearness test in Exec.
    const f32 radius = std::sqrt(Half(d) * Half(d) + (25.0f * s1) * (25.0f * s1));
    SlotSet(task->userWord, radius);
    const KZS_OBJECT* land = Template();
    if (!land || !land->model) {
        // Without its land template the slab topples but carries nobody.
    } else if (KZS_OBJECT* node = LandSlotNew()) {
        LandNodeCopy(node, land);
        node->evalFlags &= ~7u;
        node->scale[0] = s1;
        node->scale[1] = s2;
        node->scale[2] = s1;
        node->ang[1] = d->ang[1];
        node->pos[0] = d->pos.x;
        node->pos[1] = d->pos.y + Half(d);
        node->pos[2] = d->pos.z;
        LandSet(task, node);
        DynColliAdd(LandSizeClass(radius) | 0x18000001u, node, task);
    } else {
        static bool logged2 = false; // logged once
        if (!logged2) GameLogWarn("stg17: no land slot for a toppling slab; it cannot be stood on");
        logged2 = true;
    }
    // Placed at once so that the slab can be drawn correctly before its first Exec.
    if (matrix) Hammer3Place(task, matrix);
}

void Stg17Hammer3Exec(Task* task) {
    TaskData1* d = task->data1;
    Hammer3Motion* m = Hammer3MotionOf(task);
    if (!d || !m) return;
    if (SetObjectCullFarSet(task)) return;
    // Requests are taken up before the state runs; NONE marks the request as used, so the action
    // stays until a state asks for another.
    if (d->index != HAMMER3_NONE) {
        d->action = d->index;
        d->index = HAMMER3_NONE;
    }
    switch (d->action) {
    case HAMMER3_STANDING:
        Standing(task, d, m);
        break;
    case HAMMER3_FALLING:
        Falling(task, d, m);
        break;
    case HAMMER3_ROCKING:
        Rocking(d, m);
        break;
    default:
        // A slab at rest is held at its exact rest angle, which drops what the last rocking step
        // left over.
        m->fall = 0x4000 - Tilt(d);
        m->side = 0;
        break;
    }
    KZS_MATRIX* matrix = Hammer3MatrixOf(task);
    if (!matrix) return;
    Hammer3Place(task, matrix);
    KZS_OBJECT* node = Hammer3LandOf(task);
    if (!node) return;
    node->pos[0] = matrix->m[3];
    node->pos[1] = matrix->m[7];
    node->pos[2] = matrix->m[11];
    // Saved before the node is overwritten, as the carry blocks need the change of this frame.
    const KZS_ANGLE before[3] = {node->ang[0], node->ang[1], node->ang[2]};
    s32 ax, ay, az;
    MatrixEulerA(matrix, &ax, &ay, &az);
    node->ang[0] = ax;
    node->ang[1] = ay;
    node->ang[2] = az;
    // One block per player. The cast to s16 takes the short way round: from 0xFFF0 to 0x0010 gives
    // 0x20, not nearly a full turn back.
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        for (s32 p = 0; p < 2; p++)
            for (s32 k = 0; k < 3; k++)
                carry[p].angleDelta[k] = (KZS_ANGLE)(s16)(node->ang[k] - before[k]);
    }
    const KZS_VECTOR at = {node->pos[0], node->pos[1], node->pos[2]};
    ComObjNearBit(d, &at, Radius(task) + 10.0f);
}

void Stg17Hammer3ColliExec(Task* task) {
    const Task* slab = task->parent;
    if (!slab || !slab->data1 || slab->data1->action != HAMMER3_FALLING || !task->data1) return;
    const KZS_MATRIX* m = Hammer3MatrixOf(slab);
    if (!m) return;
    // Elements 3, 7 and 11 are the translation, here the slab's centre.
    task->data1->pos = {m->m[3], m->m[7], m->m[11]};
    s32 ax, ay, az;
    MatrixEulerB(m, &ax, &ay, &az);
    task->data1->ang[0] = ax;
    task->data1->ang[1] = ay;
    task->data1->ang[2] = az;
    ColliEnlist(task);
}

void Stg17Hammer3Display(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_MATRIX* matrix = Hammer3MatrixOf(task);
    auto* slab = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_slab, "mesh_stg17_hammer3", "HAMMER3"));
    // Nothing without the slab's model or its list's textures.
    if (!d || !matrix || !slab || !TexListHoldsTexture(&g_tex)) return;
    // Paired with the clear at the end, which also runs if the matrix push fails. The early return
    // must stay above it.
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, matrix);
        kzScale(d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f);
        kzSetTextureList(&g_tex);
        LateDrawModel(slab);
        // Swings between 0.5 and 1: 512 units a frame make a turn in 128 frames, and the absolute
        // value halves that to 64.
        const f32 pulse = 0.5f + 0.5f * std::fabs(kzSin((KZS_ANGLE)(GameFrameCount * 512)));
        if (auto* glow = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_glow, "mesh_stg17_hammer3_glow", "HAMMER3")))
            LateDrawModelParam(glow, ArgbLerp(0x00000000u, 0xFFFFFFFFu, pulse));
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

// Releases what Create took, each only if present. The node leaves the dynamic collision before
// its slot is freed, or the list would keep a freed node, and the cleared words prevent a second
// release.
void Stg17Hammer3Free(Task* task) {
    if (!task->work16) return;
    if (KZS_OBJECT* node = Hammer3LandOf(task)) {
        DynColliRemove(task, node);
        LandSlotFree(node);
    }
    if (KZS_MATRIX* m = Hammer3MatrixOf(task)) MEM_FREE(m);
    task->work16->word[0] = 0;
    task->work16->word[1] = 0;
}

// The named lists of the hammer, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg17Hammer3TextureLists[] = {&g_tex, nullptr};
