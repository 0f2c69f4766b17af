// Hero-type module: the two dashes that follow objects rather than the stick. The ring-line dash
// (action 59) carries the player from ring to ring along a line of rings; the charged dash
// (action 60), after a full spin charge with the upgrade, sends the player through the nearby
// attackable objects one after the other.
#include <cmath>

#include "src/c_colli.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player_accel.h"
#include "src/player_colli.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_request.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {

// The top speed toward a ring, and also the upward speed at the start of the charged dash.
constexpr f32 kDashMax = 16.0f;
// Serves both as the slowest approach to a ring and as the limit on speed when a ring dash breaks
// off.
constexpr f32 kLowSpeed = 2.0f;
constexpr f32 kChargedSpeed = 10.0f;

// There are two near lists: player 0 reads the first, any other player number the second.
s32 ListOf(const PlayerWork* pw) {
    return pw->pl == 0 ? 0 : 1;
}

KZS_VECTOR BodyCentre(const TaskData1* d) {
    const ColliInfo* ci = d->colli;
    return ci && ci->shapes && ci->shapeCount ? ci->shapes[0].centre : d->pos;
}

// A vector scaled down to length l when it is longer.
KZS_VECTOR CapLength(KZS_VECTOR v, f32 l) {
    // A vector of (0, 6, 8) capped to 2 becomes (0, 1.2, 1.6). For a limit of zero or more, the
    // test also keeps a zero vector away from the division.
    const f32 n = plv::Len(v);
    return n > l ? plv::Mul(v, l / n) : v;
}

// Undoes what TarvoRingDashStart set up: the grace timer, the 0x400 bit and the sound. It leaves
// the action alone, so callers choose the next one themselves.
void DashOver(TaskData1* d, TarvoWork* tw) {
    tw->actTimer2 = 0;
    d->status &= (u16)~0x400;
    SeStop(d, 8210);
}

KZS_VECTOR AimPoint(const TaskData1* o) {
    // Reads the first shape unchecked, so the caller must have made sure there is one. A shape
    // without the world attribute is relative to its object and needs pos added.
    const ColliShape& s = o->colli->shapes[0];
    return (s.attr & COLLI_ATTR_WORLD) ? s.centre : plv::Add(s.centre, o->pos);
}

} // namespace

// Returns the ring nearest by the list's own distSq among those within range and ahead of the
// body, or nullptr. A returned ring is sure to have a shape, which TarvoRingDashStep relies on.
const TaskData1* TarvoRingFind(TarvoWork* tw, TaskData1* d, f32 range) {
    const ColliNearEntry* list = NearRings[ListOf(&tw->head)];
    if (!list[0].data1) return nullptr;
    KZS_VECTOR facing = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&facing, d);
    const KZS_VECTOR from = BodyCentre(d);
    const TaskData1* best = nullptr;
    f32 bestDist = 0.0f;
    for (const ColliNearEntry* e = list; e < list + NEAR_RINGS_MAX && e->data1; e++) {
        const ColliInfo* ci = e->data1->colli;
        if (!ci || !ci->shapes || ci->shapeCount == 0) continue;
        const KZS_VECTOR aim = plv::Sub(plv::Add(e->data1->pos, ci->shapes[0].centre), from);
        if (plv::Len(aim) > range) continue;
        const KZS_VECTOR u = plv::Unit(aim);
        // 0x3000 is 67.5 degrees, so rings beside or behind the body are skipped and the dash does
        // not turn back to one it has passed.
        if (VecAngleBetween(nullptr, &u, &facing) > 0x3000) continue;
        if (!best || e->distSq < bestDist) {
            best = e->data1;
            bestDist = e->distSq;
        }
    }
    return best;
}

void TarvoRingDashOffer(TaskData1* d, TarvoWork* tw) {
    const PlayerWork* pw = &tw->head;
    // Either of the two upgrade bits is enough. Actions above 58 are shut out, which includes both
    // dashes, so a running dash is not offered again.
    if (!(pw->upgrades & 0x10001) || (d->status & PLST_HOLDING) || d->action > 58) return;
    if (TarvoRingFind(tw, d, 32.0f)) figrule::Offer(&tw->head, 59);
}

void TarvoRingDashStart(TarvoWork* tw, TaskData1* d) {
    d->action = 59;
    TarvoMotion(&tw->head, 87);
    // The grace count: TarvoRingDashRule lowers it on each pass and ends the dash at zero, while
    // the step tops it up as long as a ring is in sight.
    tw->actTimer2 = 10;
    tw->actTimer = 0;
    tw->dashRings = 0;
    tw->head.spd.x = kDashMax;
    d->status = (u16)((d->status & ~PLST_FREE) | 0x400);
    TarvoSe(d, 8210);
}

void TarvoDashGhost(TaskData1* d, TarvoWork* tw) {
    const PlayerWork* pw = &tw->head;
    if (TwoPlayerMode || (GameFrameCount & 1) || d->index != 0) return;
    KZS_OBJECT* body = PlayerModelTbl[30].model;
    if (!body) return;
    // Returning here needs no pop, because the push failed; after this point the pop at the end
    // must be reached to keep the stack balanced.
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    *m = kzUnitMatrix;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZ(m, d->ang[2]);
    if (d->ang[0]) kzRotateX(m, d->ang[0]);
    kzRotateY(m, 0x8000 - d->ang[1]);
    PlayerAfterimageCreate(body, nullptr, tw->texList, 0.0f, pw->pl);
    kzPopMatrix();
}

// Moves the body for one frame of the ring dash: toward the ring found, or on along the slope when
// there is none. The collision result may then end the dash.
void TarvoRingDashStep(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    PlayerWork* pw = &tw->head;
    PlayerWork64* m = PlayerMove(w);
    const TaskData1* ring = TarvoRingFind(tw, d, 32.0f);
    if (!ring) {
        // With fewer than two rings taken and none even within 64, there is no line to follow.
        // Clearing the grace count makes the next rule pass end the dash.
        if (tw->dashRings < 2 && !TarvoRingFind(tw, d, 64.0f)) {
            pw->spd = CapLength(pw->spd, kLowSpeed);
            tw->actTimer2 = 0;
        }
        PlayerSlopeAccel(d, w, pw);
        PlayerMoveIntegrate(d, pw, w);
    } else {
        if (tw->actTimer2 < 5) tw->actTimer2 = 5;
        const KZS_VECTOR point = plv::Add(ring->pos, ring->colli->shapes[0].centre);
        const KZS_VECTOR aim = plv::Sub(point, BodyCentre(d));
        KZS_ANGLE h = kzAngleFromRadians(atan2f(aim.z, aim.x));
        if (GravityDir.y > 0.0f) h = 0x8000 - h;
        // The heading turns toward the ring by steps of up to 6144, or 33.75 degrees, while the
        // velocity below points straight at it.
        d->ang[1] = AngleApproach(d->ang[1], h, 6144) & 0xFFFF;
        m->target[1] = d->ang[1];
        f32 distSq = 0.0f;
        for (const ColliNearEntry* e = NearRings[ListOf(pw)]; e->data1; e++)
            if (e->data1 == ring) distSq = e->distSq;
        // The speed follows the distance, held between 2 and 16: a distSq of 100 gives 10. Slowing
        // near the ring keeps the body from overshooting it.
        const f32 speed = fmaxf(kLowSpeed, fminf(kDashMax, sqrtf(distSq)));
        // Within 1 unit the aim is too short to give a steady direction, so the present course is
        // kept.
        const KZS_VECTOR dir = plv::Len(aim) <= 1.0f ? plv::Unit(m->velocity) : plv::Unit(aim);
        m->velocity = plv::Mul(dir, speed);
        KZS_VECTOR local = m->velocity;
        VecWorldToLocal(&local, d);
        pw->spd = local;
    }
    const s32 r = PlayerColliStep(d, w, pw);
    if (r == PLCOLLI_STOPPED) {
        if (pw->baseChar == PLBASE_HERO) TarvoSeAt(d, 12300);
        if (pw->baseChar == PLBASE_RIVAL) TarvoSeAt(d, 12318);
        VibStart(pw->pl, 7, 0, 3);
        d->action = 16;
        TarvoMotion(pw, 24);
        DashOver(d, tw);
        CrashStarSpawn(pw->pl);
    } else if (r != PLCOLLI_NONE) {
        VibStart(pw->pl, 15, 0, 6);
        d->action = 10;
        TarvoMotion(pw, 15);
        DashOver(d, tw);
        const bool fast = plv::Len(m->velocity) > kLowSpeed;
        // A velocity above 2 is cut to 2, and one of 2 or less is stopped entirely: 5 becomes 2,
        // 1.5 becomes 0.
        m->velocity = fast ? CapLength(m->velocity, kLowSpeed) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        pw->spd =
            plv::Len(pw->spd) > kLowSpeed ? CapLength(pw->spd, kLowSpeed) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        TarvoDashGhost(d, tw);
        // Returning here skips PlayerSpeedToLocal, so the local speed just set is not replaced.
        return;
    }
    PlayerSpeedToLocal(d, w, pw);
    TarvoDashGhost(d, tw);
}

void TarvoRingDashRule(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) {
        DashOver(d, tw);
        if (pw->spd.x > kLowSpeed) pw->spd.x = kLowSpeed;
        return;
    }
    // Taken before the decrement, so a count of 1 still allows this pass and the dash ends on the
    // next one.
    const s16 grace = tw->actTimer2;
    if (tw->actTimer2 > 0) tw->actTimer2--;
    // actTimer restarts at every ring touched, so this also ends a dash that has gone over 360
    // passes without one.
    if (grace >= 1 && tw->actTimer++ <= 360) {
        const ColliInfo* ci = d->colli;
        const Task* hit = ci && ci->lastOther ? ci->lastOther->owner : nullptr;
        const TaskData1* o = hit ? hit->data1 : nullptr;
        if (o && o->kind == 21) {
            d->action = 10;
            TarvoMotion(pw, 15);
            pw->spd.x = 0.0f;
            DashOver(d, tw);
            return;
        }
        if (o && o->kind == NEAR_RING_KIND) {
            tw->actTimer = 0;
            if (tw->dashRings == 0) {
                tw->ringLast = o->pos;
                tw->dashRings = 1;
            } else if (plv::Len(plv::Sub(o->pos, tw->ringLast)) > 0.5f) {
                tw->dashRings++;
                tw->ringLast = o->pos;
            }
        }
        KZS_VECTOR prev{};
        // Moving 1.5 or less since the recorded position counts as being stuck.
        if (PlayerHistoryGet(pw->pl, &prev, nullptr, 1) && plv::Len(plv::Sub(d->pos, prev)) <= 1.5f) {
            d->action = 12; // stuck: a brake turn
            TarvoMotion(pw, 18);
            pw->motion.next = 0;
            if (pw->spd.x > kLowSpeed) pw->spd.x = kLowSpeed;
            DashOver(d, tw);
        }
        return;
    }
    d->action = 10;
    TarvoMotion(pw, 15);
    if (PlayerFacingVsStick(d, pw) >= 2 && tw->dashRings >= 2) {
        // Out of a line of rings at the dash speed.
        pw->spd.x = pw->phys.dashSpeed;
        // spd.x was just set, so there is a direction to normalise. The whole vector ends up
        // dashSpeed long: with 3 and a side speed of 4, (3, 0, 4) becomes (1.8, 0, 2.4).
        pw->spd = plv::Mul(plv::Unit(pw->spd), pw->phys.dashSpeed);
    } else {
        pw->spd = CapLength(pw->spd, kLowSpeed);
    }
    DashOver(d, tw);
}

// ---- Charged dash ----

const TaskData1* TarvoChargedTarget(TarvoWork* tw, TaskData1* d) {
    // Besides finding the nearest target, this clears actTimer while action 60 runs, so calling it
    // has a side effect.
    PlayerWork* pw = &tw->head;
    if (d->action == 60) tw->actTimer = 0;
    const ColliNearEntry* list = NearTargets[ListOf(pw)];
    if (!list[0].data1 || StageNumber == 90) return nullptr;
    const TaskData1* best = nullptr;
    // The square of 400, the reach for listed objects when there is no other player.
    f32 bestDist = 160000.0f;
    const s32 other = PlayerFindOther(pw->pl);
    if (other >= 0 && PlayerData1Tbl[other]) {
        const KZS_VECTOR v = plv::Sub(PlayerData1Tbl[other]->pos, d->pos);
        best = PlayerData1Tbl[other];
        // The other player becomes the first candidate at any distance, and a listed object must
        // then be closer to win. With an empty list the function has already returned, so the
        // other player alone is no target.
        bestDist = plv::Dot(v, v);
    }
    for (const ColliNearEntry* e = list; e < list + NEAR_TARGETS_MAX && e->data1; e++) {
        const ColliInfo* ci = e->data1->colli;
        if (!ci || (ci->kind != 2 && ci->kind != 3) || !ci->shapes || ci->shapeCount == 0) continue;
        if (e->distSq < bestDist) {
            best = e->data1;
            bestDist = e->distSq;
        }
    }
    return best;
}

void TarvoChargedOffer(TaskData1* d, TarvoWork* tw) {
    if (!(d->status & 0x200)) return;
    if (!TarvoActionHeld(&tw->head)) d->status &= (u16)~0x200; // released: the charge is spent
    // This still runs on the frame that cleared the bit, so letting go of the button with a target
    // near does make the offer.
    if (TarvoChargedTarget(tw, d)) figrule::Offer(&tw->head, 60);
}

void TarvoChargedStart(TarvoWork* tw, TaskData1* d) {
    PlayerWork* pw = &tw->head;
    d->status &= (u16)~0x200;
    d->action = 60;
    // The launch goes up along the body's own y axis; TarvoChargedStep keeps this speed while
    // lockedFrames is below 2 before it begins homing.
    pw->spd.y = kDashMax;
    TarvoMotion(pw, 12);
    d->status |= 0x500;
    TarvoSe(d, 8210);
    const s32 voice = pw->charId == LIRRA_ID    ? 12324
                      : pw->charId == TARVO_ID  ? 12296
                      : pw->charId == DRAVIK_ID ? 12314
                                                : 0;
    if (voice) TarvoSeAt(d, voice);
    tw->lockedFrames = 0;
    if (d->colli && d->colli->shapes)
        d->colli->shapes[0].state = (u8)((d->colli->shapes[0].state & ~0xF) | 0xF);
}

// Returns 1 when it has set the velocity itself, and 0 when no target is left and it has already
// moved the body with ordinary ground acceleration.
s32 TarvoChargedStep(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    PlayerWork* pw = &tw->head;
    PlayerWork64* m = PlayerMove(w);
    const TaskData1* target = TarvoChargedTarget(tw, d);
    if (!target) {
        pw->spd.x *= 0.9f;
        PlayerGroundAccel(d, w, pw);
        PlayerMoveIntegrate(d, pw, w);
        return 0;
    }
    if (tw->lockedFrames < 2) { // the launch
        KZS_VECTOR v = pw->spd;
        VecLocalToWorld(&v, d);
        m->velocity = v;
        return 1;
    }
    const bool shaped = target->colli && target->colli->shapes && target->colli->shapeCount;
    KZS_VECTOR aim = plv::Sub(shaped ? AimPoint(target) : target->pos, d->pos);
    // Exactly on the target there is no direction to take, so the aim becomes straight up against
    // gravity.
    aim = plv::Zero(aim) ? plv::Mul(GravityDir, -1.0f) : plv::Unit(aim);
    const KZS_VECTOR cur = plv::Zero(m->velocity) ? aim : plv::Unit(m->velocity);
    // The pull toward the target grows from 2 to 3 over 256 frames and starts over, and wc keeps
    // the sum at 10. At frame 0, a stick magnitude of 1 changes 2 and 8 into 4 and 6, a tighter
    // turn.
    f32 wa = (f32)(tw->lockedFrames % 256) / 255.0f + 2.0f;
    f32 wc = 10.0f - wa;
    f32 mag = 0.0f;
    if (PlayerGetStick(d, pw, nullptr, &mag)) {
        wa += 2.0f * mag;
        wc -= 2.0f * mag;
    }
    KZS_VECTOR dir = plv::Add(plv::Mul(aim, wa), plv::Mul(cur, wc));
    // Aim and course can cancel out when they are opposite and weighted alike; the present course
    // is then kept, as a zero vector has no direction.
    dir = plv::Zero(dir) ? cur : plv::Unit(dir);
    m->velocity = plv::Mul(dir, kChargedSpeed);
    KZS_VECTOR local = m->velocity;
    VecWorldToLocal(&local, d);
    pw->spd = local;
    return 1;
}

void TarvoChargedRule(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    // The dash goes on from target to target until none is found or the action button is pressed
    // again.
    if (TarvoChargedTarget(tw, d) && !TarvoActionPressed(pw)) return;
    d->action = 10;
    TarvoMotion(pw, 15);
    d->status &= (u16)~0x500;
    PlayerMove(w)->velocity = plv::Mul(GravityDir, pw->phys.jumpSpeed);
    pw->spd = {0.0f, pw->phys.jumpSpeed, 0.0f};
}
