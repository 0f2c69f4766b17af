// Common object framework: SET float conversion, the physics block of movable objects and its
// step, simple and liftable objects, the stacking registry and the common object sounds.
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_holdable.h"
#include "src/OBJECT/comobj_sight.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/land_bounce.h"
#include "src/figure/grotha/grotha.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/utility.h"

namespace {
// Moves, collides and draws the common objects and keeps the tables of those that can be lifted or
// stacked. A setup routine puts the model, texture list and the exec, draw and free routines into
// the task; the exec then culls, steps the physics and enlists the object for collision, and the
// draw routine reads the slots back. Slots are untyped and change meaning with the kind of object:
// physics keeps its velocity in work64 and its block in work56, while simple objects keep model
// and texture list there, so physics routines must not be run on a simple object.
const char kComObjFile[] = "comobj";
const f32 kEps = 0.001f;

// The velocity is the first 12 bytes of the 64-byte record. A task without the record reads as
// standing still, and VelocitySet then drops what it is given.
KZS_VECTOR VelocityOf(const Task* task) {
    KZS_VECTOR v{};
    if (task->work64) std::memcpy(&v, task->work64->word, sizeof(v));
    return v;
}
void VelocitySet(Task* task, const KZS_VECTOR& v) {
    if (task->work64) std::memcpy(task->work64->word, &v, sizeof(v));
}

// Tests each component by itself rather than the length, so a body counts as slow only when all
// three are under 0.001.
bool AllSlow(const KZS_VECTOR& v) {
    return std::fabs(v.x) < kEps && std::fabs(v.y) < kEps && std::fabs(v.z) < kEps;
}

// A 16-bit angle scaled and truncated, sign-extended from 16 bits.
KZS_ANGLE AngleScaled16(KZS_ANGLE a, f32 k) {
    // Going through s16 first makes the angle shrink the short way round: 0xF000 is -4096, and
    // times 0.9 it becomes -3686. Truncation toward zero lets repeated calls end at exactly 0.
    return (KZS_ANGLE)(s16)(s32)((f32)(s16)a * k);
}

// The carried-object flag of the common record's status word, set by the player core.
const u16 kCarried = 0x8000;
} // namespace

KZS_VECTOR* HoldablePosTable[HOLDABLE_POS_MAX];
Task* ComObjRegistry[COMOBJ_REGISTRY_MAX];
static bool g_registryCleared = false;

// NaN is the one value unequal to itself and gives 0. Values outside the s32 range are clamped
// first, because converting them directly is undefined in C++.
s32 SetParamInt(f32 value) {
    if (value != value) return 0;
    if (value >= 2147483647.0f) return 0x7fffffff;
    if (value <= -2147483648.0f) return (s32)0x80000000u;
    return (s32)value;
}

s32 DarkStageFlag = 0;

f32 SetParamFloat(f32 value) {
    return std::isfinite(value) ? value : 0.0f;
}

// The value is cleaned before the addition, so NaN with add 0.5 gives 0.5. The floor of 0.01 keeps
// the result positive: -5 with add 1 also gives 0.01.
f32 SetParamSpeed(f32 value, f32 add) {
    const f32 v = SetParamFloat(value) + add;
    return v >= 0.01f ? v : 0.01f;
}

// Taking the absolute value first keeps the result in 0 to m - 1: -7.9 with m = 4 becomes 7 and
// gives 3. The test on m prevents a division by zero.
s32 SetParamMod(f32 value, s32 m) {
    if (m <= 0) return 0;
    return SetParamInt(std::fabs(SetParamFloat(value))) % m;
}

// Cleans the scale in place, and only on the axes named in the mask; the others may hold anything
// afterwards.
void SetParamScaleRead(TaskData1* d, u32 axes) {
    if (!d) return;
    if (axes & SET_X) d->scale.x = SetParamFloat(d->scale.x);
    if (axes & SET_Y) d->scale.y = SetParamFloat(d->scale.y);
    if (axes & SET_Z) d->scale.z = SetParamFloat(d->scale.z);
}

// Callers take a nonzero result as culled and return at once without touching the task again.
s32 ComObjCull(Task* task) {
    return SetObjectCullFarSet(task);
}

void ComObjNearBit(TaskData1* d, const KZS_VECTOR* at, f32 r) {
    if (PlayerInSphere(at, r))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
}

// Returns the first matching player, not the nearest, so player 0 wins when both are in range.
// Distance is measured to the centre of the player's first collision shape and compared squared,
// which saves the root; a player at exactly r is outside. The result is -1 when nobody matches.
s32 SightPlayerNear(const KZS_VECTOR* point, f32 r) {
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* d = PlayerData1Tbl[i];
        if (!d || !d->colli || !d->colli->shapes || !d->colli->shapeCount || !(SunglassesMask & (1u << i)))
            continue;
        KZS_VECTOR c;
        ColliShapeWorldCenter(d, &d->colli->shapes[0], &c);
        const f32 dx = c.x - point->x, dy = c.y - point->y, dz = c.z - point->z;
        if (dx * dx + dy * dy + dz * dz < r * r) return i;
    }
    return -1;
}

// A screen number outside 0 to 1 is read as screen 0, which keeps the shift within the two player
// bits.
s32 SightShownHere() {
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    return (SunglassesMask & (1u << screen)) != 0;
}

void ObjCullEnlistExec(Task* task) {
    if (!ComObjCull(task)) ColliEnlist(task);
}

void EnlistExec(Task* task) {
    ColliEnlist(task);
}

// ComObjRegister and ComObjStackDrop use this same byte as a count of drops, so an object that
// goes through both would mix the two values.
void SetStatusKeepIndex(Task* task) {
    if (task && task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
}

// Siblings may form a ring, so the walk ends on coming back to the first child as well as on a
// null link.
Task* ComObjChildWithExec(Task* parent, TaskRoutine exec) {
    Task* c = parent ? parent->child : nullptr;
    if (!c) return nullptr;
    do {
        if (c->exec == exec) return c;
        c = c->next;
    } while (c && c != parent->child);
    return nullptr;
}

Task* ComObjFirstPlayerHit(Task* task) {
    ColliHitCursorReset();
    return ColliHitByPlayerTask(task);
}

// ---------------------------------------------------------------------------------------------
// Physics

ComObjPhys* ComObjPhysCreate(const KZS_VECTOR* position) {
    ComObjPhys* p = static_cast<ComObjPhys*>(MemCallocG(1, sizeof(ComObjPhys), kComObjFile, 671));
    if (!p) return nullptr;
    p->rollMatrix = ComObjIdentity;
    p->rollStep = ComObjIdentity;
    // The ledge guard starts switched off and ComObjPhysFloor arms it at the first landing.
    // Otherwise an object created high in the air would be handled as if it had just run over an
    // edge.
    p->physFlags = COMOBJ_GUARD_OFF | COMOBJ_CREATED;
    // Heights are measured from the probe point, 5 above the position of an upright body: the foot
    // at -5 falls back on the position itself and the head at +15 lies 20 above it.
    p->probeOffset = {0.0f, 5.0f, 0.0f};
    p->headHeight = 15.0f;
    p->wallRadius = 10.0f;
    p->footOffset = -5.0f;
    p->ledgeDrop = 50.0f;
    LandBounceSet(p, 0.8f, 0.7f, 0.7f);
    p->extraCoef = 0.1f;
    p->wallSpin = 1024;
    // The ledge guard puts the body back at lastPos, so it needs a valid place even before the
    // first step.
    if (position) p->lastPos = *position;
    p->contactNormal = {0.0f, 1.0f, 0.0f};
    return p;
}

ComObjPhys* ComObjPhysOf(const Task* task) {
    return task ? SlotAs<ComObjPhys*>(task->work56) : nullptr;
}

ComObjPhys* ComObjPhysAttach(Task* task) {
    if (!task || !task->data1) return nullptr;
    if (task->work64) ColliSetAttrKind(task->data1, 10);
    ComObjPhys* p = ComObjPhysCreate(&task->data1->pos);
    // A 56-byte record made with the task is replaced rather than leaked.
    if (task->work56) MemFreeG(task->work56, kComObjFile, 663);
    // When the allocation failed this stores null, and ComObjPhysStep and HoldableDraw both handle
    // a task without a block.
    SlotSet(task->work56, p);
    return p;
}

// Clearing the slot after the free makes a second call do nothing instead of freeing the block
// twice.
void ComObjPhysFree(Task* task) {
    ComObjPhys* p = ComObjPhysOf(task);
    if (!p) return;
    MemFreeG(p, kComObjFile, 663);
    task->work56 = nullptr;
}

void ComObjPhysProbe(ComObjPhys* phys, const KZS_ANGLE* angles, const KZS_VECTOR* position) {
    // A blank record that carries just the angles, because VectorRotateByObject takes its rotation
    // from an object record.
    TaskData1 turn{};
    turn.ang[0] = angles[0];
    turn.ang[1] = angles[1];
    turn.ang[2] = angles[2];
    phys->probeTurned = phys->probeOffset;
    VectorRotateByObject(&phys->probeTurned, &turn);
    // The ceiling, floor and wall steps all read this query, so the probe has to run before them.
    phys->sideQuery.pos = {position->x + phys->probeTurned.x, position->y + phys->probeTurned.y,
                           position->z + phys->probeTurned.z};
    if (phys->physFlags & COMOBJ_PROBE_WATER) {
        if (LandGetNearestSides2(&phys->sideQuery))
            phys->physFlags |= COMOBJ_PROBE_WATER_HIT;
        else
            phys->physFlags &= ~COMOBJ_PROBE_WATER_HIT;
    } else {
        LandGetNearestSides(&phys->sideQuery);
    }
}

// Acts only on a surface that faces down and lies below the head. It takes back 30 percent of the
// overlap per call: with the head at 20 and the ceiling at 18 the body moves down by 0.6.
void ComObjPhysCeiling(ComObjPhys* phys, KZS_VECTOR* velocity, KZS_VECTOR* position) {
    phys->physFlags &= ~COMOBJ_CEILING;
    const LandRayResult& c = phys->sideQuery.yAbove;
    const f32 top = phys->sideQuery.pos.y + phys->headHeight;
    if (c.hit && c.height < top && c.normal.y < 0.0f) {
        velocity->y = 0.0f;
        position->y -= (top - c.height) * 0.3f;
        phys->physFlags |= COMOBJ_CEILING;
    }
}

void ComObjPhysFloor(ComObjPhys* phys, KZS_VECTOR* velocity, KZS_ANGLE* angles, KZS_VECTOR* position) {
    const LandRayResult& f = phys->sideQuery.yBelow;
    const f32 bottom = phys->sideQuery.pos.y + phys->footOffset;
    // The guard fires when there is no floor below, or one more than ledgeDrop under the foot. The
    // body returns to its last place, is pulled back a further 0.4 of its horizontal velocity and
    // stops. Setting COMOBJ_GUARD_OFF keeps this from repeating until a real landing arms the
    // guard again.
    if ((phys->physFlags & COMOBJ_LEDGE_GUARD) && !(phys->physFlags & COMOBJ_GUARD_OFF) &&
        (!f.hit || f.height < bottom - phys->ledgeDrop)) {
        *position = phys->lastPos;
        phys->physFlags |= COMOBJ_ON_FLOOR | COMOBJ_GUARD_OFF;
        position->x -= velocity->x * 0.4f;
        position->z -= velocity->z * 0.4f;
        *velocity = {0.0f, 0.0f, 0.0f};
        phys->contactNormal = {0.0f, 1.0f, 0.0f};
        return;
    }
    phys->physFlags &= ~COMOBJ_ON_FLOOR;
    // The foot must be below the floor; exact contact does not count. With floorBounce 0.3 a fall
    // of -2.0 turns into +0.6, and a foot 2 units deep is raised by 0.6, since the overlap is
    // worked off at 30 percent per call.
    if (f.hit && f.height > bottom && f.normal.y > 0.0f) {
        velocity->y = -phys->floorBounce * velocity->y;
        velocity->x *= phys->floorFriction;
        velocity->z *= phys->floorFriction;
        position->y += (f.height - bottom) * 0.3f;
        if (phys->physFlags & COMOBJ_FLOOR_ALIGN) {
            angles[0] = AngleApproach(angles[0], f.angleX, 128);
            angles[2] = AngleApproach(angles[2], f.angleZ, 128);
        }
        phys->contactNormal = f.normal;
        phys->physFlags = (phys->physFlags & ~COMOBJ_GUARD_OFF) | COMOBJ_ON_FLOOR;
    } else {
        phys->contactNormal = {0.0f, 1.0f, 0.0f};
    }
}

// Reflects the velocity off a wall of normal n (fallback when n is zero) and spins the yaw.
static void WallReflect(ComObjPhys* phys, KZS_VECTOR* v, KZS_ANGLE* angles, const KZS_VECTOR& n,
                        const KZS_VECTOR& fallback) {
    // Normals from the land query need not have length 1, so the normal is scaled here before the
    // dot product.
    KZS_VECTOR u = n;
    const f32 len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (len > 0.0f) {
        u = {u.x / len, u.y / len, u.z / len};
    } else {
        u = fallback;
    }
    // The factor 2 makes wallBounce 1 a full mirror and 0.5 a plain slide. At 0.7, a speed of -4
    // against a wall facing +x gives k = 5.6 and leaves +1.6.
    const f32 k = (v->x * u.x + v->y * u.y + v->z * u.z) * -2.0f * phys->wallBounce;
    v->x += u.x * k;
    v->y += u.y * k;
    v->z += u.z * k;
    // The vertical part of velocity cross normal tells on which side the body leaves the wall, and
    // the yaw turns accordingly. The default spin of 1024 units is about 5.6 degrees per hit.
    const f32 cy = v->z * u.x - v->x * u.z;
    if (cy <= 0.0f)
        angles[1] += phys->wallSpin;
    else
        angles[1] -= phys->wallSpin;
}

void ComObjPhysWalls(ComObjPhys* phys, KZS_VECTOR* velocity, KZS_ANGLE* angles, KZS_VECTOR* position) {
    phys->physFlags &= ~COMOBJ_WALL;
    const f32 r = phys->wallRadius;
    struct Side {
        const LandRayResult* slot;
        s32 axis; // 0 x, 2 z
        KZS_VECTOR dir;
    };
    const LandAxesQuery& q = phys->sideQuery;
    // Each side pairs a query result with the direction it was looked for in; the opposite
    // direction later serves as the fallback normal.
    const Side sides[4] = {{&q.xBelow, 0, {-1, 0, 0}},
                           {&q.xAbove, 0, {1, 0, 0}},
                           {&q.zBelow, 2, {0, 0, -1}},
                           {&q.zAbove, 2, {0, 0, 1}}};
    bool kept = false;
    f32 keptDepth = 0.0f;
    KZS_VECTOR keptFoot{}, keptNormal{}, keptFallback{};
    for (const Side& side : sides) {
        const LandRayResult& s = *side.slot;
        if (!s.hit) continue;
        const KZS_VECTOR& n = s.normal;
        const f32 facing = n.x * side.dir.x + n.y * side.dir.y + n.z * side.dir.z;
        // The wall has to face back toward the body, within about 60 degrees of the axis for a
        // unit normal. COMOBJ_ANY_WALL also accepts surfaces turned the other way.
        if (!(facing < -0.5f || ((phys->physFlags & COMOBJ_ANY_WALL) && std::fabs(facing) > 0.5f))) continue;
        const f32 nn = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (!(nn > 0.0f)) continue;
        const f32 along = side.axis == 0 ? q.pos.x - s.height : q.pos.z - s.height;
        const f32 nAxis = side.axis == 0 ? n.x : n.z;
        // Signed distance from the wall plane along its normal, positive in front. For a wall at x
        // = 10 facing -x, a probe at x = 4 gives 6 and one at x = 12 gives -2.
        const f32 d = along * nAxis / nn;
        if (d >= 0.0f || -d >= r) {
            // In front of the wall but within the radius the body is pushed out gently: with r =
            // 10 and d = 6 it moves 4 x 0.35 = 1.4 along the normal. Once a crossed wall has been
            // found, later sides no longer push, because the kept wall decides the position.
            if (kept || r - d < 0.0f) continue;
            position->x += n.x * (r - d) * 0.35f;
            position->z += n.z * (r - d) * 0.35f;
            phys->physFlags |= COMOBJ_WALL;
            // A body already moving away is left alone; reflecting it would send it back into the
            // wall.
            if (velocity->x * n.x + velocity->y * n.y + velocity->z * n.z < 0.0f)
                WallReflect(phys, velocity, angles, n, {1.0f, 0.0f, 0.0f});
        } else if (!kept || std::fabs(d) <= keptDepth) {
            // The probe has crossed this wall by less than the radius. Of several such walls the
            // shallowest is kept, and its foot is the probe point moved back onto the plane: x =
            // 12 behind a wall at 10 gives 10.
            kept = true;
            keptDepth = std::fabs(d);
            keptFoot = {q.pos.x - n.x * d / nn, q.pos.y - n.y * d / nn, q.pos.z - n.z * d / nn};
            keptNormal = n;
            keptFallback = {-side.dir.x, 0.0f, -side.dir.z};
        }
    }
    if (kept) {
        *position = keptFoot;
        phys->physFlags |= COMOBJ_WALL;
        WallReflect(phys, velocity, angles, keptNormal, keptFallback);
    }
}

// The order matters: the probe fills the query for the other three, and the floor step still needs
// the previous lastPos, which is therefore replaced at the very end. All three work from the same
// query, so a shift made by one does not move the probe point for the next.
void ComObjPhysRespond(ComObjPhys* phys, KZS_VECTOR* velocity, KZS_ANGLE* angles, KZS_VECTOR* position) {
    if (!phys || !velocity || !angles || !position) return;
    ComObjPhysProbe(phys, angles, position);
    ComObjPhysCeiling(phys, velocity, position);
    ComObjPhysFloor(phys, velocity, angles, position);
    ComObjPhysWalls(phys, velocity, angles, position);
    phys->lastPos = *position;
}

// The roll of one step on the ground: the drift of a leaning body and the turn about the
// horizontal axis across the motion.
static void RollStep(ComObjPhys* p, TaskData1* d, KZS_VECTOR* v) {
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, d->ang[1]);
    kzMultiplyMatrix(&m, &m, &p->rollMatrix);
    // A short upright arrow turned with the body shows its lean. Upright, its x and z are 0 and
    // there is no drift; once the body is past its side the sign changes.
    const KZS_VECTOR up = {0.0f, 0.1f, 0.0f};
    KZS_VECTOR u;
    kzCalcPoint(&m, &u, &up, 1);
    if (u.y > 0.0f) {
        v->x -= u.x;
        v->z -= u.z;
    } else {
        v->x += u.x;
        v->z += u.z;
    }
    // 10430.38 is 65536 / 2 pi, radians to angle units.
    const KZS_ANGLE h = kzFloatToInt(std::atan2(v->x, v->z) * -10430.38f);
    const KZS_ANGLE t = -d->ang[1] - h;
    const f32 sq = v->x * v->x + v->z * v->z;
    const f32 dist = std::sqrt(sq > 0.0f ? sq : 0.0f);
    // A distance of 62.8 makes one full turn, so moving 6.28 in a step rolls the body by 36
    // degrees, about 6554 units.
    const KZS_ANGLE w = kzFloatToInt(dist / 62.8f * 360.0f * 182.04445f);
    // Turning to the heading, rolling about x and turning back puts the roll axis across the
    // motion while leaving the yaw itself unchanged.
    p->rollStep = ComObjIdentity;
    if (t) kzRotateY(&p->rollStep, t);
    if (w) kzRotateX(&p->rollStep, w);
    if (t) kzRotateY(&p->rollStep, -t);
}

void ComObjPhysStep(Task* task) {
    ComObjPhys* p = ComObjPhysOf(task);
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (!p) {
        // Without its block (its allocation failed) a free object does not move but stays on the
        // collision lists, so that it can still be touched and lifted; a carried one is not
        // enlisted, as with the block.
        if (!(d->status & kCarried)) ColliEnlist(task);
        return;
    }
    KZS_VECTOR v = VelocityOf(task);
    bool noContact = true;
    if (d->status & kCarried) {
        // An object held during a time stop keeps moving after it is let go; the end of this
        // routine drops the flag once time runs again.
        if (TimeStopMask) p->physFlags |= COMOBJ_RUN_IN_TIMESTOP;
        // Clearing the velocity and the roll on every carried step stops fall speed from building
        // up in the hands, while the lean fades by a tenth per step. A carried object is not
        // enlisted for collision.
        v = {0.0f, 0.0f, 0.0f};
        d->ang[0] = AngleScaled16(d->ang[0], 0.9f);
        d->ang[2] = AngleScaled16(d->ang[2], 0.9f);
        p->physFlags &= ~COMOBJ_ON_FLOOR;
        p->rollMatrix = ComObjIdentity;
        p->rollStep = ComObjIdentity;
        noContact = !d->colli || (d->colli->flags & 0x10);
    } else {
        noContact = !d->colli || (d->colli->flags & 0x10);
        const bool resting = (p->physFlags & COMOBJ_MAY_REST) && AllSlow(v) && !noContact;
        // A time stop skips only the motion. The land response and the enlisting below still run,
        // so a frozen object can be touched.
        if ((p->physFlags & COMOBJ_RUN_IN_TIMESTOP) || TimeStopMask == 0) {
            if (!(p->physFlags & COMOBJ_NO_GRAVITY)) {
                if (p->physFlags & COMOBJ_ON_FLOOR) {
                    if (p->physFlags & COMOBJ_ROLLING) RollStep(p, d, &v);
                    // On the floor the vertical speed is taken as upward, and anything up to 0.24
                    // is cut to zero so that small bounces die out: a leftover of 0.15 ends there.
                    v.y = std::fabs(v.y);
                    if (v.y <= 0.24f) v.y = 0.0f;
                } else if (!resting) {
                    v.y -= (p->physFlags & COMOBJ_HALF_SPEED) ? 0.016f : 0.08f;
                }
            }
            v.x *= 0.997f;
            v.y *= 0.997f;
            v.z *= 0.997f;
            // Bit 0x8000 of prevStatus says that the body was carried or without contact one step
            // ago. If it is now nearly still, it gets a fall speed so that it does not stay
            // hanging in the air.
            if ((p->physFlags & COMOBJ_MAY_REST) && (p->prevStatus & 0x8000) && AllSlow(v)) v.y = -0.264f;
            // Only the vertical speed is capped, at 2.45 either way; horizontal speed is limited
            // by drag alone.
            if (std::fabs(v.y) > 2.45f) v.y = v.y < 0.0f ? -2.45f : 2.45f;
            const f32 k = (p->physFlags & COMOBJ_HALF_SPEED) ? 0.5f : 1.0f;
            d->pos.x += v.x * k;
            d->pos.y += v.y * k;
            d->pos.z += v.z * k;
            // rollStep is renewed only on the floor, so a ball in the air keeps turning with its
            // last roll.
            if (p->physFlags & COMOBJ_ROLLING) kzMultiplyMatrix(&p->rollMatrix, &p->rollMatrix, &p->rollStep);
        }
        // The rest test is made again because the velocity may have changed above. A resting body
        // skips the land response, so the corrections cannot make it tremble.
        if (!((p->physFlags & COMOBJ_MAY_REST) && AllSlow(v) && !noContact))
            ComObjPhysRespond(p, &v, d->ang, &d->pos);
        ColliEnlist(task);
    }
    VelocitySet(task, v);
    if (TimeStopMask == 0) p->physFlags &= ~COMOBJ_RUN_IN_TIMESTOP;
    // The carried flag and the no-contact mark share bit 0x8000, so the next step sees both cases
    // as one.
    p->prevStatus = (u16)(d->status | (noContact ? 0x8000 : 0));
}

// ---------------------------------------------------------------------------------------------
// Simple objects

s32 ComObjSimpleSetup(u8 flags, Task* task, KZS_TEXTURE_LIST* texList, KZS_CHUNK_MODEL* model,
                      const ColliShape* shapes, s32 shapeCount) {
    if (!task || !task->data1) return 0;
    if ((flags & COMOBJ_CULL) && ComObjCull(task)) return 0;
    task->data1->action = flags;
    // Without both list and model the task gets no draw routine. Any flag besides COMOBJ_CULL
    // selects the full draw, which still turns about x and z only when COMOBJ_FULL_ROTATION is
    // set.
    if (texList && model) task->disp = (flags & ~COMOBJ_CULL) ? ComObjSimpleDraw : ComObjSimpleDrawYaw;
    SlotSet(task->work64, (void*)model);
    SlotSet(task->work56, (void*)texList);
    task->exec = ComObjSimpleExec;
    // The slots are only cleared at the end and nothing is freed, so model and texture list must
    // be released by whoever loaded them.
    task->dest = ComObjSlotsClear;
    if (shapes) ColliAttach(task, shapes, shapeCount, 4);
    return 1;
}

void ComObjSimpleExec(Task* task) {
    // Once the parent has been switched to TaskRelease the child does nothing more.
    if (task->parent && task->parent->exec == TaskRelease) return;
    TaskData1* d = task->data1;
    if (!d) return;
    if ((d->action & COMOBJ_CULL) && ComObjCull(task)) return;
    // A running timer keeps the object off the collision lists while it is still drawn.
    if (d->timer == 0 && d->colli) ColliEnlist(task);
}

// Translate to the object and turn it: all three angles (z, x, y) or y only.
static void ObjectPlace(const TaskData1* d, bool full) {
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (full) {
        if (d->ang[2]) kzRotateZ(m, d->ang[2]);
        if (d->ang[0]) kzRotateX(m, d->ang[0]);
    }
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
}

// The mesh argument must match the model really in the slot, as the untyped pointer is cast
// without a check. ComObjSimpleSetup stores a chunk model, so the mesh draw routines need a slot
// filled by other means.
static void SimpleDraw(Task* task, bool full, bool mesh) {
    TaskData1* d = task->data1;
    void* model = SlotAs<void*>(task->work64);
    if (!d || !model) return;
    kzSetTextureList(SlotAs<KZS_TEXTURE_LIST*>(task->work56));
    // Leaving here needs no pop, and the draw control bits are not yet set.
    if (!kzPushMatrix()) return;
    ObjectPlace(d, full && (d->action & COMOBJ_FULL_ROTATION));
    const bool effect = (d->action & COMOBJ_EFFECT_DRAW) != 0;
    if (effect) DrawCtrlSet(0x2400);
    if (mesh)
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(model));
    else
        kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(model));
    if (effect) DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void ComObjSimpleDraw(Task* task) {
    SimpleDraw(task, true, false);
}
void ComObjSimpleDrawYaw(Task* task) {
    SimpleDraw(task, false, false);
}
void ComObjMeshDraw(Task* task) {
    SimpleDraw(task, true, true);
}
void ComObjMeshDrawYaw(Task* task) {
    SimpleDraw(task, false, true);
}

void ComObjSlotsClear(Task* task) {
    task->work64 = nullptr;
    task->work56 = nullptr;
}

void TaskWorkSlotsClear(Task* task) {
    ComObjSlotsClear(task);
    task->work16 = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Liftable objects

namespace {
// The two sets differ only in the third value of the second cylinder, 0x00 or 0x77.
const ColliShape kHoldableShapes[2][2] = {
    {{0, COLLI_FORM_CYLINDER, 0x70, 0x00, 0x788008, {0.0f, 5.0f, 0.0f}, 10.0f, 6.0f, 0.0f, 0, {0, 0, 0}},
     {0, COLLI_FORM_CYLINDER, 0x00, 0xD2, 0x8400, {0.0f, 4.5f, 0.0f}, 2.5f, 6.0f, 0.0f, 0, {0, 0, 0}}},
    {{0, COLLI_FORM_CYLINDER, 0x70, 0x00, 0x788008, {0.0f, 5.0f, 0.0f}, 10.0f, 6.0f, 0.0f, 0, {0, 0, 0}},
     {0, COLLI_FORM_CYLINDER, 0x77, 0xD2, 0x8400, {0.0f, 4.5f, 0.0f}, 2.5f, 6.0f, 0.0f, 0, {0, 0, 0}}},
};
const ColliShape kHoldableAttackShape = {
    0, COLLI_FORM_SPHERE, 0x70, 0xD2, 0x448400, {0.0f, 4.5f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
} // namespace

const ColliShape* ComObjHoldableShapes(u8 flags) {
    return kHoldableShapes[(flags & COMOBJ_SECOND_SHAPES) ? 1 : 0];
}

s32 ComObjHoldableSetup(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* model, u32 value, u8 flags) {
    if (!task || !task->data1) return 0;
    if ((flags & COMOBJ_CULL) && ComObjCull(task)) return 0;
    TaskData1* d = task->data1;
    d->action = flags;
    if (texList && model) task->disp = HoldableDraw;
    // Model and list go into work16 and userWord here, since the physics needs work64 and work56.
    SlotSet(task->work16, (void*)model);
    SlotSet(task->userWord, texList);
    task->exec = HoldableExec;
    task->dest = ComObjHoldableFree;
    // Word 12 lies well behind the velocity, which covers words 0 to 2, so the physics step does
    // not overwrite it.
    if (task->work64) task->work64->word[12] = value;
    ColliAttach(task, ComObjHoldableShapes(flags), HOLDABLE_SHAPE_COUNT, HOLDABLE_COLLI_KIND);
    if (ComObjPhys* p = ComObjPhysAttach(task)) {
        // Replaces the bounce set by ComObjPhysCreate, so it has to follow the attach. Without a
        // block the object is still set up, but it stays where it is.
        p->floorBounce = (flags & COMOBJ_HIGH_BOUNCE) ? 0.6f : 0.3f;
        p->physFlags |= COMOBJ_MAY_REST;
        if (flags & COMOBJ_SETUP_ROLLING) p->physFlags |= COMOBJ_ROLLING;
    }
    if (!(flags & COMOBJ_NOT_HOLDABLE)) {
        // Takes the first free slot. When the table is full the object is left out of it and the
        // setup goes on without an error.
        for (KZS_VECTOR*& slot : HoldablePosTable) {
            if (!slot) {
                slot = &d->pos;
                break;
            }
        }
    }
    // The child carries the attack shape. If it cannot be made the result is 0, although the
    // parent is already set up by then.
    Task* child = TaskSpawnChild(TASK_DATA1, ComObjChildExec, task);
    if (!child) return 0;
    child->data1->pos = d->pos;
    const s32 attached = ColliAttach(child, &kHoldableAttackShape, 1, 1);
    child->data1->kind = 6;
    return attached;
}

s32 PlayerHoldingIndex(const Task* task) {
    for (s32 i = 0; i < 2; i++)
        if (PlayerWorkTbl[i] && PlayerWorkTbl[i]->held == task) return i;
    return -1;
}

void HoldableExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if ((d->action & COMOBJ_CULL) && ComObjCull(task)) return;
    ComObjHoldableStep(task, true);
}

void ComObjHoldableStep(Task* task, bool markCarried) {
    TaskData1* d = task->data1;
    // Read before the physics step, so that the child below is switched by the state this step
    // began with.
    const bool carried = (d->status & kCarried) != 0;
    if (carried) {
        const s32 i = PlayerHoldingIndex(task);
        if (i >= 0) {
            d->index = (u8)i;
            // Holder and object angles run in opposite senses, offset by a quarter turn: a holder
            // at 0x1000 gives 0x3000.
            if (PlayerData1Tbl[i]) d->ang[1] = 0x4000 - PlayerData1Tbl[i]->ang[1];
            if (markCarried && task->setStatus && !(task->setStatus->flags & 0x20))
                task->setStatus->flags |= 0x20;
        }
    }
    ComObjPhysStep(task);
    if (Task* child = task->child) {
        if (child->data1) {
            // Done after the physics step so that the attack shape sits at the new position.
            // Action 1 makes ComObjChildExec keep the child off the collision lists while the
            // object is carried.
            child->data1->pos = d->pos;
            child->data1->action = carried ? 1 : 0;
        }
    }
}

void HoldableDraw(Task* task) {
    TaskData1* d = task->data1;
    KZS_MESH_MODEL* model = SlotAs<KZS_MESH_MODEL*>(task->work16);
    ComObjPhys* p = ComObjPhysOf(task);
    if (!d || !model) return;
    kzSetTextureList(SlotAs<KZS_TEXTURE_LIST*>(task->userWord));
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if ((d->status & kCarried) && d->index < PLAYER_MAX && PlayerData1Tbl[d->index]) {
        // A carried object leans with its holder. The index was stored by ComObjHoldableStep and
        // is checked against the table size before use.
        const TaskData1* h = PlayerData1Tbl[d->index];
        if (h->ang[2]) kzRotateZ(m, h->ang[2]);
        if (h->ang[0]) kzRotateX(m, h->ang[0]);
    }
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (p) {
        // The roll has to turn about the model's centre, so the matrix moves there, rolls and
        // moves back. Rolling about the origin would swing the model around its base.
        const KZS_VECTOR c = {model->center[0], model->center[1], model->center[2]};
        kzTranslate(m, c.x, c.y, c.z);
        kzMultiplyMatrix(m, m, &p->rollMatrix);
        kzTranslate(m, -c.x, -c.y, -c.z);
    }
    LateDrawModel(model);
    kzPopMatrix();
}

void ComObjHoldableFree(Task* task) {
    TaskData1* d = task->data1;
    if (d && !(d->action & COMOBJ_NOT_HOLDABLE)) {
        // The table points into this task's own data, so the entry must go before that memory
        // does.
        for (KZS_VECTOR*& slot : HoldablePosTable)
            if (slot == &d->pos) slot = nullptr;
    }
    ComObjPhysFree(task);
    task->work16 = nullptr;
    task->work56 = nullptr;
}

void ComObjChildExec(Task* task) {
    if (task->parent && task->parent->exec == TaskRelease) return;
    if (!task->data1 || task->data1->action != 0) return;
    ColliEnlist(task);
}

// ---------------------------------------------------------------------------------------------
// Stacking

s32 ComObjRegister(Task* task) {
    if (!g_registryCleared) {
        for (Task*& slot : ComObjRegistry)
            slot = nullptr;
        g_registryCleared = true;
    }
    for (Task*& slot : ComObjRegistry) {
        if (slot) continue;
        slot = task;
        // Every drop counted in the user byte lowers the object by 20, the same amount
        // ComObjStackDrop adds: a count of 2 puts it 40 lower. The byte is read as signed.
        if (task->setStatus && task->data1) task->data1->pos.y -= 20.0f * (f32)(s8)task->setStatus->userByte;
        return 1;
    }
    return 0;
}

void ComObjUnregister(Task* task) {
    for (Task*& slot : ComObjRegistry)
        if (slot == task) slot = nullptr;
    // The boxes keep a plain float (their ground height) in the 16-byte record slot.
    task->work16 = nullptr;
}

// Affects every registered object more than 11 above the point and less than 8 away sideways. With
// the point at height 0, boxes at 20 and 40 both gain a drop of 20, while one at 10 does not. The
// count in the user byte lets ComObjRegister apply the same drops later.
s32 ComObjStackDrop(const KZS_VECTOR* point) {
    if (!point) return 0;
    for (Task* t : ComObjRegistry) {
        if (!t || !t->data1) continue;
        const KZS_VECTOR& p = t->data1->pos;
        const f32 dx = p.x - point->x, dz = p.z - point->z;
        if (p.y > point->y + 11.0f && dx * dx + dz * dz < 64.0f) {
            t->data1->scale.y += 20.0f;
            if (t->setStatus) t->setStatus->userByte++;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Common object sounds

void ComObjSePlay(s32 kind, const KZS_VECTOR* position) {
    static const SeId kRandom[5] = {4112, 4113, 4100, 4108, 32789};
    SeId id;
    switch (kind) {
    case 0:
    case 7:
        id = 4113;
        break;
    case 1:
    case 2:
    case 4:
    case 5:
        id = 32789;
        break;
    case 3:
        id = 4130;
        break;
    case 6:
        id = 4112;
        break;
    case 8:
        id = 4100;
        break;
    case 9:
        id = 4108;
        break;
    case 10:
        // Scales the random number to a percentage and takes it modulo 5: a draw of 16384 gives 50
        // and picks entry 0. Sound 4130 of kind 3 is not among the choices.
        id = kRandom[(s32)((f32)GameRandom() / 32768.0f * 100.0f) % 5];
        break;
    default:
        return;
    }
    SeStartAt(id, position, nullptr, 0, 127);
    // Kind 5 sounds the same as kinds 1, 2 and 4, but it also creates a dummy enemy.
    if (kind == 5) DmyEnemyCreate("ComObjDmySe");
}
