// Player contact responses: how far the sweep may go, steps that can be climbed, sliding along
// or stopping at walls, walls met while taking a floor, and the slope angles (see
// player_colli.h).
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzgeom.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_vec.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

using namespace plv;

namespace {

// Works on the sphere query a land sweep has filled and on the LandContacts behind it. FloorLike
// parts floors from walls; the limits then shorten q->move, and the wall and floor responses turn
// q->tangentMove, the velocity and the heading along what was hit. The limits set PlayerWedged and
// the wall responses read it, so a limit has to run first for the flag to describe the same move.
// Several routines come as an upright and a free variant with different wall tests. In the limits
// and responses, code 2 marks a wall hit at speed and 1 a lesser change.
const f32 COS_1536 = 0.98917651f; // cos of 1536 angle units
const f32 COS_7000 = -0.92387953f;

KZS_ANGLE AngleOf(f32 radians) {
    return kzFloatToInt(radians * KZ_RADIANS_TO_ANGLE);
}

bool Grounded(u16 status) {
    return (status & (PLST_GROUND | PLST_GROUND2)) != 0;
}

// A player of base 0 or 1 rolled up smaller than its physics row.
bool SmallForm(const PlayerWork* pw) {
    if (pw->baseChar == 0) return pw->phys.height < PlayerPhysicsTable[0].height;
    if (pw->baseChar == 1) return pw->phys.height < PlayerPhysicsTable[1].height;
    return false;
}

// Splits contacts into floors and walls for nearly all the routines here. A floor leans at most
// 0x2C00 units (about 61.9 degrees) from the query's up, or has a lower DotG than up itself. The
// tilt is stored before the verdict, so a caller may test it even when the answer is false.
bool FloorLike(const LandContact& k, const LandSphereQuery* q, s32* tiltOut) {
    const s32 tilt = VecAngleBetween(nullptr, &k.orientedNormal, &q->up);
    if (tiltOut) *tiltOut = tilt;
    return tilt < 11265 || DotG(k.orientedNormal) < DotG(q->up);
}

// This is the distance to the contact's plane point, not the perpendicular distance to its plane,
// so a glancing contact measures longer.
f32 ContactDist(const LandContact& k, const LandSphereQuery* q) {
    return Len(Sub(q->pos, k.planePoint));
}

// The shared ending of the three motion limits; returns 1 when the player was stopped.
bool WedgeAndStop(const TaskData1* d, PlayerWork* pw, LandSphereQuery* q, TaskWork64* work64, s32 walls,
                  Task* owner) {
    // Two walls or more count as wedged, except for bases 0 and 1 during actions 76 to 82. The
    // flag is only raised here, and it is raised even when the function goes on to return false.
    if (walls >= 2 && !((pw->baseChar == 0 || pw->baseChar == 1) && d->action >= 76 && d->action <= 82))
        PlayerWedged = 1;
    // A small form with no owner loses both the move and the velocity. Clearing the move alone
    // would let the kept velocity push it into the wall again.
    if (!owner && SmallForm(pw)) {
        q->move = {0.0f, 0.0f, 0.0f};
        PlayerMove(work64)->velocity = {0.0f, 0.0f, 0.0f};
        return true;
    }
    return false;
}

// Keeps the direction and only ever shortens: a move of length 8 with a distance of 2 is scaled by
// 0.25, while a move of length 1 stays as it is.
void ShortenTo(LandSphereQuery* q, f32 dist) {
    const f32 l = Len(q->move);
    if (l > dist && l > 0.0f) q->move = Mul(q->move, dist / l);
}

// Direction of the crease of the contact plane and the plane of normal k.
KZS_VECTOR Crease(const KZS_VECTOR& n, const KZS_VECTOR& k) {
    return PlanesLine(n, k);
}

// The walls met by a move: how many face apart (a wall facing as the last kept one, their dot at
// least `same`, counts once) and the nearest one's distance and normal.
struct WallTally {
    // Keep accepts only contacts nearer than this start value.
    f32 best = 1000.0f;
    KZS_VECTOR bestN = {0, 0, 0};
    s32 walls = 0;
    // Call it before Keep, since it compares with the normal kept so far; the walls > 0 test
    // covers the first wall, when bestN is still zero. A repeat of a wall that was not kept can
    // raise 2 to 3, which changes nothing because the callers only ask for none, some, or at least
    // two.
    void Count(const KZS_VECTOR& n, f32 same) {
        if (!(walls > 0 && Dot(n, bestN) >= same)) walls++;
    }
    void Keep(const KZS_VECTOR& n, f32 dist) {
        if (dist < best) {
            best = dist;
            bestN = n;
        }
    }
};

} // namespace

// Returns 0 when the velocity was left alone or the move was merely shortened, 1 when the velocity
// was cut to the wall distance or the player was stopped, and 2 for a nearly head-on hit at
// wallStopSpeed or more with flag 0x400000. Flag 0x80000 leaves the velocity out of the per-wall
// step, but the move is still limited.
s32 PlayerLimitMotionGround(TaskData1* d, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q, u32 flags,
                            Task* owner) {
    PlayerWork64* mv = PlayerMove(work64);
    s32 result = 0;
    if (q->contactCount <= 0) return 0;
    const KZS_VECTOR m = Unit(q->move);
    WallTally wall;
    // contactCount is checked against LAND_CONTACT_MAX as well, so the loop stays inside the array
    // if the count runs higher.
    for (s32 i = 0; i < q->contactCount && i < LAND_CONTACT_MAX; i++) {
        const LandContact& k = LandContacts[i];
        if (FloorLike(k, q, nullptr)) continue;
        const KZS_VECTOR& n = k.orientedNormal;
        const f32 nm = Dot(n, m);
        // A wall whose normal does not oppose the move is being left or followed, and must not
        // limit it.
        if (nm >= 0.0f) continue;
        const f32 dist = ContactDist(k, q);
        wall.Count(n, 0.99999f);
        wall.Keep(n, dist);
        if (!(flags & 0x80000)) {
            // Nearly head-on means within 1536 units, about 8.4 degrees, of straight into the
            // wall.
            if (nm < -COS_1536) {
                mv->velocity = {0.0f, 0.0f, 0.0f};
                if ((flags & 0x400000) && pw->spd.x >= pw->phys.wallStopSpeed) result = 2;
            }
            // Applies when the move goes more than 4.5 units into the wall. After a head-on hit
            // the velocity is already zero and cannot exceed dist, so a result of 2 is never
            // lowered to 1 here.
            if (Dot(n, q->move) < -4.5f && Len(mv->velocity) > dist) {
                mv->velocity = Mul(Unit(mv->velocity), dist);
                result = 1;
            }
        }
    }
    if (wall.walls == 0) return result;
    if (WedgeAndStop(d, pw, q, work64, wall.walls, owner)) return 1;
    // In action 1, a corner of two walls cancels the whole move instead of shortening it, and the
    // velocity keeps at most 0.6 of walking speed.
    if (d->action == 1 && wall.walls >= 2 && !(flags & 0x1000)) {
        q->move = {0.0f, 0.0f, 0.0f};
        const f32 cap = 0.6f * pw->phys.walkSpeed;
        if (Len(mv->velocity) > cap) mv->velocity = Mul(Unit(mv->velocity), cap);
        return 1;
    }
    ShortenTo(q, wall.best);
    return result;
}

// Only the move is limited here; the velocity changes just for a small form that is stopped.
// Unlike the ground limit, a plain shortening also returns 1.
s32 PlayerLimitMotionFree(TaskData1* d, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q, u32,
                          Task* owner) {
    if (q->contactCount <= 0) return 0;
    const KZS_VECTOR m = Unit(q->move);
    WallTally wall;
    for (s32 i = 0; i < q->contactCount && i < LAND_CONTACT_MAX; i++) {
        const LandContact& k = LandContacts[i];
        s32 tilt = 0;
        // Surfaces tilted 0x7000 units (157.5 degrees) or more are close to ceilings and are not
        // treated as walls. The test relies on FloorLike having filled tilt.
        if (FloorLike(k, q, &tilt) || tilt >= 0x7000) continue;
        if (Dot(k.orientedNormal, m) >= 0.0f) continue;
        wall.Count(k.orientedNormal, 1.0f);
        wall.Keep(k.orientedNormal, ContactDist(k, q));
    }
    if (wall.walls == 0) return 0;
    if (WedgeAndStop(d, pw, q, work64, wall.walls, owner)) return 1;
    if (Len(q->move) > wall.best) {
        ShortenTo(q, wall.best);
        return 1;
    }
    return 0;
}

// In the air it is the nearest floor that shortens the move. Walls only serve to detect wedging
// and to stop a small form.
s32 PlayerLimitMotionAir(TaskData1* d, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q, u32,
                         Task* owner) {
    if (q->contactCount <= 0) return 0;
    const KZS_VECTOR m = Unit(q->move);
    f32 floorDist = 1000.0f;
    bool floors = false;
    WallTally wall;
    for (s32 i = 0; i < q->contactCount && i < LAND_CONTACT_MAX; i++) {
        const LandContact& k = LandContacts[i];
        const f32 dist = ContactDist(k, q);
        if (FloorLike(k, q, nullptr)) {
            floors = true;
            if (dist < floorDist) floorDist = dist;
            continue;
        }
        // The -0.2 threshold passes over walls that are merely grazed: the move must head into the
        // wall by more than about 11.5 degrees.
        if (Dot(k.orientedNormal, m) < -0.2f) {
            wall.Count(k.orientedNormal, 1.0f);
            // The normal is stored without Keep because no wall distance is needed, so each wall
            // is compared with the one counted before it.
            wall.bestN = k.orientedNormal;
        }
    }
    if (wall.walls > 0 && WedgeAndStop(d, pw, q, work64, wall.walls, owner)) return 1;
    if (!floors) return 0;
    if (Len(q->move) > floorDist) {
        ShortenTo(q, floorDist);
        return 1;
    }
    return 0;
}

// Uses the same wall test as the free limit and stops at the first match. It reads the contacts of
// the last sweep, so ask before q->contactCount is reset.
s32 PlayerWallsAhead(const LandSphereQuery* q) {
    const KZS_VECTOR m = Unit(q->move);
    for (s32 i = 0; i < q->contactCount && i < LAND_CONTACT_MAX; i++) {
        const LandContact& k = LandContacts[i];
        s32 tilt = 0;
        if (!FloorLike(k, q, &tilt) && tilt < 0x7000 && Dot(k.orientedNormal, m) < 0.0f) return 1;
    }
    return 0;
}

void PlayerContactSnapZ(LandSphereQuery* q, const TaskData1* d) {
    if (fabsf(q->orientedNormal.z) >= 0.999999f) {
        q->orientedNormal.x = q->orientedNormal.y = 0.0f;
        q->normal.x = q->normal.y = 0.0f; // the edge push off such a wall is along z only
        // Handing back the player's present roll means that PlayerSlopeAngles will not tilt it
        // when it later copies or approaches angleZ.
        q->angleZ = d->ang[2];
    }
}

// Sweeps a second, smaller sphere from a raised position to see whether the contact can be stepped
// onto. On 1 the query describes the new footing; on 0 it is restored byte for byte, so the caller
// can go on with the wall it had.
s32 PlayerStepProbe(TaskData1* d, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q, KZS_OBJECT* object,
                    u32 flags, bool dynamicCandidate) {
    PlayerContactSnapZ(q, d);
    // Must be known before the probe, which resets contactCount and reuses the query.
    const bool wallAhead = PlayerWallsAhead(q) != 0;
    LandSphereQuery saved;
    std::memcpy(&saved, q, sizeof(saved));
    const KZS_VECTOR savedPoint = PlayerContactPoint(q);
    KZS_VECTOR lift = {0.0f, 4.0f, 0.0f};
    PlayerProbeOffset(q, pw, &lift, work64);
    KZS_VECTOR rad = {0.0f, q->radius, 0.0f};
    // With a dynamic floor and no path, the lift and radius are turned by the contact normal and
    // the heading; otherwise by the player's own angles.
    const bool upFrame = PlayerDynFloorPresent && !(d->status & PLST_PATH);
    if (upFrame) {
        VecLocalToWorldUp(&q->orientedNormal, d->ang[1], &lift);
        VecLocalToWorldUp(&q->orientedNormal, d->ang[1], &rad);
    } else {
        VecLocalToWorld(&lift, d);
        VecLocalToWorld(&rad, d);
    }
    const PlayerPhysics& p = pw->phys;
    if (!PlayerDynFloorPresent || (d->status & PLST_PATH)) {
        // Applies the push the sphere received to the player's own position, then lifts it.
        q->pos = Add(Add(Sub(q->pushedCentre, q->pos), d->pos), lift);
    } else if (dynamicCandidate) {
        // The probe starts at the far end of the slide, and with no move it tests that spot in
        // place.
        q->pos = Sub(Add(Add(lift, q->pushedCentre), q->tangentMove), rad);
        q->move = {0.0f, 0.0f, 0.0f};
    } else {
        q->pos = Sub(Add(lift, q->pushedCentre), rad);
        const s32 tilt = VecAngleBetween(nullptr, &q->orientedNormal, &q->up);
        // On a steep contact the probe follows the slide but keeps the length of the move: a move
        // of 6 with a slide of 2 probes 6 units along the slide.
        if (tilt > 11263 && Len(q->tangentMove) >= 1.0f) q->move = Mul(Unit(q->tangentMove), Len(q->move));
    }
    // The probe radius grows from 4.1 to 5.1 between walking and dashing speed. With a walk speed
    // of 2 and a dash speed of 6, a speed of 4 gives 4.1 + 2/4 = 4.6.
    if (pw->spd.x >= p.dashSpeed || (pw->surfaceFlagsPrev & 0x100) || (pw->spd.y <= 0.0f && dynamicCandidate))
        q->radius = 5.1f;
    else if (pw->spd.x >= p.walkSpeed && p.dashSpeed > p.walkSpeed)
        q->radius = 4.1f + (pw->spd.x - p.walkSpeed) / (p.dashSpeed - p.walkSpeed);
    else
        q->radius = 4.1f;
    q->contactCount = 0;
    if (!LandSphereHit(object, q, 0)) {
        std::memcpy(q, &saved, sizeof(saved));
        return 0;
    }
    const s32 tilt = VecAngleBetween(nullptr, &q->orientedNormal, &q->up);
    // A footing is refused when it is too steep to be a floor, unless flag 0x100 allows it, or
    // when its DotG is positive and the player was not grounded on the previous frame.
    if ((tilt > 0x2C00 && DotG(q->orientedNormal) >= DotG(q->up) && !(flags & 0x100)) ||
        (DotG(q->orientedNormal) > 0.0f && !Grounded(pw->prevStatus))) {
        std::memcpy(q, &saved, sizeof(saved));
        return 0;
    }
    q->radius = saved.radius;
    q->move = saved.move;
    // With a wall ahead, the slide and pushed centre of the first contact stay, so the step cannot
    // carry the player through that wall; the new normal and angles are still taken.
    if (wallAhead) {
        q->tangentMove = saved.tangentMove;
        q->pushedCentre = saved.pushedCentre;
    } else {
        // Otherwise the old centre is dropped onto the new plane and raised by the real radius,
        // and the slide is shifted by the distance between the old and new contact points.
        KZS_PLANE plane = {PlayerContactPoint(q), q->orientedNormal};
        KZS_VECTOR foot;
        kzPlaneDistance(&plane, &foot, &saved.pushedCentre);
        KZS_VECTOR r2 = {0.0f, saved.radius, 0.0f};
        if (upFrame)
            VecLocalToWorldUp(&q->orientedNormal, d->ang[1], &r2);
        else
            VecLocalToWorld(&r2, d);
        q->pushedCentre = Add(foot, r2);
        q->tangentMove = Add(q->tangentMove, Sub(PlayerContactPoint(q), savedPoint));
    }
    q->pos = saved.pos;
    // Repeated because the probe has brought in a new normal.
    PlayerContactSnapZ(q, d);
    return 1;
}

// The signed angle from a to b about up, positive where a x b points along up. Headings turn
// the other way (VecAngleBetween measures in their sense), so subtracting it from the heading
// turns the heading with the slide.
static s32 RightHandedAngle(const KZS_VECTOR& up, const KZS_VECTOR& a, const KZS_VECTOR& b) {
    // The s16 cast folds angles past half a turn: 0xF000 becomes -0x1000, which is returned as
    // 0x1000.
    return -(s32)(s16)VecAngleBetween(&up, &a, &b);
}

// Builds the slide from the wall plane; back is the unit direction opposite to the motion. With a
// wall normal of (1,0,0) and back (0.8,0,0.6), the crease runs along z and is flipped away from
// back to (0,0,-1), so a grounded move of length 5 slides as (0,0,-5). Bases 6 and 7, and slow
// players not grounded on the previous frame, are left alone.
void PlayerSlideAlongWall(TaskData1* d, PlayerWork* pw, LandSphereQuery* q, const KZS_VECTOR* back) {
    if (pw->baseChar == 6 || pw->baseChar == 7) return;
    PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[pw->pl]);
    if (!Grounded(pw->prevStatus) && mv && Len(mv->velocity) <= pw->phys.walkSpeed) return;
    KZS_VECTOR k = Cross(q->orientedNormal, *back);
    // Motion exactly along the normal gives no side to slide to, so the query keeps its old slide.
    if (Zero(k)) return;
    // Close to head-on (a sine of 0.15 or less) the cross product is too short to give a steady
    // axis, so up takes its place.
    k = Len(k) <= 0.15f ? q->up : Unit(k);
    KZS_VECTOR s = Crease(q->orientedNormal, k);
    if (Dot(s, *back) > 0.0f) s = Mul(s, -1.0f);
    const f32 len = Grounded(pw->prevStatus) ? Len(q->move) : Len(q->tangentMove);
    const KZS_VECTOR oldMove = q->move;
    q->tangentMove = Mul(s, len);
    if ((pw->surfaceFlagsPrev & 0x80000) && mv) mv->velocity = Mul(s, Len(mv->velocity));
    // A move of 0.2 or less gives no dependable direction to turn the heading by.
    if (Len(oldMove) > 0.2f) {
        const KZS_VECTOR a = Unit(oldMove), b = Unit(q->tangentMove);
        d->ang[1] = (d->ang[1] - RightHandedAngle(q->up, a, b)) & 0xFFFF;
    }
    if (mv) {
        // More than 0x6000 units (135 degrees) from the target, the heading is reversed: 0x7800
        // against a target of 0 becomes 0xF800, only 0x800 away. The target then follows, so that
        // later turning does not undo the slide.
        if (AngleDistance(d->ang[1], mv->target[1]) > 0x6000) d->ang[1] = (d->ang[1] + 0x8000) & 0xFFFF;
        mv->target[1] = d->ang[1];
    }
}

// Keeps the slide the sweep found instead of building one, and turns the heading and velocity to
// it. A small form stops dead.
void PlayerSlideAlongWallFree(TaskData1* d, PlayerWork* pw, LandSphereQuery* q, const KZS_VECTOR* back) {
    PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[pw->pl]);
    if (!Grounded(pw->prevStatus) && mv && Len(mv->velocity) <= pw->phys.walkSpeed) return;
    if (Zero(Cross(q->orientedNormal, *back))) return;
    if (SmallForm(pw)) {
        q->tangentMove = {0.0f, 0.0f, 0.0f};
        if (mv) mv->velocity = {0.0f, 0.0f, 0.0f};
        return;
    }
    if (Zero(q->tangentMove)) return;
    const KZS_VECTOR a = Unit(q->move), b = Unit(q->tangentMove);
    d->ang[1] = (d->ang[1] - RightHandedAngle(q->up, a, b)) & 0xFFFF;
    if (mv) {
        if (AngleDistance(d->ang[1], mv->target[1]) > 0x6000) d->ang[1] = (d->ang[1] + 0x8000) & 0xFFFF;
        mv->target[1] = d->ang[1];
        // A slide shorter than 0.4 leaves the velocity's direction alone. On the ground each call
        // also costs 4 percent of a speed above 0.6, so 5 becomes 4.8.
        if (Len(q->tangentMove) >= 0.4f) {
            f32 sp = Len(mv->velocity);
            if (sp > 0.6f && Grounded(pw->prevStatus)) sp *= 0.96f;
            mv->velocity = Mul(b, sp);
        }
    }
}

// The incoming c is the answer unless a branch replaces it. An early return of c leaves the
// position and the move untouched, though wallNormal is already recorded; every other way out
// places the player at the pushed centre.
s32 PlayerWallResponse(TaskData1* d, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q,
                       const KZS_VECTOR* start, const KZS_VECTOR* probe, s32 c, u32 flags) {
    PlayerWork64* mv = PlayerMove(work64);
    const KZS_VECTOR N = q->orientedNormal;
    pw->wallNormal = N;
    bool place = true;
    if (d->status & PLST_GROUND) {
        const KZS_VECTOR b = Sub(*start, d->pos);
        if (!Zero(b)) {
            const KZS_VECTOR bh = Unit(b);
            // The angle between the wall normal and the way back: 0 is head-on, and 0x4000 is
            // motion parallel to the wall.
            const s32 a = VecAngleBetween(nullptr, &N, &bh);
            if (flags & 0x1000) {
                if (a > 0x4000) return c;
                PlayerSlideAlongWall(d, pw, q, &bh);
                c = 1;
            } else if (pw->spd.x >= 15.0f) {
                q->tangentMove = {0.0f, 0.0f, 0.0f};
                pw->spd = {0.0f, 0.0f, 0.0f};
                if (flags & 0x400000) c = 2;
            } else if (a <= 0x1000) {
                // Within 22.5 degrees of head-on, a fast player with flag 0x400000 gets code 2 and
                // no slide; a slower one slides.
                if (pw->spd.x >= pw->phys.wallStopSpeed && (flags & 0x400000)) {
                    c = 2;
                } else {
                    PlayerSlideAlongWall(d, pw, q, &bh);
                    c = 1;
                }
            } else if (a <= 0x4000) {
                PlayerSlideAlongWall(d, pw, q, &bh);
                c = 1;
            }
        }
    } else if (d->action == 56) {
        q->tangentMove = {0.0f, 0.0f, 0.0f};
        pw->spd = {0.0f, 0.0f, 0.0f};
        c = 1;
    } else {
        KZS_VECTOR b;
        if (PlayerOrbitFlag) {
            b = {-1.0f, 0.0f, 0.0f};
            VecLocalToWorld(&b, d);
        } else {
            b = Mul(mv->velocity, -1.0f);
        }
        if (!Zero(b)) {
            const KZS_VECTOR bh = Unit(b);
            const s32 a = VecAngleBetween(nullptr, &N, &bh);
            if (flags & 0x1000) {
                if (a > 0x4000) return c;
                // In this stage only the vertical part of the slide survives, and the player is
                // placed here because the return skips the shared ending.
                if (StageNumber == 43) {
                    q->tangentMove.x = q->tangentMove.z = 0.0f;
                    q->move = {0.0f, q->tangentMove.y, 0.0f};
                    q->pos = q->pushedCentre;
                    d->pos = Sub(q->pushedCentre, *probe);
                    return 1;
                }
                PlayerSlideAlongWall(d, pw, q, &bh);
                c = 1;
            } else if (pw->spd.y > 0.0f && Dot(N, q->up) < COS_7000) {
                KZS_VECTOR r = q->tangentMove;
                VecWorldToLocal(&r, d);
                r.y = 0.0f;
                VecLocalToWorld(&r, d);
                q->tangentMove = r;
                KZS_VECTOR v = mv->velocity;
                VecWorldToLocal(&v, d);
                v.y = 0.0f;
                VecLocalToWorld(&v, d);
                mv->velocity = v;
                pw->jumpHold = (s16)pw->phys.jumpHoldFrames;
                c = 1;
            } else if ((pw->baseChar == 4 || pw->baseChar == 5) && a <= 0x3400 && !(flags & 0x1080)) {
                c = 1;
            } else if (a < 0x4000) {
                if (Grounded(pw->prevStatus)) {
                    if (PlayerWedged) q->tangentMove = {0.0f, 0.0f, 0.0f};
                    PlayerSlideAlongWall(d, pw, q, &bh);
                }
            } else if (pw->spd.y >= -pw->phys.gravity) {
                return c;
            }
        }
    }
    if (place) {
        q->pos = q->pushedCentre;
        //! The centre was built with the lowered probe, so the position comes back with it: taken
        //! back with the full lift, a player touching a wall in the air would sink by the probe
        //! depth every frame.
        d->pos = Sub(q->pushedCentre, *probe);
        if ((d->action == 10 || d->action == 13) && Len(q->tangentMove) > 3.0f)
            q->tangentMove = Mul(Unit(q->tangentMove), 3.0f);
        q->move = q->tangentMove;
    }
    return c;
}

s32 PlayerWallResponseFree(TaskData1* d, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q,
                           const KZS_VECTOR* start, const KZS_VECTOR* probe, s32 c, u32 flags) {
    PlayerWork64* mv = PlayerMove(work64);
    const KZS_VECTOR N = q->orientedNormal;
    pw->wallNormal = N;
    if (d->status & PLST_GROUND) {
        KZS_VECTOR b = Sub(*start, d->pos);
        // When the player has not moved from its start, the velocity supplies the direction
        // instead; with neither, nothing is changed.
        if (Zero(b)) b = Mul(mv->velocity, -1.0f);
        if (Zero(b)) return c;
        const KZS_VECTOR bh = Unit(b);
        if (VecAngleBetween(nullptr, &N, &bh) > 0x3FFF) return c;
        c = 1;
        PlayerSlideAlongWallFree(d, pw, q, &bh);
    } else {
        const KZS_VECTOR b = Mul(mv->velocity, -1.0f);
        if (!Zero(b)) {
            const KZS_VECTOR bh = Unit(b);
            if (VecAngleBetween(nullptr, &N, &bh) > 0x3FFF) return c;
            if (flags & 0x1000) c = 1;
            // Clearing the slide also makes the following slide call return before it can turn the
            // heading.
            if (!(flags & 0x1000) && PlayerWedged && (d->status & PLST_GROUND2)) {
                q->tangentMove = {0.0f, 0.0f, 0.0f};
                mv->velocity = {0.0f, 0.0f, 0.0f};
            }
            PlayerSlideAlongWallFree(d, pw, q, &bh);
        }
    }
    q->pos = q->pushedCentre;
    //! As in the upright response: the centre was built with the lowered probe, so the position
    //! comes back with it (with the full lift the player would sink by the probe depth a frame).
    d->pos = Sub(q->pushedCentre, *probe);
    q->move = q->tangentMove;
    return c;
}

// Finds the nearest wall that really blocks: nearly head-on, or entered by more than 4.5 units, as
// with a move of 10 at 60 degrees from the normal (a dot of -5). In the upright form, flag 0x100
// rules out every wall. The result points into LandContacts, so it lasts only until those are
// refilled.
static s32 FloorWalls(PlayerWork* pw, LandSphereQuery* q, u32 flags, bool freeForm,
                      const LandContact** bestOut) {
    const KZS_VECTOR m = Unit(q->move);
    f32 best = 1000.0f;
    const LandContact* bk = nullptr;
    for (s32 i = 0; i < q->contactCount && i < LAND_CONTACT_MAX; i++) {
        const LandContact& k = LandContacts[i];
        s32 tilt = 0;
        if (freeForm) {
            tilt = VecAngleBetween(nullptr, &k.orientedNormal, &q->up);
            if (tilt < 11265 || k.orientedNormal.y > q->up.y || tilt >= 0x7000) continue;
        } else if (FloorLike(k, q, &tilt) || (flags & 0x100)) {
            continue;
        }
        const f32 nm = Dot(k.orientedNormal, m);
        if (!(nm < 0.0f && (nm < -COS_1536 || Dot(k.orientedNormal, q->move) < -4.5f))) continue;
        const f32 dist = ContactDist(k, q);
        if (dist < best) {
            best = dist;
            bk = &k;
        }
    }
    (void)pw;
    *bestOut = bk;
    return bk ? 1 : 0;
}

// The wall that blocks a floor response, or null when there is none to answer: no contacts,
// no wall among them, or a small form that stops dead against it.
static const LandContact* FloorResponseWall(PlayerWork64* mv, PlayerWork* pw, LandSphereQuery* q, u32 flags,
                                            bool freeMode) {
    if (q->contactCount <= 0) return nullptr;
    const LandContact* bk = nullptr;
    if (!FloorWalls(pw, q, flags, freeMode, &bk)) return nullptr;
    // The caller returns 0 after this stop, so 0 from a floor response does not prove that slide
    // and velocity are unchanged.
    if (SmallForm(pw) && !(flags & 0x8000000)) {
        q->tangentMove = {0.0f, 0.0f, 0.0f};
        mv->velocity = {0.0f, 0.0f, 0.0f};
        return nullptr;
    }
    return bk;
}

s32 PlayerFloorResponse(TaskData1* d, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q, u32 flags) {
    PlayerWork64* mv = PlayerMove(work64);
    const LandContact* bk = FloorResponseWall(mv, pw, q, flags, false);
    if (!bk) return 0;
    const f32 dist = ContactDist(*bk, q);
    if (Len(q->move) <= dist || (pw->surfaceFlagsPrev & 0x100) || Zero(q->tangentMove)) return 0;
    q->tangentMove = Mul(Unit(q->tangentMove), dist);
    pw->wallNormal = bk->orientedNormal;
    const KZS_VECTOR bh = Unit(Mul(mv->velocity, -1.0f));
    if (Zero(bh)) return 0;
    // Past 22.5 degrees from head-on the velocity turns along the wall at full length and replaces
    // the shortened slide. Nearer to head-on the slide stays cut to the wall distance, or is
    // cleared with code 2 at wallStopSpeed.
    if (VecAngleBetween(nullptr, &bk->orientedNormal, &bh) > 4096) {
        KZS_VECTOR k = Cross(bk->orientedNormal, q->tangentMove);
        k = Zero(k) ? q->up : Unit(k);
        KZS_VECTOR s = Crease(bk->orientedNormal, k);
        if (Dot(s, Unit(q->tangentMove)) < 0.0f) s = Mul(s, -1.0f);
        mv->velocity = Mul(s, Len(mv->velocity));
        q->tangentMove = mv->velocity;
        d->ang[1] = AngleOf(atan2f(s.x, s.z)) & 0xFFFF;
        if (AngleDistance(d->ang[1], mv->target[1]) > 0x6000) d->ang[1] = (d->ang[1] + 0x8000) & 0xFFFF;
        mv->target[1] = d->ang[1];
        return 1;
    }
    if (pw->spd.x >= pw->phys.wallStopSpeed) {
        q->tangentMove = {0.0f, 0.0f, 0.0f};
        return 2;
    }
    if (pw->spd.x > pw->phys.walkSpeed) mv->velocity = Mul(Unit(mv->velocity), 0.2f * pw->phys.walkSpeed);
    return 1;
}

// Has no head-on case and leaves the heading alone: once a wall blocks the move, the velocity is
// turned along it at full length, whatever the angle.
s32 PlayerFloorResponseFree(TaskData1*, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q, u32 flags) {
    PlayerWork64* mv = PlayerMove(work64);
    const LandContact* bk = FloorResponseWall(mv, pw, q, flags, true);
    if (!bk) return 0;
    if (Len(q->move) <= ContactDist(*bk, q) || (pw->surfaceFlagsPrev & 0x100) || Zero(q->tangentMove))
        return 0;
    // The motion across the floor's plane goes back into the slide.
    q->tangentMove = Add(q->tangentMove, q->normalMove);
    pw->wallNormal = bk->orientedNormal;
    if (Zero(mv->velocity)) return 0;
    KZS_VECTOR k = Cross(bk->orientedNormal, q->tangentMove);
    k = Zero(k) ? q->up : Unit(k);
    KZS_VECTOR s = Crease(bk->orientedNormal, k);
    if (Dot(s, q->tangentMove) < 0.0f) s = Mul(s, -1.0f);
    mv->velocity = Mul(s, Len(mv->velocity));
    q->tangentMove = mv->velocity;
    return 1;
}

void PlayerSlopeAngles(TaskData1* d, LandSphereQuery* q, PlayerWork* pw, u32 flags) {
    // When not grounded on the previous frame, on a path, or on a normal with a lower DotG than
    // up, the contact's angles are taken at once, without easing.
    if (DotG(q->orientedNormal) < DotG(q->up) || !(pw->prevStatus & PLST_GROUND) || (d->status & PLST_PATH)) {
        d->ang[0] = q->angleX;
        d->ang[2] = q->angleZ;
        return;
    }
    KZS_VECTOR n = q->orientedNormal;
    VecWorldToLocal(&n, d);
    // The tilt between the ground and the player's present stance, since the normal has been
    // brought into the player's frame.
    s32 t = AngleOf(atan2f(sqrtf(n.x * n.x + n.z * n.z), n.y)) & 0xFFFF;
    if (t > 0x8000) t = 0x10000 - t;
    const PlayerPhysics& p = pw->phys;
    s32 step;
    // Faster players may turn further per call, so they keep up with changing ground. A tilt of
    // 0x1800 gives a step of 0x1800 at running speed, 0x1500 at jogging and 0x1000 at walking
    // speed; flag 0x100000 forces 0x400 at any speed.
    if (flags & 0x100000)
        step = 0x400;
    else if (pw->spd.x >= p.dashSpeed)
        step = t;
    else if (pw->spd.x >= p.runSpeed)
        step = t < 0x2000 ? t : 0x2000;
    else if (pw->spd.x >= p.jogSpeed)
        step = t < 0x1500 ? t : 0x1500;
    else if (pw->spd.x >= p.walkSpeed)
        step = t < 0x1000 ? t : 0x1000;
    else
        step = 0x400;
    d->ang[0] = AngleApproach(d->ang[0], q->angleX, step);
    d->ang[2] = AngleApproach(d->ang[2], q->angleZ, step);
}
