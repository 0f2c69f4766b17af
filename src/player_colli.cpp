// Player collision step and ground following (see player_colli.h).
#include "src/player_colli.h"

#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/c_colli.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

using namespace plv;

// Settles the player for one frame. PlayerColliStep first answers a touched solid by stopping,
// turning or sliding the velocity, then runs Follow, in its normal or free form, against the land
// nearby. Follow gathers candidates, lets the limit step see those the sphere hits, puts them in
// order and takes a contact as wall or floor. A floor goes through FloorFrameTake and FloorSettle,
// which calls PlayerFloorCarry when the floor has an owner. Last frame's status and surface flags
// steer these choices, so they are shifted before the new ones are written.
s32 PlayerDynFloorPresent;
s32 PlayerWedged;

namespace {

// KEEP_MAX sizes both candidate arrays in Follow. The ordered array holds a kept entry at most
// once, so it needs no more room than the first; near entries beyond the limit are dropped.
enum { KEEP_MAX = 31, FREE_RESTART_MAX = 31 };

// A full turn is 0x10000 units, so 0x4000 is a quarter turn, 0x8000 a half turn and the tilt limit
// 11265 used below about 62 degrees.
KZS_ANGLE AngleOf(f32 radians) {
    return kzFloatToInt(radians * KZ_RADIANS_TO_ANGLE);
}

bool Grounded(u16 status) {
    return (status & (PLST_GROUND | PLST_GROUND2)) != 0;
}

bool NoInput(const TaskData1* d, const PlayerWork* pw) {
    return !PlayerStickInUse(d, pw);
}

// The player moves freely: no candidate or none kept.
s32 FreeMove(TaskData1* d, PlayerWork* pw, const PlayerWork64* mv, s32 result) {
    // Also the exit for a frame without land nearby: the whole motion is applied unchecked.
    // Clearing carrier and floorObj makes the next frame start without a remembered floor.
    // PLST_GROUND was already cleared by Follow, so the player counts as airborne.
    d->pos = Add(d->pos, Add(pw->carriedMove, mv->velocity));
    PlayerSurfaceApply(pw, 0, d);
    pw->carrier = nullptr;
    pw->floorObj = nullptr;
    return result;
}

// Up, lift and probe of the query turned into the world.
void BuildFrame(TaskData1* d, PlayerWork* pw, TaskWork64* work64, LandSphereQuery* q, bool freeFrame,
                bool useUp, const KZS_VECTOR* upVec, KZS_VECTOR* lift, KZS_VECTOR* probe) {
    // The lift is the vector from the feet to the sphere's centre. The probe is the same vector
    // shortened by PlayerProbeOffset, which hangs the sphere lower so that it reaches ground just
    // under the feet.
    const f32 half = pw->phys.height * 0.5f;
    KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    *lift = {0.0f, half, 0.0f};
    *probe = {0.0f, half, 0.0f};
    // Must run before q->up is replaced at the end, because the offset depends on the up the query
    // holds on entry. It also works on the still unrotated vector, where y is the body's own
    // height axis.
    PlayerProbeOffset(q, pw, probe, work64);
    if (useUp && !freeFrame) {
        VecLocalToWorldUp(upVec, d->ang[1], &up);
        VecLocalToWorldUp(upVec, d->ang[1], lift);
        VecLocalToWorldUp(upVec, d->ang[1], probe);
    } else {
        VecLocalToWorld(&up, d);
        VecLocalToWorld(lift, d);
        VecLocalToWorld(probe, d);
    }
    q->up = up;
}

struct Kept {
    NearEntry e;
};

// Body heading and move target turn together; changing one alone would leave the body steering
// back through half a turn. The u16 cast wraps the result: 0x2000 becomes 0xA000.
void TurnRound(TaskData1* d, PlayerWork64* mv) {
    d->ang[1] = (u16)(d->ang[1] - 0x8000);
    mv->target[1] = (u16)(mv->target[1] - 0x8000);
}

// Plain floor correction of the query angles (heading turned round when upside down).
void PlainFloorAngles(TaskData1* d, PlayerWork64* mv, LandSphereQuery* q) {
    // Brings the roll to within a quarter turn of the body's. With a body roll of 0 and a query
    // roll of 0x7800 the distance is 0x7800, so the query roll becomes -0x800.
    if (AngleDistance(q->angleZ, d->ang[2]) > 0x4000) q->angleZ -= 0x8000;
    if (q->orientedNormal.y <= 0.0f && std::abs((s16)q->angleZ) < 0x4000) q->angleX = 0x8000 - q->angleX;
    // Matches a pitch between -0x4800 and -0x2800 with a roll close to half a turn. A pitch of
    // -0x3800 and roll of 0x7800 become -0x4800 and 0x800, with the heading turned to go with
    // them.
    if (std::abs((s16)(q->angleX + 0x3800)) < 4096 && std::abs((s16)q->angleZ) > 0x7000) {
        q->angleX = -q->angleX - 0x8000;
        q->angleZ = 0x8000 - q->angleZ;
        TurnRound(d, mv);
    }
}

// A floor taken: with no response answer yet the frame is built again on the floor's normal `n`
// and the angles read back from the body; the move's x and z targets take the angles and the up
// the normal.
void FloorFrameTake(TaskData1* d, PlayerWork* pw, TaskWork64* work64, PlayerWork64* mv, LandSphereQuery* q,
                    s32 result, bool freeFrame, bool dynamic, const KZS_VECTOR& n, KZS_VECTOR* lift,
                    KZS_VECTOR* probe) {
    // With a non-zero result the lift and probe of the earlier build stay in use and the targets
    // take the query's angles as they stand. Passing `dynamic` as useUp tilts the frame by the
    // normal on a dynamic floor, while other floors use the body's angles.
    if (result == 0) {
        BuildFrame(d, pw, work64, q, freeFrame, dynamic, &n, lift, probe);
        q->angleX = d->ang[0];
        q->angleZ = d->ang[2];
    }
    mv->target[0] = q->angleX;
    mv->target[2] = q->angleZ;
    pw->up = n;
}

// The pushed centre moved by the tangent move, dropped onto the contact plane and lifted again;
// a floor with an owner carries the player (`carried`: it moved the player). Returns the body's
// new position.
KZS_VECTOR FloorSettle(TaskData1* d, PlayerWork* pw, LandSphereQuery* q, Task* owner, const KZS_VECTOR& lift,
                       bool* carried) {
    KZS_PLANE plane = {PlayerContactPoint(q), q->up};
    KZS_VECTOR centre = Add(q->pushedCentre, q->tangentMove), foot;
    // The foot of the perpendicular from the moved centre becomes the position of the feet, so the
    // lift must already belong to this floor's frame; FloorFrameTake therefore runs first.
    kzPlaneDistance(&plane, &foot, &centre);
    q->pos = Add(foot, lift);
    *carried = false;
    if (owner) {
        // Set before the carry call, which finds its record through pw->carrier. The lift added
        // above cancels in the return value, so without a carry the result is simply the foot
        // point.
        pw->carrier = owner;
        *carried = PlayerFloorCarry(pw, d, q, &lift) != 0;
    }
    return Sub(q->pos, lift);
}

s32 Follow(TaskData1* d, TaskWork64* work64, PlayerWork* pw, bool freeFrame) {
    PlayerWork64* mv = PlayerMove(work64);
    s32 result = 0;
    PlayerDynFloorPresent = 0;
    PlayerWedged = 0;
    // prevStatus still holds the status of two frames ago here and is overwritten on the next
    // line. Both ages are needed: a player who had ground two frames ago but not last frame is
    // refused a floor in this one.
    const u16 twoAgo = pw->prevStatus;
    pw->prevStatus = d->status;
    const bool groundLast = Grounded(pw->prevStatus);
    const bool groundTwoAgo = Grounded(twoAgo);
    d->status &= (u16)~PLST_GROUND;
    LandSphereQuery* q = pw->contactQuery;
    if (!q) return FreeMove(d, pw, mv, 0);
    const PlayerPhysics& p = pw->phys;
    const f32 half = p.height * 0.5f;

    q->angleX = d->ang[0];
    q->angleZ = d->ang[2];
    q->up = {0.0f, 1.0f, 0.0f};
    KZS_VECTOR lift, probe;
    // The remembered up is used when the last surface was dynamic, since the body's pitch and roll
    // are set to zero on such a floor and do not show its tilt.
    BuildFrame(d, pw, work64, q, freeFrame, (pw->surfaceFlagsPrev & 0x100) != 0, &pw->up, &lift, &probe);
    q->pos = Add(d->pos, probe);
    q->radius = half;
    q->move = Add(mv->velocity, pw->carriedMove);
    const KZS_VECTOR start = d->pos;

    LandPolyGather(q);
    const s32 nearCount = LandNearCount;
    if (nearCount <= 0) return FreeMove(d, pw, mv, 0);

    NearEntry kept[KEEP_MAX];
    s32 nk = 0, limiter = -1;
    // First pass: filters the near list and lets the limit step cut the motion before a floor or
    // wall is chosen. Entries the sphere misses are kept too, because the second pass tests them
    // again from a position and motion that may have changed.
    for (s32 i = 0; i < nearCount && nk < KEEP_MAX; i++) {
        const NearEntry e = LandNearList[i];
        if (e.flags & 0x2002) continue;
        if (!freeFrame && (e.flags & 0x1000000) && !groundLast) continue;
        // An entry with an owner counts only while that owner has its data and status bit 0x100;
        // land without an owner passes.
        if (e.owner && !(e.owner->data1 && (e.owner->data1->status & 0x100))) continue;
        q->contactCount = 0;
        if (q->radius > 0.0f && LandSphereHit(e.object, q, 0)) {
            if (groundLast) {
                const s32 r = freeFrame ? PlayerLimitMotionFree(d, work64, pw, q, e.flags, e.owner)
                                        : PlayerLimitMotionGround(d, work64, pw, q, e.flags, e.owner);
                if (r) {
                    // The index is the slot this entry is about to take in `kept`, so it must be
                    // recorded before nk is raised. When several entries limit the motion, the
                    // last one wins.
                    limiter = nk;
                    if (!freeFrame && r > result) result = r;
                }
            } else if (PlayerLimitMotionAir(d, work64, pw, q, e.flags, e.owner) == 1) {
                limiter = nk;
            }
        }
        kept[nk++] = e;
        if (e.flags & 0x100) PlayerDynFloorPresent = 1;
    }
    if (nk == 0) return FreeMove(d, pw, mv, result);

    NearEntry order[KEEP_MAX];
    s32 no = 0;
    // The limiting entry goes first and the floor of last frame last, so that if it is accepted
    // again it has the final say on floorObj. The rest keep the gather order when the player was
    // carried and are reversed otherwise. For A B C D with limiter B and old floor C that gives B
    // A D C when carried, else B D A C.
    if (limiter >= 0) order[no++] = kept[limiter];
    const bool carriedLast = pw->carrier != nullptr;
    s32 lastFloor = -1;
    for (s32 k = 0; k < nk; k++) {
        const s32 i = carriedLast ? k : nk - 1 - k;
        if (i == limiter) continue;
        if (kept[i].object == pw->floorObj && lastFloor < 0) {
            lastFloor = i;
            continue;
        }
        order[no++] = kept[i];
    }
    if (lastFloor >= 0) order[no++] = kept[lastFloor];

    // Position and move are rebuilt from the body and velocity, as the first pass handed the query
    // and both works to the limit functions. The carrier is cleared only now because the ordering
    // above still read it.
    q->pos = Add(d->pos, probe);
    q->move = Add(mv->velocity, pw->carriedMove);
    pw->carrier = nullptr;

    bool floorFound = false;
    KZS_OBJECT* floorTaken = nullptr;
    s32 restarts = 0;
    const KZS_VECTOR& g = GravityDir;
    for (s32 ci = 0; ci < no; ci++) {
        const NearEntry c = order[ci];
        // Cleared before the hit test so that PlayerContactPoint cannot pick a contact counted for
        // the previous candidate.
        q->contactCount = 0;
        if (!(q->radius > 0.0f) || !LandSphereHit(c.object, q, 0)) continue;
        const bool dynamic = (c.flags & 0x100) != 0;
        const KZS_VECTOR N = q->orientedNormal;
        const KZS_VECTOR P = PlayerContactPoint(q);
        const KZS_VECTOR residual = q->tangentMove;

        if (freeFrame) {
            if ((d->status & PLST_GROUND2) || (c.flags & (0x1000 | 0x400000))) {
                result = PlayerWallResponseFree(d, work64, pw, q, &start, &probe, result, c.flags);
                continue;
            }
            // A floor needs a normal within about 62 degrees of the up, or one facing more against
            // gravity than the up does. It is still refused in the frame after losing ground, on a
            // normal facing along gravity unless grounded last frame, and for a grounded player
            // already rising.
            const s32 tilt = VecAngleBetween(nullptr, &N, &q->up);
            bool candidate = tilt < 11265 || Dot(g, N) < Dot(g, q->up);
            const bool ok = candidate && (!(groundTwoAgo && !groundLast) || groundLast) &&
                            (Dot(N, g) <= 0.0f || groundLast) &&
                            (pw->spd.y <= 0.005f || (pw->spd.y > 0.005f && !groundLast));
            if (!ok) {
                result = PlayerWallResponseFree(d, work64, pw, q, &start, &probe, result, c.flags);
                continue;
            }
            floorFound = true;
            floorTaken = c.object;
            const s32 r = PlayerFloorResponseFree(d, work64, pw, q, c.flags);
            if (r && (result == 0 || r == 2)) result = r;
            KZS_ANGLE ax = 0, az = 0;
            VecToAnglesXZ(&ax, &az, N.x, N.y, N.z);
            q->angleX = ax;
            q->angleZ = az;
            // A player at rest keeps his angles unless the new normal faces more against gravity
            // than the last up; otherwise neighbouring faces could keep turning a standing body.
            const bool still = mv->velocity.x == 0.0f && mv->velocity.z == 0.0f && groundLast;
            if (!(still && Dot(N, g) >= Dot(pw->up, g))) {
                PlainFloorAngles(d, mv, q);
                PlayerSlopeAngles(d, q, pw, c.flags);
            }
            FloorFrameTake(d, pw, work64, mv, q, result, true, false, N, &lift, &probe);
            KZS_VECTOR res = q->tangentMove;
            const f32 rl = Len(res);
            if (rl > 4.1f && restarts < FREE_RESTART_MAX) {
                //! The pass restarts after each cut residual; the restarts are bounded.
                const KZS_VECTOR dir = Mul(res, 1.0f / rl);
                // Long slides are taken in pieces of 4.1 so that other candidates are tested along
                // the way. With a residual of 10 and a move of 12, this contact settles 4.1 and
                // 7.9 stays in q->move for the restarted pass.
                q->tangentMove = Mul(dir, 4.1f);
                q->move = Mul(dir, Len(q->move) - 4.1f);
                const NearEntry t = order[ci];
                // The handled candidate goes to the end so the others come first after the
                // restart. `c` is a copy, so the code below still works on this candidate after
                // the swap, and the loop's increment turns -1 into 0.
                order[ci] = order[no - 1];
                order[no - 1] = t;
                restarts++;
                ci = -1;
            } else {
                q->move = {0.0f, 0.0f, 0.0f};
            }
            bool carried;
            const KZS_VECTOR step = FloorSettle(d, pw, q, c.owner, lift, &carried);
            // A resting, uncarried player ignores corrections of up to 1 unit, so small
            // differences between contacts do not make him creep. A correction of 0.5 is dropped
            // at rest but applied when he has speed.
            if (carried || pw->spd.x != 0.0f || pw->spd.z != 0.0f || Len(Sub(step, d->pos)) > 1.0f)
                if (Len(Sub(step, d->pos)) > 0.0001f) d->pos = step;
            d->status |= PLST_GROUND;
            PlayerSurfaceApply(pw, c.flags, d);
            continue;
        }

        // a. no-conflict
        bool noConflict = true;
        // Tested once another object has been taken as floor: stepping to this contact must not
        // run against its normal by more than 0.2 or be longer than the player is tall. A dynamic
        // floor that rises is excused from the direction test but not from the length test.
        if (floorTaken && floorTaken != c.object) {
            const KZS_VECTOR s = PlayerDynFloorPresent
                                     ? Sub(Add(P, residual), d->pos)
                                     : Sub(Sub(Add(q->pushedCentre, residual), lift), d->pos);
            if (!Zero(s)) {
                const bool rises = dynamic && Dot(s, g) < 0.0f;
                if ((!rises && Dot(Unit(s), N) < -0.2f) || Len(s) > p.height) noConflict = false;
            }
        }
        // b. ahead
        bool ahead = true;
        if (groundLast && !(d->status & PLST_PATH)) {
            KZS_VECTOR e = Sub(Add(P, residual), q->pos);
            if (PlayerDynFloorPresent) e.y = 0.0f;
            if (!Zero(e)) {
                // The facing is reversed for backward speed. A contact whose direction has a
                // cosine below -0.4 with it, more than about 114 degrees off, lies behind the
                // player and does not count as ahead.
                KZS_VECTOR f = {pw->spd.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
                VecLocalToWorld(&f, d);
                if (!(PlayerDynFloorPresent && fabsf(f.y) == 1.0f) && Dot(Unit(e), Unit(f)) < -0.4f)
                    ahead = false;
            }
        }
        // c. along
        bool along = true;
        if (groundLast && !(d->status & PLST_PATH) && !(pw->surfaceFlagsPrev & 0x100) &&
            !Zero(mv->velocity)) {
            const KZS_VECTOR w = Add(Sub(Add(P, residual), q->pos), probe);
            if (Len(w) > 1.0f && Dot(Unit(w), Unit(mv->velocity)) < 0.0f) along = false;
        }
        // d. tilt
        s32 tilt = VecAngleBetween(nullptr, &N, &q->up);
        bool floorLike = false, gravFloor = false, stepProbed = false;
        // Three cases: near the up, the residual decides; facing against gravity, the tilt is
        // measured again from straight up, so the ground can be taken by a tilted body; otherwise
        // PlayerStepProbe looks for a step.
        if (tilt < 11265) {
            floorLike = Zero(residual) || (groundLast && Dot(residual, Sub(P, d->pos)) > 0.0f);
        } else if (Dot(N, g) < 0.0f) {
            const KZS_VECTOR mg = Mul(g, -1.0f);
            tilt = VecAngleBetween(nullptr, &N, &mg);
            floorLike = gravFloor = true;
        } else {
            PlayerStepProbe(d, work64, pw, q, c.object, c.flags, dynamic);
            stepProbed = true;
            tilt = VecAngleBetween(nullptr, &q->orientedNormal, &q->up);
            floorLike = true;
        }
        // Read after the step probe, which can replace the query's normal; the tests and the floor
        // code below must use this one and not N.
        const KZS_VECTOR Nn = q->orientedNormal;
        // e, f. wall or floor
        bool wall = (d->status & PLST_GROUND2) || (c.flags & (0x1000 | 0x400000));
        if (!wall) {
            bool compare;
            if (tilt > 0x2C00)
                compare = true;
            else if (NoInput(d, pw) && Dot(Nn, g) >= 0.0f && !groundLast)
                compare = true;
            else
                compare = !(noConflict && ahead);
            // A doubtful contact becomes a wall when its normal faces no more against gravity than
            // the up does. A dynamic one is spared if it passed both the conflict and the ahead
            // test, and then goes through the floor tests.
            if (compare && Dot(g, Nn) >= Dot(g, q->up) && (!dynamic || !(noConflict && ahead))) {
                wall = true;
            } else {
                const f32 speed = Len(mv->velocity);
                const bool kindOk = d->action == 6 ? !dynamic : dynamic;
                // At jogging speed or above, a static surface is refused when the motion leaves it
                // at a cosine above 0.52 to its normal, unless it is a gravity floor. Action 6
                // swaps the roles of static and dynamic.
                const bool any =
                    speed < p.jogSpeed || kindOk || Dot(Unit(mv->velocity), Nn) <= 0.52f || gravFloor;
                // The order matters: PlayerStepProbe runs last among the costly conditions, only
                // when floorLike is false and the tests before it have passed, and it has not run
                // for this contact yet.
                const bool accept =
                    !(groundTwoAgo && !groundLast) && along && (Dot(Nn, g) <= 0.0f || groundLast) &&
                    (floorLike ||
                     (!stepProbed && PlayerStepProbe(d, work64, pw, q, c.object, c.flags, dynamic))) &&
                    any && (pw->spd.y <= 0.0f || !groundLast || gravFloor);
                wall = !accept;
            }
        }
        if (wall) {
            result = PlayerWallResponse(d, work64, pw, q, &start, &probe, result, c.flags);
            continue;
        }
        // g. floor
        floorFound = true;
        floorTaken = c.object;
        const s32 r = PlayerFloorResponse(d, work64, pw, q, c.flags);
        // The first non-zero answer stays unless a later one is 2: 1 followed by 2 gives 2, while
        // 2 followed by 1 stays 2.
        if (r && (result == 0 || r == 2)) result = r;
        const bool standing =
            mv->velocity.x == 0.0f && mv->velocity.z == 0.0f && (pw->prevStatus & PLST_GROUND);
        const bool facesMoreUp = Dot(Nn, g) < Dot(pw->up, g);
        // The body stands level on a dynamic floor; its tilt is carried by pw->up and the lift,
        // which FloorFrameTake builds from the normal.
        if (dynamic) {
            d->ang[0] = 0;
            d->ang[2] = 0;
        } else if (c.flags & 0x1C) {
            if (!standing || facesMoreUp) PlayerSlopeAngles(d, q, pw, c.flags);
        } else if (gravFloor) {
            if (groundLast && AngleDistance(q->angleZ, d->ang[2]) > 0x4000) TurnRound(d, mv);
            d->ang[0] = q->angleX;
            d->ang[2] = q->angleZ;
        } else if (!standing || facesMoreUp) {
            PlainFloorAngles(d, mv, q);
            PlayerSlopeAngles(d, q, pw, c.flags);
        }
        FloorFrameTake(d, pw, work64, mv, q, result, false, dynamic, Nn, &lift, &probe);
        KZS_VECTOR res = q->tangentMove;
        // Keeps the slide's direction but gives it the length of the full move, so a dynamic floor
        // does not slow the player: a residual (3, 0, 4) with a move of 7 becomes (4.2, 0, 5.6).
        // It must come before q->move is cleared.
        if (dynamic) res = Mul(Unit(res), Len(q->move));
        q->move = {0.0f, 0.0f, 0.0f};
        if (PlayerWedged) res = {0.0f, 0.0f, 0.0f};
        q->tangentMove = res;
        bool carried;
        const KZS_VECTOR step = FloorSettle(d, pw, q, c.owner, lift, &carried);
        // Same rest threshold as in the free frame, except that PlayerOrbitFlag forces the new
        // position in.
        const f32 moved = Len(Sub(step, d->pos));
        if (carried || pw->spd.x != 0.0f || pw->spd.z != 0.0f || moved > 1.0f || PlayerOrbitFlag)
            if (moved > 0.0001f || PlayerOrbitFlag) d->pos = step;
        // pw->up is already this floor's normal. Ground is granted for a speed of at least 1.85, a
        // normal opposing gravity by more than 0.34, or a dynamic floor. A slower player on a
        // steeper face stays ungrounded and is pushed off if he moves forward.
        if (fabsf(pw->spd.x) >= 1.85f || Dot(pw->up, g) < -0.34f || dynamic) {
            d->status |= PLST_GROUND;
            PlayerSurfaceApply(pw, c.flags, d);
        } else {
            PlayerSurfaceApply(pw, 0, d);
            if (pw->spd.x > 0.0f) PlayerEdgePush(d, work64, q);
        }
    }
    if (floorFound) {
        pw->floorObj = floorTaken;
        // Adds whatever part of the move the contacts left over; taking a floor in the normal
        // frame has already set it to zero.
        d->pos = Add(d->pos, q->move);
        return result;
    }
    // Brink stop: a player that only stands or walks stops at the edge of a ledge.
    const bool wasInputOn = !(pw->prevStatus & PLST_NO_INPUT);
    // A player number outside the stick table reads as no stick, which counts as weak input below.
    f32 m = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerStick[pw->pl].magnitude : 0.0f;
    const bool timer = pw->noCtrl > 0 && !(d->status & PLST_PATH);
    const bool weak = (d->status & PLST_NO_INPUT) || m == 0.0f || timer || (m <= 0.9f && pw->noCtrl <= 0);
    if (groundLast && wasInputOn && weak && pw->spd.y <= 0.0f && pw->spd.x <= p.jogSpeed &&
        (freeFrame || !(pw->surfaceFlagsPrev & 0x1C)) && pw->slope > 0.7f) {
        // Stepping back half the velocity undoes part of the move toward the edge, and q->move is
        // not applied. With velocity (2, 0, 0) and x at 10 the player ends at 9 with no velocity.
        d->pos = Sub(d->pos, Mul(mv->velocity, 0.5f));
        mv->velocity = {0.0f, 0.0f, 0.0f};
        PlayerSurfaceApply(pw, 0, d);
        return result;
    }
    // Falls on with the remaining move. Unlike FreeMove this exit leaves floorObj as it was, so
    // the same object is still tried last next frame.
    d->pos = Add(d->pos, q->move);
    PlayerSurfaceApply(pw, 0, d);
    return result;
}

} // namespace

KZS_VECTOR PlayerContactPoint(const LandSphereQuery* q) {
    // The contact table is shared and indexed by the query, so the point must be read before
    // another hit test refills it. Without a valid index the query's own plane point is used.
    if (q->contactCount > 0 && q->nearest >= 0 && q->nearest < LAND_CONTACT_MAX)
        return LandContacts[q->nearest].planePoint;
    return q->planePoint;
}

s32 PlayerGroundFollow(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    return Follow(data1, work64, pw, false);
}

s32 PlayerGroundFollowFree(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    return Follow(data1, work64, pw, true);
}

// Lowers the sphere by a share of groundProbe, chosen from last frame's status and surface, which
// must be up to date. A larger share holds the ground over dips; a rising player gets none unless
// he is on a path or a dynamic floor.
void PlayerProbeOffset(const LandSphereQuery* q, const PlayerWork* pw, KZS_VECTOR* offset,
                       const TaskWork64* work64) {
    const f32 p = pw->phys.groundProbe;
    const PlayerWork64* mv = reinterpret_cast<const PlayerWork64*>(work64);
    const bool groundLast = Grounded(pw->prevStatus);
    if (pw->surfaceFlagsPrev & 0x100) {
        offset->y -= mv->velocity.y <= 0.0f ? 0.6f * p : 0.2f * p;
    } else if (pw->spd.y > 0.0f) {
        if (pw->prevStatus & PLST_PATH) offset->y -= p;
    } else if (pw->surfaceFlagsPrev & 0x8) {
        offset->y -= 0.3f * p;
    } else {
        // c is about 1 when the up opposes gravity and negative when upside down. Paths reach
        // further the more the body is overturned: 1.4, 1.65, then 1.8 times the probe.
        const f32 c = -DotG(q->up);
        if (pw->prevStatus & PLST_PATH) {
            offset->y -= c <= -0.6f ? 1.8f * p : (c <= 0.05f ? 1.65f * p : 1.4f * p);
        } else if ((pw->spd.x >= pw->phys.dashSpeed && groundLast) || c <= -0.1f) {
            offset->y -= p;
        } else if (c > -0.1f && c < 0.2f) {
            const KZS_VECTOR v = Unit(mv->velocity);
            offset->y -= fabsf(v.y) < 0.25f ? 1.5f * p : 0.3f * p;
        } else if (pw->spd.x <= pw->phys.jogSpeed) {
            offset->y -= 0.5f * p;
        } else {
            // Grounded players between jogging and dashing speed reach in proportion to speed: at
            // 3 with a dash speed of 5 the offset is 0.6 of the probe.
            offset->y -= groundLast ? p * pw->spd.x / pw->phys.dashSpeed : p;
        }
    }
}

void PlayerSurfaceApply(PlayerWork* pw, u32 flags, const TaskData1* data1) {
    // Flags add up over the calls of a frame, while the grip below follows the latest call alone:
    // 0x4 and then 0 leaves the flag 0x4 set but a grip of 1.0.
    pw->surfaceFlags |= flags;
    const PlayerPhysics& byBase =
        PlayerPhysicsTable[pw->baseChar >= 0 && pw->baseChar < 8 ? pw->baseChar : 0];
    const PlayerPhysics& byId =
        PlayerPhysicsTable[pw->charId >= 0 && pw->charId < PLAYER_CHAR_COUNT ? pw->charId : 0];
    const f32 headTop = data1->pos.y + pw->phys.height;
    // The liquid is the one the land probe found above the player: water-type land is never a floor,
    // so a floor's own flags never carry these bits.
    const u32 liquid = pw->probe.upperFlags;
    // Liquid physics need the head under the surface: feet at 10 and height 12 give 22, which is
    // submerged for a surface at 25. With bit 0x2 alone and the head out, no branch runs and the
    // physics stay as they were.
    if ((liquid & 0x2) && headTop < pw->probe.upperHeight) {
        // Gravity is scaled in place and this function can run several times a frame, so the
        // restore comes first to keep the factor from multiplying up.
        PlayerPhysicsRestore(pw);
        // Lirra sinks by a factor of her own; she is base character 0 and only her character id
        // tells her apart (no base character 8 exists).
        pw->phys.gravity *= pw->charId == 8 ? 0.5f : 0.45f;
        pw->phys.dragY = 1.5f * byBase.dragY;
        pw->phys.runAccel = 0.65f * byId.runAccel;
    } else if ((liquid & 0x2000) && headTop < pw->probe.upperHeight) {
        PlayerPhysicsRestore(pw);
        pw->phys.gravity *= 0.6f;
        pw->phys.dragY = 2.0f * byBase.dragY;
        pw->phys.runAccel = 0.45f * byId.runAccel;
    } else if (!(liquid & 0x2)) {
        PlayerPhysicsRestore(pw);
        pw->phys.dragY = byBase.dragY;
        pw->phys.runAccel = byId.runAccel;
    }
    // The first matching bit decides, so flags 0x8 and 0x4 together give 0.15.
    if (flags & 0x8)
        pw->grip = 0.15f;
    else if (flags & 0x4)
        pw->grip = 0.1f;
    else if (flags & 0x10)
        pw->grip = 0.5f;
    else if (flags & 0x200000)
        pw->grip = 1.5f;
    else
        pw->grip = 1.0f;
}

PlayerCarryRecord* PlayerCarryEntry(const Task* floor, s32 entry) {
    if (!floor || !floor->work56) return nullptr;
    return reinterpret_cast<PlayerCarryRecord*>(floor->work56) + (entry == 0 ? 0 : 1);
}

PlayerCarryRecord* PlayerCarryOwn(const PlayerWork* pw) {
    return pw ? PlayerCarryEntry(pw->carrier, pw->pl) : nullptr;
}

s32 PlayerFloorCarry(PlayerWork* pw, TaskData1* data1, LandSphereQuery* q, const KZS_VECTOR* lift) {
    PlayerCarryRecord* rec = PlayerCarryOwn(pw);
    if (!rec) return 0;
    if (rec->callback) {
        // The callback sees the body at its settled foot position and may move it; the result goes
        // back into q->pos. The old position is then put back, because Follow decides whether the
        // step is applied. The record's move and turn are read afterwards, so values the callback
        // writes there count.
        const KZS_VECTOR keep = data1->pos;
        data1->pos = Sub(q->pos, *lift);
        rec->callback(PlayerTaskTbl[pw->pl], data1, rec);
        q->pos = Add(data1->pos, *lift);
        data1->pos = keep;
    }
    q->pos = Add(q->pos, rec->move);
    for (s32 i = 0; i < 3; i++)
        data1->ang[i] = (data1->ang[i] + rec->angleDelta[i]) & 0xFFFF;
    // Reports the record's move only; a floor that just turns the player, or shifts him through
    // the callback, returns 0.
    return Zero(rec->move) ? 0 : 1;
}

// A player resting slowly on a surface too steep to stand on is pushed off it along the
// contact's normal (the query's first vector after its angles).
void PlayerEdgePush(TaskData1* data1, TaskWork64* work64, const LandSphereQuery* query) {
    if (!data1 || !work64 || !query) return;
    const KZS_VECTOR& push = query->normal;
    // A normal of (0.8, 0.6, 0) shifts the body by (2.4, 1.8, 0) and adds 1.6 to the x velocity;
    // vertical velocity is left alone.
    data1->pos = {data1->pos.x + 3.0f * push.x, data1->pos.y + 3.0f * push.y, data1->pos.z + 3.0f * push.z};
    PlayerWork64* mv = PlayerMove(work64);
    mv->velocity.x += 2.0f * push.x;
    mv->velocity.z += 2.0f * push.z;
}

s32 PlayerColliStep(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    PlayerWork64* mv = PlayerMove(work64);
    pw->wallNormal = {0.0f, 0.0f, 0.0f};
    // Last frame's flags move over before the new set is cleared, because the ground step reads
    // the old set while PlayerSurfaceApply collects the new one.
    pw->surfaceFlagsPrev = pw->surfaceFlags;
    pw->surfaceFlags = 0;
    s32 result = 0;
    const PlayerPhysics& p = pw->phys;
    Task* wallObj = PlayerWallObjectFind(data1);
    if (wallObj) {
        // The solid's touched shape: the one its own record names for its last hit (the record's
        // "other" index is the player's shape, not one of the solid's).
        const ColliInfo* oc = wallObj->data1->colli;
        s32 idx = oc->lastOwnShape;
        if (idx < 0 || idx >= oc->shapeCount) idx = 0;
        const ColliShape& shape = oc->shapes[idx];
        KZS_VECTOR n = data1->colli->contactDir;
        if (StageNumber == 90) n.y = 0.0f;
        n = Unit(n);
        pw->wallNormal = n;
        const KZS_VECTOR v = Unit(mv->velocity);
        // Cosine between motion and contact direction: negative when moving against the direction.
        // Below -0.98 the two are within about 11 degrees of head-on.
        const f32 dd = Dot(v, n);
        // The player presses against the solid's side (its hits, no hit bit, flags 0x14, a
        // shape without 0x2000 unless it holds something).
        const ColliInfo* ci = data1->colli;
        const bool pressed = ci->hitCount > 0 && !(data1->status & PLST_HIT) && (ci->flags & 0x14) == 0x14 &&
                             (!(shape.attr & 0x2000) || (data1->status & PLST_HOLDING));
        // At a speed of 15 or more the touch stops all motion whatever its direction. The next
        // case needs a nearly head-on hit and clears only the horizontal velocity, leaving pw->spd
        // and the vertical part.
        if (pw->spd.x >= 15.0f && shape.tag != 16) {
            pw->spd = {0.0f, 0.0f, 0.0f};
            mv->velocity = {0.0f, 0.0f, 0.0f};
            result = 2;
        } else if (pw->spd.x >= p.wallStopSpeed && dd < -0.98f && shape.tag != 16) {
            mv->velocity.x = 0.0f;
            mv->velocity.z = 0.0f;
            result = 2;
        } else if (pw->spd.x >= p.jogSpeed && dd < 0.0f) {
            result = 1;
            if (shape.form <= 1) {
                const f32 r0 = ci->shapes ? ci->shapes[0].a : 0.0f;
                if (r0 < shape.a && oc->kind == 4 && (shape.state & 3) <= ((ci->shapes[0].state >> 2) & 3)) {
                    // Steers around a larger round shape by the angle whose sine is the flat part
                    // of the unit motion over the summed radii: radii 2 and 8 with level motion
                    // give asin(0.1), about 5.7 degrees. The sign of delta picks the side, and
                    // velocity and heading turn by the same amount.
                    const f32 r = r0 + shape.a;
                    const f32 hs = sqrtf(v.x * v.x + v.z * v.z);
                    s32 turn = r > 0.0f ? AngleOf(asinf(fminf(1.0f, hs / r))) : 0;
                    const s32 delta = (s16)(AngleOf(-atan2f(n.z, n.x)) - AngleOf(-atan2f(v.z, v.x)) - 0x8000);
                    if (delta < 0) turn = 0x10000 - turn;
                    VecLocalToWorldAngles(&mv->velocity, 0, turn, 0);
                    data1->ang[1] = (data1->ang[1] + turn) & 0xFFFF;
                }
            } else if (shape.form >= 3 && shape.form <= 5) {
                if (pressed) {
                    mv->velocity.x = 0.0f;
                    mv->velocity.z = 0.0f;
                } else {
                    PlayerWallSlide(pw, data1, &mv->velocity);
                }
            }
        } else {
            result = 1;
            if (dd > 0.0f) {
                if (PlayerHoldCheck(pw, data1) & PLRESP_PUSH) {
                    mv->velocity.x = -pw->spd.x * n.x;
                    mv->velocity.z = -pw->spd.x * n.z;
                } else if (pressed) {
                    // Leaving a solid it presses against: along the mean of the flattened
                    // motion and wall directions (zero when any of them is zero).
                    const KZS_VECTOR fv = Unit({v.x, 0.0f, v.z}), fn = Unit({n.x, 0.0f, n.z});
                    const KZS_VECTOR sum = Unit({fv.x + fn.x, 0.0f, fv.z + fn.z});
                    const bool none = Zero(fv) || Zero(fn) || Zero(sum);
                    mv->velocity.x = none ? 0.0f : pw->spd.x * sum.x;
                    mv->velocity.z = none ? 0.0f : pw->spd.x * sum.z;
                } else {
                    PlayerWallSlide(pw, data1, &mv->velocity);
                }
            }
        }
    } else if (data1->colli && (data1->colli->flags & COLLI_HIT) && (data1->status & PLST_GROUND) &&
               pw->spd.y <= 0.0f && (pw->spd.x >= p.jogSpeed || (data1->status & PLST_FREE))) {
        const ColliInfo* ci = data1->colli;
        for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
            const Task* o = ci->hits[i].other;
            if (!o || !o->data1 || o->data1->kind != 18) continue;
            // The two headings are added, not subtracted, and their sum must lie within 0x3000 of
            // a quarter turn. Headings 0x1000 and 0x2800 give 0x3800, which is 0x800 away, so the
            // player is stopped.
            if (std::abs((s16)(o->data1->ang[1] + data1->ang[1] - 0x4000)) < 0x3000) {
                pw->spd = {0.0f, 0.0f, 0.0f};
                mv->velocity = {0.0f, 0.0f, 0.0f};
                result = 3;
                break;
            }
        }
    }
    // Saved before the ground step, which can change the status.
    const bool stick = (data1->status & PLST_GROUND2) != 0;
    const s32 ground = (data1->status & PLST_FREE) || data1->action == 52
                           ? PlayerGroundFollowFree(data1, work64, pw)
                           : PlayerGroundFollow(data1, work64, pw);
    // An answer from a touched solid takes precedence over the one from the land.
    if (result == 0) result = ground;
    if (stick && !(data1->status & PLST_GROUND)) {
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        VecLocalToWorld(&up, data1);
        pw->up = up;
        KZS_VECTOR down = {0.0f, -0.5f, 0.0f};
        VecLocalToWorld(&down, data1);
        // Only the world height of the body's half-unit down vector is applied: an upright player
        // sinks by 0.5, one lying on his side not at all.
        data1->pos.y += down.y;
        if (pw->spd.y > 0.0f) {
            data1->status &= (u16)~PLST_GROUND2;
        } else {
            // Takes the part of the velocity along the body's own height out and rebuilds both
            // speed and velocity from the rest, so the two stay in agreement.
            KZS_VECTOR l = mv->velocity;
            VecWorldToLocal(&l, data1);
            l.y = 0.0f;
            pw->spd = l;
            VecLocalToWorld(&l, data1);
            mv->velocity = l;
        }
    }
    return result;
}
