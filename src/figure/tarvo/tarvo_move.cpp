// Hero-type module: the moves of its own on the ground and in the air. The action button on the
// ground crouches, somersaults (a slow and a fast chain) and, held, winds up the spin charge that
// is released into a roll; the second jump press in the air dashes, homing in on the nearest
// target ahead and rebounding from what it hits; the grab of a marked target.
#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/figure/tarvo/tarvo_local.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_request.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {

constexpr f32 kFlipSpeed = 1.875f; // first somersault and the soft ends

using figrule::OnGround;

// Either of the two bits in the mask is enough.
bool InLiquid(const PlayerWork* pw) {
    return (pw->probe.upperFlags & 0x2002) != 0;
}

// The surface above is within 5 of the position (and the player is not in a liquid).
bool LowCeiling(const TaskData1* d, const PlayerWork* pw) {
    // With the position at height 10, a surface at 15 or lower counts as low and one at 15.1
    // doesn't.
    return d->pos.y + 5.0f >= pw->probe.upperHeight && !InLiquid(pw);
}

// A gap too low to stand in on level ground: the player somersaults into it by itself.
bool LowGap(const TaskData1* d, const PlayerWork* pw) {
    // LowCeiling measures from the player's position, the second test from the floor: floor and
    // ceiling must be at most 5 apart. The last test keeps slopes out.
    return LowCeiling(d, pw) && pw->probe.floorHeight >= pw->probe.upperHeight - 5.0f && pw->up.y > 0.99f;
}

using tarvo::Vib;

bool HeroOrRival(const PlayerWork* pw) {
    return pw->charId == TARVO_ID || pw->charId == DRAVIK_ID;
}

void FlipSound(const TaskData1* d, const PlayerWork* pw) {
    TarvoSe(d, 8200);
    Vib(pw, 20, 4);
}

// Leaves d->action alone, so the somersault under way is repeated at the slow speed until its
// caller finds headroom. Setting flipNext to 64 drops a follow-up already queued, and the chain
// ends after the repeat unless the button is pressed again.
void EndSoftly(TaskData1* d, TarvoWork* tw) {
    tw->flipNext = 64;
    tw->head.spd.x = kFlipSpeed;
    FlipSound(d, &tw->head);
}

// Common way out of the somersaults. Speed is cut to jogSpeed first, then the stick decides
// between action 64 and running. withMotion is false after the third somersault, whose motion
// entry chains onward by itself.
void FlipEnd(TaskData1* d, TarvoWork* tw, bool withMotion) {
    PlayerWork* pw = &tw->head;
    if (pw->spd.x > pw->phys.jogSpeed) pw->spd.x = pw->phys.jogSpeed;
    if (PlayerFacingVsStick(d, pw) < 3) {
        d->action = 64;
        if (withMotion) {
            TarvoMotion(pw, 94);
            pw->motion.next = 0;
        }
    } else {
        d->action = PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
    }
    // The somersault's status bit is cleared on both paths.
    d->status &= (u16)~0x400;
    tw->actTimer = 0;
}

// Out of a somersault by the jump button: a jump along the stick, or the back-flip.
s32 JumpOut(TarvoWork* tw, TaskWork64* w, TaskData1* d) {
    // With the stick in use the normal jump is tried, and its motion is then replaced by 103. If
    // the stick is idle or the jump check refuses, the player goes backwards at 4 instead. Both
    // ways return 1, as the action has changed.
    PlayerWork* pw = &tw->head;
    if (PlayerStickInUse(d, pw) && TarvoJumpCheck(d, w, tw)) {
        TarvoMotion(pw, 103);
        return 1;
    }
    pw->spd = {-4.0f, 0.0f, 0.0f};
    d->action = 65;
    TarvoMotion(pw, 95);
    pw->motion.next = 0;
    d->status &= (u16)~0x400;
    tw->actTimer = 0;
    return 1;
}

void FastFlipStart(TaskData1* d, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    d->action = 66;
    TarvoMotion(pw, 96);
    d->status |= 0x400;
    tw->actTimer = 0;
    // flipNext holds the number of the action that follows. 3 is the spin charge, kept for as long
    // as the button stays held without a new press.
    tw->flipNext = 3;
    pw->spd.x = kFlipSpeed;
    TarvoSe(d, 8200);
    Vib(pw, 20, 4);
}

void FlipStart(TaskData1* d, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    // Speed on entry picks the chain: up to jogSpeed the slow one (61, 62, 63), above it the fast
    // one (66, 67, 68). Both set the speed to kFlipSpeed, whatever it was before.
    if (pw->spd.x <= pw->phys.jogSpeed) {
        d->action = 61;
        TarvoMotion(pw, 91);
        d->status |= 0x400;
        tw->actTimer = 0;
        tw->flipNext = 3;
        pw->spd.x = kFlipSpeed;
    } else {
        FastFlipStart(d, tw);
    }
    TarvoSeAt(d, pw->charId == LIRRA_ID ? 12321 : pw->baseChar == PLBASE_RIVAL ? 12306 : 12288);
    Vib(pw, 15, 6);
    // The frames counted by Crouch are used up here, so they can't start another somersault later.
    tw->holdFrames = 0;
}

// The first somersault of either chain (61, 66).
s32 FirstFlip(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    PlayerWork* pw = &tw->head;
    const bool fast = d->action == 66;
    const u8 second = fast ? 67 : 62;
    tw->actTimer++;
    if (TarvoJumpPressed(pw)) return JumpOut(tw, w, d);
    // A press queues the second somersault, and letting go afterwards doesn't cancel it. Letting
    // go without a press changes 3 to 64. In action 61, a press on frame 5 sets 62, and it is
    // still 62 when the motion is done.
    if (TarvoActionPressed(pw))
        tw->flipNext = second;
    else if (!TarvoActionHeld(pw) && tw->flipNext != second)
        tw->flipNext = 64;
    if (!(pw->motion.flags & PLMOT_FLAG_DONE)) return 0;
    if (!fast && LowCeiling(d, pw)) {
        TarvoMotion(pw, 91);
        tw->actTimer = 0;
        EndSoftly(d, tw);
        return 0;
    }
    // The fast somersault lasts at least 42 counts. If its motion is done earlier it restarts with
    // the timer at 40, so the time limit is met two calls later and the motion alone decides from
    // then on.
    if (fast && (tw->actTimer < 42 || LowCeiling(d, pw))) {
        TarvoMotion(pw, 96);
        tw->actTimer = 40;
        EndSoftly(d, tw);
        return 0;
    }
    // The queued number becomes the action before it is examined; the charge start and FlipEnd
    // then write their own action over it.
    d->action = tw->flipNext;
    if (d->action == 3) {
        TarvoSpinChargeStart(tw, d);
    } else if (d->action == 64) {
        FlipEnd(d, tw, true);
    } else {
        // No motion is requested, because the motion table already chains entry 91 to 92 and 96 to
        // 97.
        pw->spd.x = fast ? 3.125f : 2.5f;
        tw->flipNext = 64;
        tw->actTimer = 0;
        FlipSound(d, pw);
    }
    return 1;
}

// The second somersault (62, 67).
s32 SecondFlip(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    PlayerWork* pw = &tw->head;
    const bool fast = d->action == 67;
    const u8 third = fast ? 68 : 63;
    tw->actTimer++;
    if (TarvoJumpPressed(pw)) return JumpOut(tw, w, d);
    if (TarvoActionPressed(pw))
        tw->flipNext = third;
    else if (!TarvoActionHeld(pw) && tw->flipNext != third)
        tw->flipNext = 64;
    // Here the end is read from the LAST flag, where FirstFlip waits for DONE.
    if (!(pw->motion.flags & PLMOT_FLAG_LAST)) return 0;
    if (LowCeiling(d, pw)) {
        TarvoMotion(pw, 91);
        tw->actTimer = 0;
        EndSoftly(d, tw);
        return 0;
    }
    // FirstFlip left flipNext at 64, so without a press during this somersault the chain stops
    // here.
    d->action = tw->flipNext;
    if (d->action == third) {
        pw->spd.x = fast ? 3.0f : 2.5f;
        tw->flipNext = 64;
        tw->actTimer = 0;
        TarvoSe(d, 8201);
        if (pw->charId == TARVO_ID) TarvoSeAt(d, 12298);
        if (pw->charId == DRAVIK_ID) TarvoSeAt(d, 12316);
        Vib(pw, 15, 6);
    } else {
        FlipEnd(d, tw, true);
    }
    return 1;
}

// The third somersault (63, 68).
s32 ThirdFlip(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    PlayerWork* pw = &tw->head;
    tw->actTimer++;
    if (TarvoJumpPressed(pw)) return JumpOut(tw, w, d);
    if (!(pw->motion.flags & PLMOT_FLAG_LAST)) return 0;
    // The fast third somersault spans two chained motions, 98 and then 99. Without this test the
    // end of 98 would already finish the action.
    if (d->action == 68 && pw->motion.request != 99) return 0;
    if (LowCeiling(d, pw)) {
        TarvoMotion(pw, 91);
        tw->actTimer = 0;
        EndSoftly(d, tw);
        return 0;
    }
    FlipEnd(d, tw, false);
    return 1;
}

// The crouch of every other ground action: the action button counts holdFrames.
s32 Crouch(TarvoWork* tw, TaskData1* d) {
    PlayerWork* pw = &tw->head;
    // A new press starts the count at 1. A button that was already down while the count was 0
    // isn't counted, so holding on after a count has been dropped does nothing.
    if (TarvoActionPressed(pw)) {
        tw->holdFrames = 1;
        return 0;
    }
    if (TarvoActionHeld(pw) && tw->holdFrames > 0) {
        tw->holdFrames++;
        // Frames 2 to 24 of a hold crouch. On the 25th the hero and the rival start the spin
        // charge, while the others lose the count and need a new press.
        if (tw->holdFrames <= 24) {
            d->status |= 0x400;
            return 0;
        }
        tw->holdFrames = 0;
        if (!HeroOrRival(pw)) return 0;
        TarvoSpinChargeStart(tw, d);
        return 1;
    }
    // Reached once the button is up or no count is running. A hold of 3 frames or more turns into
    // a somersault on release, a shorter tap is dropped, and a low gap needs no button at all.
    if (tw->holdFrames >= 3 || LowGap(d, pw)) {
        FlipStart(d, tw);
        return 1;
    }
    tw->holdFrames = 0;
    if (d->action == 64) d->status &= (u16)~0x400;
    return 0;
}

// Both sounds are stopped because TarvoSpinCharge keeps one or the other going depending on the
// upgrades.
void ChargeEnd(TaskData1* d, TarvoWork* tw) {
    tw->lockedFrames = 0;
    TarvoUnroll(d, &tw->head);
    SeStop(d, 8206);
    SeStop(d, 8209);
}

// Player 0 has a list of near targets to himself; the other players use list 1.
s32 NearList(const PlayerWork* pw) {
    return pw->pl == 0 ? 0 : 1;
}

KZS_ANGLE HeadingTo(const KZS_VECTOR& v) {
    KZS_ANGLE h = kzAngleFromRadians(atan2f(v.z, v.x));
    if (GravityDir.y > 0.0f) h = 0x8000 - h; // gravity pointing up mirrors the heading
    return h & 0xFFFF;
}

// The cast to 16 bits takes the short way round the circle: 0x0100 against 0xFF00 gives 512, not
// 65024.
s32 AngleGap(KZS_ANGLE a, KZS_ANGLE b) {
    const s32 g = (s16)(a - b);
    return g < 0 ? -g : g;
}

// State 1 is the first count of the straight part. The move is made in the same call, so no frame
// passes without motion.
void StraightDash(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    tw->homingState = 1;
    PlayerGroundAccel(d, w, &tw->head);
    PlayerMoveIntegrate(d, &tw->head, w);
}

// Also restarts the cycle of rebound motions by clearing homingHits. Without fallMotion the motion
// now playing is kept.
void DashEnd(TaskData1* d, TarvoWork* tw, bool fallMotion) {
    PlayerWork* pw = &tw->head;
    tw->homingState = 0;
    d->action = PLACT_FALL;
    if (fallMotion) TarvoMotion(pw, PLMOTION_FALL);
    d->status &= (u16)~0x500;
    tw->homingHits = 0;
}

} // namespace

// Chooses standing or running by the forward speed, so a player charging on the spot doesn't end
// up in the run action.
void TarvoUnroll(TaskData1* d, PlayerWork* pw) {
    if (pw->spd.x <= 0.0f) {
        d->action = PLACT_STAND;
        pw->actCount = 0;
    } else {
        d->action = PLACT_RUN;
    }
    TarvoMotion(pw, 26);
    d->status &= (u16)~0x500;
}

// Runs the ground moves by action number, and returns what the handler returned: 1 when it changed
// the action. In the air, while holding something or in stage 90 the hold count is dropped, so a
// half-finished hold can't carry over.
s32 TarvoGroundMoveCheck(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    PlayerWork* pw = &tw->head;
    if (!OnGround(d) || (d->status & PLST_HOLDING) || StageNumber == 90) {
        tw->holdFrames = 0;
        return 0;
    }
    const u8 a = d->action;
    // During these somersaults, contact with an object of kind 21 stops the forward speed while
    // the somersault itself goes on.
    if (a == 61 || a == 62 || a == 66 || a == 67 || a == 68) {
        const ColliInfo* ci = d->colli;
        const Task* hit = ci && ci->lastOther ? ci->lastOther->owner : nullptr;
        if (hit && hit->data1 && hit->data1->kind == 21) pw->spd.x = 0.0f;
    }
    switch (a) {
    case 61:
    case 66:
        return FirstFlip(tw, d, w);
    case 62:
    case 67:
        return SecondFlip(tw, d, w);
    case 63:
    case 68:
        return ThirdFlip(tw, d, w);
    default:
        return Crouch(tw, d);
    }
}

void TarvoSpinChargeStart(TarvoWork* tw, TaskData1* d) {
    PlayerWork* pw = &tw->head;
    d->action = 3;
    TarvoMotion(pw, 11);
    d->status |= 0x500;
    tw->lockedFrames = 0;
    // During the charge motionRate stores the release speed. It starts from the present speed but
    // not below walkSpeed, so even a very short charge rolls off at walking speed or more.
    pw->motionRate = pw->spd.x > pw->phys.walkSpeed ? pw->spd.x : pw->phys.walkSpeed;
    SeKeep(8206, d, 1, 0, 2);
    tw->actTimer = 0;
}

void TarvoSpinCharge(TarvoWork* tw, TaskData1* d) {
    PlayerWork* pw = &tw->head;
    const bool power = (pw->upgrades & 0x20002) != 0;
    // With the upgrade the charge ends at 120 and never reaches the limit of 300 below. The 0x200
    // bit set here survives ChargeEnd, which clears just the 0x500 bits.
    if (tw->lockedFrames >= 120 && power) {
        d->status |= 0x200;
        LightSpinChargeStart(tw, d);
        ChargeEnd(d, tw);
        TarvoSeAt(d, pw->charId == LIRRA_ID ? 12323 : pw->charId == TARVO_ID ? 12295 : 12313);
        return;
    }
    if (tw->lockedFrames >= 300) { // held too long without the upgrade: the charge gives up
        ChargeEnd(d, tw);
        return;
    }
    if (TarvoActionHeld(pw)) {
        // Grows by 0.4 a call while below 10: from 2.0 that takes about 20 calls. The last step
        // may overshoot slightly, so 9.9 becomes 10.3.
        if (pw->motionRate < 10.0f) pw->motionRate += 0.4f;
        SeKeep((pw->upgrades & 0x10001) ? 8209 : 8206, d, 1, 0, 2);
        if (power && (GameFrameCount & 1)) SpiralTrailSpawn(pw->pl);
        return;
    }
    d->action = 4;
    // The stored speed must be taken before motionRate is cleared at the end.
    pw->spd.x = pw->motionRate;
    TarvoMotion(pw, 12);
    TarvoSe(d, 8203);
    SeStop(d, 8206);
    SeStop(d, 8209);
    tw->lockedFrames = 0;
    pw->motionRate = 0.0f;
}

void TarvoAirDashStart(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    PlayerWork* pw = &tw->head;
    if (!(pw->upgrades & 0x8000)) {
        if (Task* ball = EffectTaskCreate(SpinBallShrink03)) SpinBallD(ball, pw->pl);
    }
    tw->homingState = -1;
    tw->actTimer = 0;
    TarvoSe(d, pw->charId == METALTARVO_ID ? 8220 : 8199);
    // With nothing to aim at, the dash goes straight from the start. Otherwise the first step runs
    // at once, and if that step ends in the straight state, the forward speed is set to 5 here; a
    // homing step has already set its own.
    if (StageNumber == 90 || (!NearTargets[NearList(pw)][0].data1 && PlayerFindOther(pw->pl) < 0)) {
        pw->spd.x = (pw->upgrades & 0x8000) ? 8.0f : 5.0f;
        tw->homingState = 1;
        return;
    }
    TarvoAirDashStep(d, w, tw);
    if (tw->homingState != 0) pw->spd.x = 5.0f;
}

void TarvoAirDashStep(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    // homingState is -1 on the first step, 0 while homing, and from 1 up counts straight frames.
    // Each of those loses 2% of speed: 5.0, 4.9, 4.802.
    if (tw->homingState >= 1) {
        tw->homingState++;
        pw->spd.x *= 0.98f;
        PlayerGroundAccel(d, w, pw);
        PlayerMoveIntegrate(d, pw, w);
        return;
    }
    const bool power = (pw->upgrades & 0x8000) != 0;
    bool found = false;
    KZS_VECTOR aim{};
    // A squared distance, so the reach is 100. Another player is examined first, and a listed
    // target must then be nearer than that player to win.
    f32 best = 10000.0f;
    const s32 other = PlayerFindOther(pw->pl);
    if (other >= 0 && PlayerData1Tbl[other]) {
        const KZS_VECTOR v = plv::Sub(PlayerData1Tbl[other]->pos, d->pos);
        const f32 dsq = plv::Dot(v, v);
        // 20480 of 65536 is 112.5 degrees to either side, so a little behind the shoulder still
        // counts as ahead.
        if (dsq < 10000.0f && AngleGap(HeadingTo(v), d->ang[1]) <= 20480) {
            best = dsq;
            aim = PlayerData1Tbl[other]->pos;
            found = true;
        }
    }
    for (const ColliNearEntry* e = NearTargets[NearList(pw)];
         e->data1 && e < NearTargets[NearList(pw)] + NEAR_TARGETS_MAX; e++) {
        const TaskData1* o = e->data1;
        if (o->kind == 10 || !o->colli || !o->colli->shapes || o->colli->shapeCount == 0) continue;
        const ColliShape& s = o->colli->shapes[0];
        // Attribute 0x20 marks a centre already in world coordinates; other centres are offsets
        // from the object's position.
        const KZS_VECTOR p = (s.attr & 0x20) ? s.centre : plv::Add(s.centre, o->pos);
        // The upgrade and stage 64 lift the limit on direction, so targets behind are accepted
        // too.
        if (!power && StageNumber != 64 && AngleGap(HeadingTo(plv::Sub(p, d->pos)), d->ang[1]) > 20480)
            continue;
        if (e->distSq < best) {
            best = e->distSq;
            aim = p;
            found = true;
        }
    }
    if (!found) {
        StraightDash(d, w, tw);
        return;
    }
    KZS_VECTOR v = plv::Sub(aim, d->pos);
    const KZS_ANGLE h = HeadingTo(v);
    // The turn is normally gradual, which can leave the player circling a target. From count 121
    // the heading is set directly.
    if (tw->actTimer >= 121 || StageNumber == 64)
        d->ang[1] = h;
    else
        d->ang[1] = AngleApproach(d->ang[1], h, power ? 4096 : 2048) & 0xFFFF;
    // Height of the target against gravity: with gravity down and a target 10 higher, up is 10,
    // and adding GravityDir times 10 brings the height in v to 0.
    const f32 up = -plv::DotG(v);
    if (up > 0.0f && tw->homingState == -1 && (StageNumber != 64 || up >= 20.0f)) {
        // A target above on the first frame: the dash goes level and no longer homes.
        v = plv::Add(v, plv::Mul(GravityDir, up));
        tw->homingState = 1;
    }
    const KZS_VECTOR u = plv::Unit(v);
    // Horizontal share of the unit direction: for u.y of -0.6 it is 0.8. The clamp keeps rounding
    // from handing sqrtf a negative number.
    const f32 flat = sqrtf(fmaxf(0.0f, 1.0f - u.y * u.y));
    KZS_ANGLE facing = d->ang[1];
    // Undoes the mirroring in HeadingTo before the angle is used as a world direction; applying
    // 0x8000 minus h twice gives h back.
    if (GravityDir.y > 0.0f) facing = 0x8000 - facing;
    const f32 rad = (f32)(facing & 0xFFFF) * (6.2831855f / 65536.0f);
    KZS_VECTOR dir = {cosf(rad) * flat, u.y, sinf(rad) * flat};
    f32 speed = power ? 8.0f : 5.0f;
    if (tw->actTimer >= 181) speed *= 0.7f + 0.1f * ((f32)GameRandom() / 32768.0f);
    PlayerWork64* m = PlayerMove(w);
    m->velocity = plv::Mul(dir, speed);
    KZS_VECTOR local = m->velocity;
    VecWorldToLocal(&local, d);
    // The world velocity and the player's local speed describe the same motion, so both are
    // written together.
    pw->spd = local;
    // A first step that went level has already set state 1, which this test leaves alone.
    if (tw->homingState == -1) tw->homingState = 0;
}

s32 TarvoAirDashRebound(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    (void)w;
    PlayerWork* pw = &tw->head;
    Task* task = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerTaskTbl[pw->pl] : nullptr;
    if (!task) return 0;
    ColliHitCursorReset();
    Task* hitPlayer = ColliHitByPlayerTask(task);
    ColliHitCursorReset();
    // The hit queries share one cursor, so it is reset before each query and once more at the end.
    // Later queries are skipped as soon as one has found a hit.
    const bool hit = hitPlayer || ColliHitByEnemy(task) || (ColliHitCursorReset(), ColliHitByObject(task));
    ColliHitCursorReset();
    if (!hit) return 0;
    tw->homingState = -1;
    d->action = 6;
    // Uses the count before it advances, so successive rebounds play 101, 102, 103 and then 101
    // again. Landing or DashEnd restarts the cycle.
    TarvoMotion(pw, 101 + tw->homingHits);
    d->status &= (u16)~PLST_FREE;
    tw->homingHits = (u8)((tw->homingHits + 1) % 3);
    // Against another player the dash is thrown back along its horizontal direction at 4, with 2.5
    // upwards.
    if (hitPlayer) {
        PlayerWork64* m = PlayerMove(w);
        const KZS_VECTOR flat = plv::Unit({m->velocity.x, 0.0f, m->velocity.z});
        PlayerFaceVector(pw->pl, flat.x, 0.0f, flat.z);
        PlayerSetVelocity(pw->pl, -4.0f * flat.x, 2.5f, -4.0f * flat.z);
    }
    return 1;
}

// Decides each frame whether the dash goes on; 0 means it does. A rebound is tested first, so a
// hit wins over the time limits, the cancel button and landing in the same frame.
s32 TarvoAirDashRules(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoAirDashRebound(d, w, tw)) return 1;
    KZS_VECTOR prev{};
    if (PlayerHistoryGet(pw->pl, &prev, nullptr, 1) && tw->homingState == 0 &&
        plv::Len(plv::Sub(d->pos, prev)) <= 0.5f)
        tw->homingState = 1; // blocked: on straight ahead
    // TarvoAirDashStep raises the state by one a call, so a dash gone straight at 1 ends after 14
    // more steps.
    if (tw->homingState >= 15) {
        DashEnd(d, tw, pw->motion.request == 100);
        return 1;
    }
    // This is the count that TarvoAirDashStep compares with 121 and 181; at 360 the dash ends even
    // if it is still homing.
    if (tw->actTimer++ >= 360) {
        DashEnd(d, tw, pw->motion.request == 100);
        return 1;
    }
    if (TarvoActionPressed(pw)) {
        DashEnd(d, tw, true);
        return 1;
    }
    if (!OnGround(d)) return 0;
    TarvoLandSound(d, tw);
    d->status &= (u16)~0x500;
    tw->homingHits = 0;
    PlayerWork64* m = PlayerMove(w);
    if (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f) {
        d->action = 12;
        TarvoMotion(pw, 18);
        pw->motion.next = 0;
        // Pitch and roll jump to the target angles on landing; ang[1], the heading, is kept.
        d->ang[0] = m->target[0];
        d->ang[2] = m->target[2];
    } else if (PlayerCheckStop(d, pw)) {
        d->ang[0] = m->target[0];
        d->ang[2] = m->target[2];
        const f32 v = plv::Len(m->velocity);
        // The landing motion depends on the total speed: below 1 it is 1, below 2.5 it is 16,
        // otherwise 17.
        TarvoMotion(pw, v < 1.0f ? 1 : v < 2.5f ? 16 : 17);
    } else {
        d->action = PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
    }
    return 1;
}

// Returns the nearest suitable enemy, or null. The start value is a squared distance, so the reach
// is 400, four times that of the homing dash.
Task* TarvoGrabTargetFind(TarvoWork* tw) {
    if (StageNumber == 90) return nullptr;
    const ColliNearEntry* list = NearTargets[NearList(&tw->head)];
    Task* best = nullptr;
    f32 bestDist = 160000.0f;
    for (const ColliNearEntry* e = list; e < list + NEAR_TARGETS_MAX && e->data1; e++) {
        // Accepts collision kind 3 with at least one shape, unless attribute 0x10 is set on the
        // first one.
        const ColliInfo* ci = e->data1->colli;
        if (!ci || ci->kind != 3 || !ci->shapes || ci->shapeCount == 0 || (ci->shapes[0].attr & 0x10))
            continue;
        Task* t = ci->owner;
        // Only a record the enemy routines made is an enemy's: an object's own 64-byte record of
        // another kind would take the ball mark and the holder byte into its own fields.
        if (!t || !EnemyWorkKnown(t) || e->distSq >= bestDist) continue;
        best = t;
        bestDist = e->distSq;
    }
    return best;
}

void TarvoGrabStart(TarvoWork* tw, TaskData1* d) {
    Task* target = TarvoGrabTargetFind(tw);
    d->action = 74;
    TarvoMotion(&tw->head, 35);
    tw->actTimer = 0;
    // Action, motion and timer are already set, so without a target the grab is still played and
    // simply catches nothing.
    if (!target) return;
    target->data1->status |= PLST_HIT;
    // The mark goes where the enemy reads it: defeated, it becomes a ball for the grabbing player.
    EnemyWork* ew = EnemyWorkKnown(target);
    // The pointer needs no null test because TarvoGrabTargetFind skips tasks for which
    // EnemyWorkKnown returns null.
    ew->flags |= ENEMY_BALL;
    ew->holder = (u8)tw->head.pl;
}
