// Object movement: the per-step routines of MoveWork, the turn routines, Euler angles of
// matrices and directions, angle interpolation, point-segment and point-plane distances and
// the small shared helpers.
#include "src/move.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzvec.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land_local.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

using kzvec::Dot;
using kzvec::Len;
using kzvec::Sub;

// Angles count 65536 to a full turn, so 0x4000 is a quarter.
s32 Atan2Angle(f32 y, f32 x) {
    return kzAngleFromRadians(atan2f(y, x));
}

// "Wide" when the angle lies nearer to a quarter turn than to the axis: the sine is larger.
bool Wide(s32 a) {
    // Adding an eighth of a turn lets one bit decide: 0x1FFF becomes 0x3FFF and is not wide,
    // 0x2000 becomes 0x4000 and is. The test also holds for negative angles.
    return ((a + 0x2000) & 0x4000) != 0;
}

// The second angle atan2(v x f, w), reduced by half a turn when the factor f is negative.
s32 SecondAngle(f32 v, f32 f, f32 w) {
    // FirstTwoAngles passes a w that is f times the length of (p, q), so f cancels out of the
    // ratio. A negative f flips both signs and puts the result half a turn out, hence the
    // correction. The result isn't brought back into one turn.
    s32 a = Atan2Angle(v * f, w);
    if (f < 0.0f) a -= 0x8000;
    return a;
}

f32 M(const KZS_MATRIX* m, s32 r, s32 c) {
    return m->m[r * 4 + c];
}

// Two angles of a rotation: the first atan2(p, q), the second from v over the first's larger
// factor (SecondAngle with p for a wide first angle, else q); the first's sine and cosine with them.
struct TwoAngles {
    // The sine and cosine are kept because the callers that need a third angle use them to undo
    // the first rotation.
    s32 first, second;
    f32 s, c;
};
TwoAngles FirstTwoAngles(f32 p, f32 q, f32 v) {
    const s32 a = Atan2Angle(p, q);
    const f32 s = kzSin(a), c = kzCos(a);
    const bool wide = Wide(a);
    // Taking the larger factor avoids a ratio of two near zeros. With p = 1 and q = 0 the first
    // angle is 0x4000: its sine is 1 and its cosine about 0, so p and the sine are used.
    return {a, SecondAngle(v, wide ? s : c, wide ? p : q), s, c};
}

// The three angles into the outputs that are given.
void PutAngles(s32* outX, s32* outY, s32* outZ, s32 x, s32 y, s32 z) {
    if (outX) *outX = x;
    if (outY) *outY = y;
    if (outZ) *outZ = z;
}

// The angles of the current top of the matrix stack (a copy of it), by the given order's routine.
void TopMatrixEuler(void (*euler)(const KZS_MATRIX*, s32*, s32*, s32*), s32* outX, s32* outY, s32* outZ) {
    // With no current matrix the outputs are left untouched.
    if (!kzMatrixStack.current) return;
    const KZS_MATRIX copy = *kzMatrixStack.current;
    euler(&copy, outX, outY, outZ);
}

// Turns the task's y angle toward goal by at most step; the remaining distance.
s32 TurnToward(TaskData1* d, s32 goal, s32 step) {
    s32 cur = d->ang[1];
    // Within one step the goal is taken exactly, so the angle doesn't swing around it. From 0
    // toward 0x1000 with step 0x100 the angle becomes 0x100 and 0xF00 is returned.
    if (AngleDistance(goal, cur) <= step)
        cur = goal;
    else
        cur += AngleDiff(goal, cur) > 0 ? step : -step;
    // The stored angle is kept within 0 to 0xFFFF, whatever range the goal came in.
    d->ang[1] = cur & 0xFFFF;
    return AngleDistance(d->ang[1], goal);
}

s32 AngleToPoint(const TaskData1* d, const KZS_VECTOR& p) {
    // x comes before z, so angle 0 looks along +z and 0x4000 along +x, as the facing vector in
    // MoveWorkWallResponse does. Height plays no part.
    return Atan2Angle(p.x - d->pos.x, p.z - d->pos.z);
}

} // namespace

// The cast is unchecked: the task's work64 must hold a MoveWork, as MoveWorkCreate leaves it.
MoveWork* MoveWorkOf(Task* task) {
    return task ? reinterpret_cast<MoveWork*>(task->work64) : nullptr;
}

MoveWork* MoveWorkCreate(Task* task) {
    if (!task) return nullptr;
    MoveWork* w = static_cast<MoveWork*>(MemCallocG(1, sizeof(MoveWork), "move.c", 64));
    if (!w) return nullptr;
    w->turnSpeed = 256;
    w->probeHeight = 3.0f;
    w->ownerParam180 = 3.0f;
    w->sideRadius = 2.2f;
    // Cancels probeHeight, so by default the feet lie at the task's own position while the probe
    // starts 3 above it.
    w->footOffset = -3.0f;
    w->ownerParam192 = 40.0f;
    w->wallBounce = 0.8f;
    w->groundBounce = 0.9f;
    w->ownerParam204 = 0.2f;
    w->groundFriction = 0.8f;
    // The old block is freed only once the new one exists, so a failed allocation leaves the task
    // with its former work. The task holds the new block from here on.
    if (task->work64) MemFreeG(task->work64, "move.c", 64);
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    return w;
}

void MoveWorkSetGravity(Task* task, f32 gravity) {
    // Added to the y velocity at each moving step, so a downward pull is negative.
    if (MoveWork* w = MoveWorkOf(task)) w->gravity = gravity;
}

// Turns push and gravity into velocity and velocity into position. The ground and wall flags it
// reads are those left by the last MoveWorkLandStep, which then corrects the position reached
// here.
void MoveWorkApply(Task* task) {
    MoveWork* w = MoveWorkOf(task);
    TaskData1* d = task ? task->data1 : nullptr;
    if (!w || !d) return;
    // Keeps a woken object from being put back to rest in the same call when its hit brought
    // little speed.
    bool woken = false;
    if ((w->flags & (MOVE_MAY_REST | MOVE_RESTING)) == (MOVE_MAY_REST | MOVE_RESTING)) {
        //! A resting object lies on its floor: gravity is held back while it rests, so that only
        //! a hit or a velocity given by its owner wakes it (else gravity would wake it each step).
        KZS_VECTOR v = {w->velocity.x + w->push.x, w->velocity.y + w->push.y, w->velocity.z + w->push.z};
        const bool hit = d->colli && (d->colli->flags & 0x10);
        if (!hit && !(Len(v) > 0.01f)) {
            // Pushes too weak to wake the object are dropped, so they can't add up over many
            // steps.
            w->push = {0.0f, 0.0f, 0.0f};
            return;
        }
        w->flags &= ~MOVE_RESTING;
        woken = true;
    }
    // Gravity joins the push before the velocity is updated, so it already counts in this step's
    // move.
    w->push.y += w->gravity;
    w->velocity = {w->velocity.x + w->push.x, w->velocity.y + w->push.y, w->velocity.z + w->push.z};
    w->push = {0.0f, 0.0f, 0.0f};
    // The vertical speed is left out because gravity has just been added to it. An object touching
    // a wall isn't put to rest.
    if (!woken && (w->flags & MOVE_MAY_REST) && (w->flags & MOVE_ON_GROUND) && !(w->flags & MOVE_AT_WALL) &&
        sqrtf(w->velocity.x * w->velocity.x + w->velocity.z * w->velocity.z) < 0.01f) {
        w->velocity = {0.0f, 0.0f, 0.0f};
        w->flags |= MOVE_RESTING;
        return;
    }
    d->pos = {d->pos.x + w->velocity.x, d->pos.y + w->velocity.y, d->pos.z + w->velocity.z};
}

void MoveWorkLandStep(Task* task) {
    MoveWork* w = MoveWorkOf(task);
    if (!w || !task->data1 || (w->flags & MOVE_RESTING)) return;
    // Bit 0 of status is set again by MoveWorkGroundResponse if the feet are below the floor.
    task->data1->status &= ~1;
    w->landStepWord = 0;
    // The probe must run first, since both responses read its results. The wall response measures
    // from the probe's position, not from the height the ground response has just corrected.
    MoveWorkProbeLand(task);
    MoveWorkGroundResponse(task);
    MoveWorkWallResponse(task);
}

void MoveWorkProbeLand(Task* task) {
    MoveWork* w = MoveWorkOf(task);
    if (!w || !task->data1) return;
    w->flags &= ~MOVE_OVER_WATER;
    LandAxesQuery& q = w->probe;
    const KZS_VECTOR& p = task->data1->pos;
    q.pos = {p.x, p.y + w->probeHeight, p.z};
    // Even places hold the hits below and odd ones those above, two to an axis; the loops rely on
    // this for i & 1 and k / 2.
    LandRayResult* kept[6] = {&q.xBelow, &q.xAbove, &q.yBelow, &q.yAbove, &q.zBelow, &q.zAbove};
    for (s32 i = 0; i < 6; i++) {
        *kept[i] = w->probeReset[i];
        kept[i]->hit = 0;
        kept[i]->height = (i & 1) ? LAND_NO_CEILING : LAND_NO_FLOOR;
    }
    w->waterHeight = MOVE_NO_WATER;
    const s32 n = LandObjGather(q.pos.x, q.pos.y, q.pos.z, 1.0f);
    for (s32 i = 0; i < n; i++) {
        const NearEntry& e = LandNearList[i];
        if (e.owner) {
            const LandColliModel* m = LandModelOf(e.object);
            if (!m) continue;
            const KZS_VECTOR c = {e.object->pos[0], e.object->pos[1], e.object->pos[2]};
            // For entries with an owner, a sphere around the object, scaled by its largest scale,
            // rules out distant models before the costlier ray test.
            if (Len(Sub(c, q.pos)) > m->radius * LandScaleMax(e.object)) continue;
        }
        // Each object gets its own query, so its hits can be merged with the nearest ones kept so
        // far.
        LandAxesQuery got{};
        got.pos = q.pos;
        if (!LandRayAxes(e.object, &got)) continue;
        const bool water = (e.flags & LAND_WATER_MASK) != 0;
        const LandRayResult* res[6] = {&got.xBelow, &got.xAbove, &got.yBelow,
                                       &got.yAbove, &got.zBelow, &got.zAbove};
        for (s32 k = 0; k < 6; k++) {
            if (!res[k]->hit) continue;
            const s32 axis = k / 2;
            const f32 c = axis == 0 ? q.pos.x : axis == 1 ? q.pos.y : q.pos.z;
            // A vertical hit on water sets the water height and never becomes floor or ceiling, so
            // the ground response doesn't stand an object on the surface.
            if (axis == 1 && water) {
                w->waterHeight = res[k]->height;
                w->flags |= MOVE_OVER_WATER;
                continue;
            }
            if (k == 1 && water) continue;
            // The hit nearest the probe wins: with the probe at 10, a floor at 8 replaces one at
            // 4.
            if (fabsf(res[k]->height - c) < fabsf(kept[k]->height - c)) *kept[k] = *res[k];
        }
    }
}

void MoveWorkGroundResponse(Task* task) {
    MoveWork* w = MoveWorkOf(task);
    if (!w || !task->data1) return;
    TaskData1* d = task->data1;
    const f32 feet = d->pos.y + w->probeHeight + w->footOffset;
    w->flags &= ~MOVE_ON_GROUND;
    const LandRayResult& floor = w->probe.yBelow;
    // Feet exactly at floor height don't count as contact; they must be below it.
    if (!(floor.height > feet)) return;
    d->pos.y += floor.height - feet;
    KZS_VECTOR& v = w->velocity;
    const KZS_VECTOR& n = floor.normal;
    // A steep floor, with a normal y of at most 0.78 or about 39 degrees and more, mirrors the
    // velocity about its normal when the flag asks for it.
    if ((w->flags & MOVE_REFLECT_NEXT) && n.y <= 0.78f) {
        const f32 k = -2.0f * Dot(v, n) * w->groundBounce;
        v = {v.x + n.x * k, v.y + n.y * k, v.z + n.z * k};
    } else {
        // Scales the vertical speed by 1 - 2 * groundBounce: the default 0.9 turns -1 into 0.8,
        // while 0.5 would stop it.
        v.y -= 2.0f * w->groundBounce * v.y;
    }
    if (!(w->flags & MOVE_REFLECT_NEXT)) {
        v.x *= w->groundFriction;
        v.z *= w->groundFriction;
    }
    // The request lasts until the next floor contact and is used up there, even on a gentle slope,
    // where it merely spares the friction.
    w->flags &= ~MOVE_REFLECT_NEXT;
    d->status |= 1;
    w->flags |= MOVE_ON_GROUND;
}

void MoveWorkWallResponse(Task* task) {
    MoveWork* w = MoveWorkOf(task);
    if (!w || !task->data1) return;
    TaskData1* d = task->data1;
    w->flags &= ~(MOVE_AT_WALL | MOVE_FACING_WALL);
    const KZS_VECTOR facing = {kzSin(d->ang[1]), 0.0f, kzCos(d->ang[1])};
    const LandAxesQuery& q = w->probe;
    const LandRayResult* res[4] = {&q.xBelow, &q.xAbove, &q.zBelow, &q.zAbove};
    // Same order as res: the direction in which each hit was looked for.
    static const KZS_VECTOR axes[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    for (s32 i = 0; i < 4; i++) {
        const LandRayResult& r = *res[i];
        if (!r.hit) continue;
        const KZS_VECTOR& n = r.normal;
        KZS_PLANE plane;
        // The hit lies straight along its axis from the probe, so just that coordinate differs.
        plane.point = i < 2 ? KZS_VECTOR{r.height, q.pos.y, q.pos.z} : KZS_VECTOR{q.pos.x, q.pos.y, r.height};
        plane.normal = n;
        const f32 dist = kzPlaneDistance(&plane, nullptr, &q.pos);
        const f32 na = Dot(n, axes[i]);
        f32 depth;
        // The surface faces the probe. With the default sideRadius of 2.2 and a distance of 1.5
        // the object is 0.7 too close; farther than the radius needs no push.
        if (na < -0.2f) {
            depth = w->sideRadius - dist;
            if (!(depth > 0.0f)) continue;
        } else if (na > 0.2f) {
            // The surface faces away, so the probe is behind it and must go back through by the
            // distance plus the radius. From 8 units up it is left alone.
            depth = dist + w->sideRadius;
            if (!(depth < 8.0f)) continue;
        } else {
            // Surfaces nearly parallel to the axis are skipped.
            continue;
        }
        // Moves 95 percent of the depth, and only sideways, so a slanted wall doesn't lift the
        // object. Pushes from several walls add up.
        d->pos.x += n.x * depth * 0.95f;
        d->pos.z += n.z * depth * 0.95f;
        w->flags |= MOVE_AT_WALL;
        // The object must look at least about 4 degrees into the wall. If several walls qualify,
        // the last one is remembered.
        if (Dot(n, facing) < -0.0707114f) {
            w->wallPoint = plane.point;
            w->wallNormal = n;
            w->flags |= MOVE_FACING_WALL;
        }
        KZS_VECTOR& v = w->velocity;
        // A velocity already leading away is kept, otherwise the bounce would send it back into
        // the wall. The default wallBounce of 0.8 turns a speed of 1 into the wall into 0.6 out of
        // it.
        if (Dot(v, n) < 0.0f) {
            const f32 l = Len(n);
            const KZS_VECTOR u =
                l > 0.0f ? KZS_VECTOR{n.x / l, n.y / l, n.z / l} : KZS_VECTOR{1.0f, 0.0f, 0.0f};
            const f32 k = -2.0f * Dot(v, u) * w->wallBounce;
            v = {v.x + u.x * k, v.y + u.y * k, v.z + u.z * k};
        }
    }
}

f32 MoveWorkGoalDistance(Task* task) {
    MoveWork* w = MoveWorkOf(task);
    // Without its data a task gets 0, the same value as at the goal.
    if (!w || !task->data1) return 0.0f;
    return Len(Sub(w->goal, task->data1->pos));
}

s32 MoveWorkTurnToGoal(Task* task, s32 step) {
    MoveWork* w = MoveWorkOf(task);
    if (!w || !task->data1) return 0;
    // Recomputed from the current position on each call, so the turn follows a moving task or
    // goal.
    w->goalAngle = AngleToPoint(task->data1, w->goal);
    return TurnToward(task->data1, w->goalAngle, step);
}

s32 MoveWorkTurnToPlayer1(Task* task) {
    MoveWork* w = MoveWorkOf(task);
    if (!w || !task->data1 || !PlayerData1Tbl[0]) return 0;
    // Uses the work's own turnSpeed, by default 256 or 1/256 of a turn per call, and leaves
    // goalAngle as it was.
    return TurnToward(task->data1, AngleToPoint(task->data1, PlayerData1Tbl[0]->pos), w->turnSpeed);
}

s32 MoveWorkTurnToPlayer(Task* task, s32 player, s32 step) {
    MoveWork* w = MoveWorkOf(task);
    // The 0 for a missing player equals the result of a finished turn, so a caller can't tell them
    // apart by it.
    if (!w || !task->data1 || player < 0 || player >= PLAYER_MAX || !PlayerData1Tbl[player]) return 0;
    w->goalAngle = AngleToPoint(task->data1, PlayerData1Tbl[player]->pos);
    return TurnToward(task->data1, w->goalAngle, step);
}

s32 AngleToPlayer(Task* task, s32 player) {
    // Turns nothing and needs no MoveWork. A missing player gives 0, which is also the angle of
    // +z.
    if (!task || !task->data1 || player < 0 || player >= PLAYER_MAX || !PlayerData1Tbl[player]) return 0;
    return AngleToPoint(task->data1, PlayerData1Tbl[player]->pos);
}

// ---- Angles ----

void MatrixEulerA(const KZS_MATRIX* m, s32* outX, s32* outY, s32* outZ) {
    if (!m) return;
    const TwoAngles zy = FirstTwoAngles(M(m, 1, 0), M(m, 0, 0), -M(m, 2, 0));
    const f32 s = zy.s, c = zy.c;
    // Undoing the z rotation cancels the terms of y and leaves the sine and cosine of x.
    const s32 x = Atan2Angle(s * M(m, 0, 2) - c * M(m, 1, 2), c * M(m, 1, 1) - s * M(m, 0, 1));
    PutAngles(outX, outY, outZ, x, zy.second, zy.first);
}

void TopMatrixEulerA(s32* outX, s32* outY, s32* outZ) {
    TopMatrixEuler(MatrixEulerA, outX, outY, outZ);
}

void MatrixEulerC(const KZS_MATRIX* m, s32* outX, s32* outY, s32* outZ) {
    if (!m) return;
    // Here y is found first, then z, and x last from the rows with y undone.
    const TwoAngles yz = FirstTwoAngles(-M(m, 2, 0), M(m, 0, 0), M(m, 1, 0));
    const f32 s = yz.s, c = yz.c;
    const s32 x = Atan2Angle(c * M(m, 2, 1) + s * M(m, 0, 1), c * M(m, 2, 2) + s * M(m, 0, 2));
    PutAngles(outX, outY, outZ, x, yz.first, yz.second);
}

void MatrixEulerB(const KZS_MATRIX* m, s32* outX, s32* outY, s32* outZ) {
    if (!m) return;
    // Here z is found first, then x, and y last from the rows with z undone.
    const TwoAngles zx = FirstTwoAngles(-M(m, 0, 1), M(m, 1, 1), M(m, 2, 1));
    const f32 s = zx.s, c = zx.c;
    const s32 y = Atan2Angle(c * M(m, 0, 2) + s * M(m, 1, 2), s * M(m, 1, 0) + c * M(m, 0, 0));
    PutAngles(outX, outY, outZ, zx.second, y, zx.first);
}

void TopMatrixEulerB(s32* outX, s32* outY, s32* outZ) {
    TopMatrixEuler(MatrixEulerB, outX, outY, outZ);
}

void DirToAngles(s32* outX, f32 x, f32 y, f32 z, s32* outY) {
    // The vector needn't have unit length, as just ratios count. Along +z both angles are 0;
    // straight up gives an outX of minus a quarter turn.
    const TwoAngles yx = FirstTwoAngles(x, z, -y);
    if (outX) *outX = yx.second;
    if (outY) *outY = yx.first;
}

void DirToAnglesB(s32* outA, f32 x, f32 y, f32 z, s32* outB) {
    // Here +y is the direction with both angles 0, and +z gives a quarter turn in outA.
    const TwoAngles ba = FirstTwoAngles(-x, y, z);
    if (outA) *outA = ba.second;
    if (outB) *outB = ba.first;
}

s32 AngleLerpRatio(s32 a, s32 b, s32 c, s32 d) {
    // Summed in 64 bits so that large weights can't overflow.
    const s64 sum = (s64)c + d;
    if (sum == 0) return b;
    // c pulls toward a and d toward b: a = 0x1000, b = 0, c = 1, d = 3 gives 0x400.
    const s64 e = (u16)(a - b);
    // From half a turn up the shorter way is backward: a = 0xF000, b = 0 and equal weights give
    // -0x800. The result isn't masked to one turn.
    if ((s16)e < 0) return (s32)(b - (s64)c * (65536 - e) / sum);
    return (s32)(b + e * c / sum);
}

// ---- Distances ----

f32 PointSegmentDistSq(const MoveSegment* seg, const KZS_VECTOR* p) {
    if (!seg || !p) return 0.0f;
    const KZS_VECTOR rel = Sub(*p, seg->start);
    // dir is the whole way from start to end, so t is compared with its squared length. With dir
    // 10 long and the point 4 along it, t is 40 and dd 100, which puts q at 4. A zero-length
    // segment ends in the first branch and is never divided by.
    const f32 t = Dot(seg->dir, rel);
    const f32 dd = Dot(seg->dir, seg->dir);
    KZS_VECTOR q;
    if (t <= 0.0f)
        q = seg->start;
    else if (t >= dd)
        q = {seg->start.x + seg->dir.x, seg->start.y + seg->dir.y, seg->start.z + seg->dir.z};
    else
        q = {seg->start.x + seg->dir.x * t / dd, seg->start.y + seg->dir.y * t / dd,
             seg->start.z + seg->dir.z * t / dd};
    const KZS_VECTOR r = Sub(*p, q);
    return Dot(r, r);
}

f32 PlaneDistanceSigned(const KZS_PLANE* plane, KZS_VECTOR* out, const KZS_VECTOR* p) {
    if (!plane || !p) return 0.0f;
    const KZS_VECTOR& n = plane->normal;
    const f32 nn = Dot(n, n);
    // A zero normal has no plane: the point itself is given back at distance 0.
    if (!(nn > 0.0f)) {
        if (out) *out = *p;
        return 0.0f;
    }
    const f32 d = Dot(n, Sub(*p, plane->point));
    if (out) *out = {p->x - n.x * d / nn, p->y - n.y * d / nn, p->z - n.z * d / nn};
    // The normal may have any length: for (0, 2, 0) and a point 3 above the plane, d is 6 and nn
    // is 4, giving 3. The sign is negative on the side the normal points away from.
    return d / sqrtf(nn);
}

// ---- Small helpers ----

void PointTowards(const KZS_VECTOR* target, KZS_VECTOR* out, const KZS_VECTOR* from, f32 distance) {
    if (!target || !out || !from) return;
    const KZS_VECTOR d = Sub(*target, *from);
    const f32 l = Len(d);
    // Coinciding points have no direction, so out becomes from. Otherwise distance isn't limited
    // by the target and may lead past it.
    if (!(l > 0.0f)) {
        *out = *from;
        return;
    }
    *out = {from->x + d.x / l * distance, from->y + d.y / l * distance, from->z + d.z / l * distance};
}

s32 PointOutOfCameraView(const KZS_VECTOR* point, f32 radius) {
    const s32 s = CameraCurScreen;
    // Without a usable camera the point counts as in view.
    if (!point || s < 0 || s >= CAMERA_SCREEN_MAX || !CameraViewPtr[s]) return 0;
    const CameraView& v = *CameraViewPtr[s];
    const KZS_VECTOR to = Sub(*point, v.pos);
    const f32 tl = Len(to), dl = Len(v.dir);
    if (tl > 0.0f && dl > 0.0f) {
        const KZS_VECTOR a = {v.dir.x / dl, v.dir.y / dl, v.dir.z / dl};
        const KZS_VECTOR b = {to.x / tl, to.y / tl, to.z / tl};
        // 9101 is about 50 degrees on either side of the view direction.
        if (VecAngleBetween(nullptr, &a, &b) <= 9101) return 0;
    }
    // Outside that cone a point near the camera still counts as in view: within 50 units for
    // radius 0, within 40 for radius 30.
    return radius * radius + tl * tl < 2500.0f ? 0 : 1;
}

s32 FloatStepToward(f32* value, f32 target, f32 step) {
    // Returns 0 once the target is reached; the step that lands on it still returns 1. From 0.9
    // toward 1 with step 0.25 the value becomes exactly 1. The step must not be negative.
    if (!value || *value == target) return 0;
    if (*value < target)
        *value = *value + step < target ? *value + step : target;
    else
        *value = *value - step > target ? *value - step : target;
    return 1;
}
