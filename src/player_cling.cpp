// Wall-cling collision step of the climbing characters: the player's up is the wall's normal,
// the motion runs along the wall, ceilings and side walls push it off, the wall is followed
// round corners, and a floor under the feet or over the top is reported through the query's
// contact normal (see player_colli.h).
#include <cmath>

#include "src/c_colli.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/stage_loop.h"
#include "src/task.h"

using namespace plv;

namespace {

// The passes act on different classes: the first on ceilings and sides, the cling pass on walls
// alone. Floors are looked for separately by FloorFound.
enum ClingClass { CLING_CEILING, CLING_SIDE, CLING_WALL, CLING_FLOOR, CLING_NONE };

// The y tests come first, so a steep ceiling or floor is never taken for a side wall. The 0.259 is
// about the cosine of 75 degrees: with u = (1, 0, 0), a normal (0, 0, 1) gives 0 and is a side,
// while (0.8, 0, 0.6) gives 0.8 and is a wall.
ClingClass Classify(const KZS_VECTOR& n, const KZS_VECTOR& u) {
    if (n.y < -0.86f) return CLING_CEILING;
    if (n.y >= 0.86f) return CLING_FLOOR;
    if (Dot(n, u) <= 0.259f) return CLING_SIDE;
    //! A wall leaning down at exactly -0.86 is no wall to cling to.
    return n.y > -0.86f ? CLING_WALL : CLING_NONE;
}

// Any one of these bits is enough. The caller then returns at once, with the ground bits still
// cleared.
bool EndsStep(u32 flags) {
    return (flags & (0x80 | 0x1000 | 0x8000000)) != 0;
}

// Tests every candidate from the query's centre; true with the first floor contact's normal y.
bool FloorFound(LandSphereQuery* q, f32* floorY) {
    for (s32 i = 0; i < LandNearCount; i++) {
        const NearEntry& e = LandNearList[i];
        q->contactCount = 0;
        if (!LandSphereHit(e.object, q, 0)) continue;
        for (s32 k = 0; k < q->contactCount && k < LAND_CONTACT_MAX; k++)
            if (LandContacts[k].orientedNormal.y >= 0.86f) {
                *floorY = LandContacts[k].orientedNormal.y;
                return true;
            }
    }
    return false;
}

PlayerCarryRecord* CarryOf(const PlayerWork* pw) {
    return PlayerCarryOwn(pw);
}

} // namespace

// Returns 0 without a wall object in the way, 1 with one, and 2 if spd.x has also reached
// jogSpeed. The later passes never change this value; they report through PLST_GROUND and
// q->orientedNormal.
s32 PlayerClingStep(TaskData1* d, TaskWork64* work64, PlayerWork* pw) {
    PlayerWork64* mv = PlayerMove(work64);
    LandSphereQuery* q = pw->contactQuery;
    pw->wallNormal = {0.0f, 0.0f, 0.0f};
    pw->surfaceFlagsPrev = pw->surfaceFlags;
    pw->surfaceFlags = 0;
    s32 result = 0;
    if (const PlayerCarryRecord* r = CarryOf(pw)) d->pos = Add(d->pos, r->move);
    if (PlayerWallObjectFind(d)) {
        KZS_VECTOR n = d->colli->contactDir;
        if (StageNumber == 90) n.y = 0.0f;
        // Only x and z are stopped, so vertical climbing speed survives running into the object.
        if (Dot(Unit(mv->velocity), n) < 0.0f) mv->velocity.x = mv->velocity.z = 0.0f;
        result = pw->spd.x >= pw->phys.jogSpeed ? 2 : 1;
    }
    // Cleared up front so that every early return leaves the player unattached; only a completed
    // cling sets PLST_GROUND again.
    d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
    if (!q) return result;
    const f32 h = pw->phys.height;
    KZS_VECTOR u = {0.0f, 1.0f, 0.0f};
    VecLocalToWorld(&u, d);
    q->radius = h * 0.5f;
    q->angleX = d->ang[0];
    q->angleZ = d->ang[2];
    q->move = Add(mv->velocity, pw->carriedMove);
    q->up = u;
    LandPolyGather(q);
    // Radius and offset are both half the height, so the sphere spans the body from the feet to
    // the top along u.
    q->pos = Add(Add(d->pos, mv->velocity), Mul(u, q->radius));
    const bool stickInUse = PlayerStickInUse(d, pw);

    // Shared by all candidates: the first side contact redirects the velocity, a second one ends
    // the step.
    bool sideTaken = false;
    for (s32 i = 0; i < LandNearCount; i++) {
        const NearEntry& e = LandNearList[i];
        q->contactCount = 0;
        if (!(q->radius > 0.0f) || !LandSphereHit(e.object, q, 0)) continue;
        if (EndsStep(e.flags)) return result;
        for (s32 k = 0; k < q->contactCount && k < LAND_CONTACT_MAX; k++) {
            const KZS_VECTOR n = LandContacts[k].orientedNormal;
            const ClingClass c = Classify(n, u);
            if (c == CLING_CEILING) {
                if (!stickInUse) d->pos = Add(d->pos, Mul(n, 0.5f));
                return result;
            }
            if (c != CLING_SIDE) continue;
            if (!stickInUse) d->pos = Add(d->pos, Mul(n, 0.5f));
            if (sideTaken) return result;
            sideTaken = true;
            // Turns the velocity along the side wall, keeping its full old length as the scale.
            // With n = (1, 0, 0) and tangentMove (-3, 4, 0), kk is (0, 0, 1), the line runs along
            // y, and the sign test picks +y.
            KZS_VECTOR kk = Cross(n, q->tangentMove);
            kk = Zero(kk) ? q->up : Unit(kk);
            KZS_VECTOR s = PlanesLine(n, kk);
            if (Dot(s, q->tangentMove) < 0.0f) s = Mul(s, -1.0f);
            mv->velocity = Mul(s, Len(mv->velocity));
        }
    }
    f32 floorY = 0.0f;
    if (mv->velocity.y <= -0.01f) {
        // Looks below the feet. With h = 10 and u = (1, 0, 0) the centre lies at (2.5, -5, 0) from
        // the moved position.
        q->pos = Sub(Add(Add(d->pos, mv->velocity), Mul(u, 0.25f * h)), KZS_VECTOR{0.0f, 0.5f * h, 0.0f});
        if (FloorFound(q, &floorY)) {
            q->orientedNormal = {u.x, floorY, u.z};
            return result;
        }
    }
    // Cling pass: the wall under the hands.
    q->pos = Add(Add(d->pos, mv->velocity), Mul(u, 0.3f * h));
    // The best contact is copied out because the next LandSphereHit reuses LandContacts.
    bool have = false;
    LandContact wallC{};
    NearEntry wallE{};
    for (s32 i = 0; i < LandNearCount; i++) {
        const NearEntry& e = LandNearList[i];
        q->contactCount = 0;
        if (!LandSphereHit(e.object, q, 0)) continue;
        if (EndsStep(e.flags)) return result;
        for (s32 k = 0; k < q->contactCount && k < LAND_CONTACT_MAX; k++) {
            const LandContact& c = LandContacts[k];
            if (Classify(c.orientedNormal, u) != CLING_WALL) continue;
            bool take = !have;
            if (have) {
                // Of two walls, the one further along the motion wins, which carries the player
                // round corners: moving along +z, a point at z = 3 replaces one at z = 2. Points
                // that practically coincide are decided by distance to the centre instead.
                const KZS_VECTOR between = Sub(c.planePoint, wallC.planePoint);
                if (Len(between) <= 0.0001f)
                    take = Len(Sub(q->pos, c.planePoint)) < Len(Sub(q->pos, wallC.planePoint));
                else
                    take = Dot(between, q->move) >= 0.0f;
            }
            if (take) {
                wallC = c;
                wallE = e;
                have = true;
            }
        }
    }
    if (!have) {
        if (mv->velocity.y > 0.01f) {
            // Climbed past the wall's upper edge: the centre moves in over the top, (-2.5, 5, 0)
            // for h = 10 and u = (1, 0, 0).
            q->pos = Add(Sub(Add(d->pos, mv->velocity), Mul(KZS_VECTOR{u.x, -u.y, u.z}, 0.25f * h)),
                         KZS_VECTOR{0.0f, 0.5f * h, 0.0f});
            const f32 keep = q->radius;
            // Widened for this one test, then restored because the query belongs to pw and
            // outlives the step.
            q->radius = 0.75f * h;
            const bool top = FloorFound(q, &floorY);
            q->radius = keep;
            if (top) q->orientedNormal = {u.x, floorY, u.z};
        }
        return result;
    }
    // Averaging the old up with the new normal spreads a corner over several steps: (1, 0, 0) and
    // (0.6, 0, 0.8) give (0.8, 0, 0.4) before scaling to unit length.
    KZS_VECTOR w = Mul(Add(u, wallC.orientedNormal), 0.5f);
    if (fabsf(w.y) < 0.001f) w.y = 0.0f;
    w = Zero(w) ? KZS_VECTOR{1.0f, 0.0f, 0.0f} : Unit(w);
    KZS_VECTOR oldFwd = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&oldFwd, d);
    KZS_ANGLE ax = 0, az = 0;
    VecToAnglesXZ(&ax, &az, w.x, w.y, w.z);
    KZS_VECTOR newFwd = {1.0f, 0.0f, 0.0f};
    // The new tilt with the old heading shows how far the tilt alone swings the forward direction;
    // the signed angle back to oldFwd is then added to the heading.
    VecLocalToWorldAngles(&newFwd, ax, d->ang[1], az);
    const KZS_VECTOR cr = Cross(newFwd, oldFwd);
    f32 sn = Len(cr);
    // Rounding can lift the length just above 1, where asinf would return NaN.
    if (sn > 1.0f) sn = 1.0f;
    KZS_ANGLE turn = kzFloatToInt(asinf(sn) * KZ_RADIANS_TO_ANGLE);
    if (Dot(cr, w) < 0.0f) turn = -turn;
    d->ang[0] = ax & 0xFFFF;
    d->ang[1] = (d->ang[1] + turn) & 0xFFFF;
    d->ang[2] = az & 0xFFFF;
    // The heading's target stays the steering's.
    mv->target[0] = d->ang[0];
    mv->target[2] = d->ang[2];
    pw->up = wallC.orientedNormal;
    KZS_VECTOR point = wallC.planePoint;
    if (const PlayerCarryRecord* r = CarryOf(pw)) {
        point = Add(point, r->move);
        for (s32 i = 0; i < 3; i++)
            d->ang[i] = (d->ang[i] + r->angleDelta[i]) & 0xFFFF;
    }
    pw->carrier = wallE.owner;
    // Within 0.3 of the contact point the player stays put and loses all speed.
    if (Len(Sub(point, d->pos)) > 0.3f) {
        d->pos = point;
    } else {
        pw->spd = {0.0f, 0.0f, 0.0f};
        mv->velocity = {0.0f, 0.0f, 0.0f};
    }
    q->move = {0.0f, 0.0f, 0.0f};
    d->status |= PLST_GROUND;
    pw->floorObj = wallE.object;
    pw->surfaceFlags = wallE.flags;
    return result;
}
