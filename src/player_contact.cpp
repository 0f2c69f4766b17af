// Contact and held objects (see player_contact.h).
#include "src/player_contact.h"

#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/player_motion.h"
#include "src/player_steer.h"
#include "src/player_file.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

// Chooses the object a player touches from the collision hits, tells from its kind what may be
// done with it, and moves the player or the object in answer. PlayerHoldCheck answers for the held
// object while the holding bit is set and otherwise goes through PlayerContactFind, which keeps
// its choice in pw->contact. The vector, push and orbit functions read that pointer, so a find
// must come before them, and PlayerPreExec empties it again. The wall and carry searches and the
// wall slide work from the collision record instead.
s32 PlayerOrbitFlag;

namespace {

KZS_ANGLE AngleOf(f32 radians) {
    return kzFloatToInt(radians * KZ_RADIANS_TO_ANGLE);
}

// The partner shape a hit entry touched (shape 0 when the index is out of range).
const ColliShape* TouchedShape(const ColliHit& hit) {
    if (!hit.other || !hit.other->data1 || !hit.other->data1->colli) return nullptr;
    const ColliInfo* ci = hit.other->data1->colli;
    if (!ci->shapes || ci->shapeCount == 0) return nullptr;
    return &ci->shapes[hit.otherShape < ci->shapeCount ? hit.otherShape : 0];
}

// The player's collision record with flags 0x4 and 0x10 and no hit bit in the status.
const ColliInfo* PushableColli(const TaskData1* data1) {
    if (!data1 || !data1->colli || (data1->status & PLST_HIT)) return nullptr;
    const ColliInfo* ci = data1->colli;
    if ((ci->flags & (COLLI_SIDE | COLLI_PUSHED)) != (COLLI_SIDE | COLLI_PUSHED)) return nullptr;
    return ci;
}

// The last hit partner whose touched shape passes the test and whose collision flags have 0x4.
template <class Test> Task* LastPartner(const TaskData1* data1, Test test) {
    const ColliInfo* ci = PushableColli(data1);
    if (!ci) return nullptr;
    Task* found = nullptr;
    for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
        const ColliHit& h = ci->hits[i];
        const ColliShape* s = TouchedShape(h);
        if (!s || !(h.other->data1->colli->flags & COLLI_SIDE)) continue;
        // There is no break, so a later match replaces an earlier one and the last in list order
        // wins.
        if (test(*s)) found = h.other;
    }
    return found;
}

bool Alive(const Task* t) {
    return t && t->exec != TaskRelease;
}

} // namespace

s32 PlayerObjectResponse(const TaskData1* objData1, const PlayerWork* pw, const TaskData1* playerData1) {
    if (!objData1 || !pw) return 0;
    if (pw->baseChar > 5 && pw->baseChar != 8) return 0;
    switch (objData1->kind) {
    case 10:
    case 12:
        return PLRESP_CIRCLE;
    case 11: {
        if (playerData1 && !(playerData1->status & PLST_HOLDING) && PlayerTaskTbl[pw->pl]) {
            Task* t = PlayerTaskTbl[pw->pl];
            // A kind 11 object is not pushed while the empty-handed player has a tag 14 hit
            // without a tag 15 hit. Without playerData1 this exception is not tested.
            if (ColliHitByTag(t, 14) && !ColliHitByTag(t, 15)) return 0;
        }
        return PLRESP_PUSH;
    }
    case 13:
        return PLRESP_13;
    case 14:
        return PLRESP_14;
    default:
        return 0;
    }
}

Task* PlayerFrontObjectFind(Task* playerTask, KZS_ANGLE facing) {
    if (!playerTask || !playerTask->data1 || !playerTask->data1->colli) return nullptr;
    const TaskData1* d = playerTask->data1;
    const ColliInfo* ci = d->colli;
    Task* best = nullptr;
    f32 bestDist = 1000000.0f;
    for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
        Task* o = ci->hits[i].other;
        if (!o || !o->data1) continue;
        const ColliInfo* oc = o->data1->colli;
        if (oc && oc->shapes && oc->shapeCount && oc->shapes[0].form == 18) continue;
        const f32 dx = o->data1->pos.x - d->pos.x, dz = o->data1->pos.z - d->pos.z;
        // The angle runs from +z toward +x, so an object straight along +x lies at 0x4000. The
        // facing passed in must use the same measure.
        const KZS_ANGLE dir = AngleOf(atan2f(dx, dz));
        // Half a turn is 0x8000, so 0x3000 allows 67.5 degrees to either side.
        if (AngleDistance(dir, facing) > 0x3000) continue;
        const f32 dist =
            sqrtf(dx * dx + dz * dz + (o->data1->pos.y - d->pos.y) * (o->data1->pos.y - d->pos.y));
        if (dist < bestDist) {
            bestDist = dist;
            best = o;
        }
    }
    return best;
}

s32 PlayerContactFind(PlayerWork* pw, TaskData1* data1) {
    if (pw->contact) return PlayerObjectResponse(pw->contact->data1, pw, data1);
    // ang[1] is measured from +x, so it is converted to the +z measure of the search: heading 0
    // becomes 0x4000, which is +x.
    Task* o = PlayerFrontObjectFind(PlayerTaskTbl[pw->pl], (KZS_ANGLE)(0x4000 - data1->ang[1]));
    if (!o || !o->data1 || !(o->data1->status & 0x40) || (o->data1->status & 0x8000)) return 0;
    const s32 r = PlayerObjectResponse(o->data1, pw, data1);
    // Only an object with a response is stored, so one of another kind does not block a later
    // search.
    if (r) pw->contact = o;
    return r;
}

s32 PlayerHoldCheck(PlayerWork* pw, TaskData1* data1) {
    if (data1->status & PLST_HOLDING) {
        // The vector, push and orbit functions read pw->contact, so the held object is put there
        // when it is empty.
        if (!pw->contact) pw->contact = pw->held;
        Task* h = pw->held;
        if (!Alive(h) || !h->work64 || !h->data1 || !h->data1->colli) return 0;
        return PlayerObjectResponse(h->data1, pw, data1);
    }
    if (data1->colli && (data1->colli->flags & (COLLI_HIT | COLLI_SIDE)) == (COLLI_HIT | COLLI_SIDE) &&
        !(data1->status & PLST_HIT))
        return PlayerContactFind(pw, data1);
    return 0;
}

// Reads pw->contact without searching, so a touched object counts only after PlayerContactFind has
// stored it.
s32 PlayerHeldKind10(TaskData1* data1, PlayerWork* pw) {
    const Task* o = nullptr;
    if (data1->status & PLST_HOLDING)
        o = pw->held;
    else if (data1->colli && (data1->colli->flags & (COLLI_HIT | COLLI_SIDE)) == (COLLI_HIT | COLLI_SIDE) &&
             !(data1->status & PLST_HIT))
        o = pw->contact;
    return o && o->data1 && o->data1->kind == 10 ? PLRESP_CIRCLE : 0;
}

// Gives the unit direction from the object to the player, height included. It returns 0 and leaves
// out unwritten without a contact or when both positions are equal, as no direction exists then.
s32 PlayerContactVector(const PlayerWork* pw, const TaskData1* data1, KZS_VECTOR* out) {
    if (!pw->contact || !pw->contact->data1) return 0;
    KZS_VECTOR v = {data1->pos.x - pw->contact->data1->pos.x, data1->pos.y - pw->contact->data1->pos.y,
                    data1->pos.z - pw->contact->data1->pos.z};
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return 0;
    kzUnitVector(&v);
    *out = v;
    return 1;
}

void PlayerPushContact(TaskData1* data1, PlayerWork* pw) {
    KZS_VECTOR v;
    if (!PlayerContactVector(pw, data1, &v) || !pw->contact->work64) return;
    v.y = 0.0f;
    kzUnitVector(&v);
    const f32 n = (f32)PlayerMotionFrameCount(&pw->motion, pw->motion.cur);
    const f32 b = pw->motion.frame;
    f32 f = 0.0f;
    // The strength climbs from 0 to 1 at mid-motion and falls back to 0: with 40 frames, frame 10
    // gives 0.5, frame 20 gives 1 and frame 30 gives 0.5 again.
    if (n > 0.0f) f = b < n * 0.5f ? b / (n * 0.5f) : (n - b) / (n * 0.5f);
    PlayerWork64* mv = PlayerMove(pw->contact->work64);
    mv->push = {-v.x * f, -v.y * f, -v.z * f};
}

// Turns the player to the contact object and adjusts the distance to it. A result of 1 does not
// mean a move; PlayerOrbitFlag tells that.
s32 PlayerObjectOrbit(TaskWork64* work64, TaskData1* data1, PlayerWork* pw) {
    KZS_VECTOR v;
    if (!PlayerContactVector(pw, data1, &v)) return 0;
    PlayerWork64* mv = PlayerMove(work64);
    mv->target[1] = AngleApproach(mv->target[1], AngleOf(atan2f(-v.z, -v.x)), 2048);
    data1->ang[1] = AngleApproach(data1->ang[1], mv->target[1], 3072);
    const TaskData1* od = pw->contact->data1;
    f32 add;
    switch (od->kind) {
    case 11:
        add = 2.55f;
        break;
    case 12:
        add = 12.5f;
        break;
    case 13:
        add = 2.25f;
        break;
    case 10:
    case 14:
        add = 2.22f;
        break;
    default:
        return 0;
    }
    const ColliInfo* ci = data1->colli;
    const f32 r0 = (ci && ci->shapes && ci->shapeCount) ? ci->shapes[0].a : pw->phys.radius;
    const f32 R = r0 + add;
    // The centre of the first shape, in the space the shape keeps it in (the player modules place
    // their bodies in world space).
    KZS_VECTOR c = data1->pos;
    if (ci && ci->shapes && ci->shapeCount) ColliShapeWorldCenter(data1, &ci->shapes[0], &c);
    const f32 dx = od->pos.x - c.x, dz = od->pos.z - c.z;
    const f32 h = sqrtf(dx * dx + dz * dz);
    if (h < R) return 1;
    // Within one unit of R, or from any distance beyond it in stage 90, the player is put on the
    // circle. With the object at x = 10, the centre at 0 and R = 9.5, x becomes 0.5.
    if (StageNumber == 90 || fabsf(h - R) < 1.0f) {
        data1->pos.x = od->pos.x - R * dx / h;
        data1->pos.z = od->pos.z - R * dz / h;
    } else {
        // Farther out, the player closes in by at most one unit a call, since v has length 1.
        data1->pos.x -= v.x;
        data1->pos.z -= v.z;
    }
    PlayerOrbitFlag = 1;
    return 1;
}

Task* PlayerColliFindCarry(Task* task) {
    if (!task || !task->data1) return nullptr;
    return LastPartner(task->data1, [](const ColliShape& s) { return !(s.attr & 0x2000); });
}

Task* PlayerWallObjectFind(TaskData1* data1) {
    return LastPartner(data1, [](const ColliShape& s) { return (s.pushMask & 0x1) != 0; });
}

// Redirects a grounded player's velocity along the surface touched, keeping its full speed instead
// of losing the part that ran into the wall: (3, 0, 4) along +x becomes (5, 0, 0).
void PlayerWallSlide(PlayerWork* pw, TaskData1* data1, KZS_VECTOR* velocity) {
    if (!(data1->status & PLST_GROUND) || pw->spd.y > 0.0f || !PushableColli(data1)) return;
    const f32 speed = kzVectorLength(velocity);
    if (speed < 1.0f) return;
    KZS_VECTOR n = data1->colli->contactDir;
    if (StageNumber == 90) n.y = 0.0f;
    if (kzUnitVector(&n) == 0.0f) return;
    // The normal is stored before the last early return, so it can change while velocity and
    // heading stay as they were.
    pw->wallNormal = n;
    KZS_VECTOR d;
    kzOuterProduct(&n, &d, &pw->up);
    if (kzInnerProduct(&d, velocity) < 0.0f) d = {-d.x, -d.y, -d.z};
    if (kzUnitVector(&d) == 0.0f) return;
    // The heading turns with the velocity, by the angle between its old and new ways about up.
    s32 turn = 0;
    PlayerFloorTurn(pw, *velocity, d, &turn);
    *velocity = {d.x * speed, d.y * speed, d.z * speed};
    data1->ang[1] = (u16)(data1->ang[1] + turn);
    PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[pw->pl]);
    if (mv) {
        // More than 0x6000, or 135 degrees, off the wanted heading, the body is turned by half a
        // turn before that heading is taken from it.
        if (AngleDistance(data1->ang[1], mv->target[1]) > 0x6000)
            data1->ang[1] = (u16)(data1->ang[1] + 0x8000);
        mv->target[1] = data1->ang[1];
    }
}

void PlayerPlaceObject(PlayerWork* pw, Task* objTask, TaskData1* data1) {
    if (!objTask || !objTask->data1) return;
    TaskData1* od = objTask->data1;
    // The object's body: shape 0, unless shape 0 pushes nothing (a garden object's wide notice
    // range), then its first shape that pushes something.
    const ColliInfo* oc = od->colli;
    const ColliShape* body = nullptr;
    if (oc && oc->shapes && oc->shapeCount) {
        body = &oc->shapes[0];
        // The condition tests shape 0 on each pass, so the search runs only when that shape pushes
        // nothing; if no shape pushes, shape 0 stays.
        for (s32 i = 0; i < oc->shapeCount && !(oc->shapes[0].pushMask & 0x0F); i++) {
            if (!(oc->shapes[i].pushMask & 0x0F)) continue;
            body = &oc->shapes[i];
            break;
        }
    }
    KZS_VECTOR c = od->pos;
    if (body) ColliShapeWorldCenter(od, body, &c);
    const f32 D = (body ? body->a : 0.0f) + (pw->baseChar == 3 ? 5.0f : pw->phys.radius);
    const f32 dx = c.x - data1->pos.x, dz = c.z - data1->pos.z;
    const f32 h = sqrtf(dx * dx + dz * dz);
    if (h >= D || h == 0.0f) return;
    // The body's centre is moved out to D; the object goes with it.
    od->pos.x += dx / h * D - dx;
    od->pos.z += dz / h * D - dz;
}

s32 PlayerContactIsKind13(TaskData1* data1, PlayerWork* pw) {
    if (!pw->contact) PlayerContactFind(pw, data1);
    return pw->contact && pw->contact->data1 && pw->contact->data1->kind == 13;
}
