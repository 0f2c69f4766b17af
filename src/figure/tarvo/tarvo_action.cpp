// Hero-type module: the action machine. Once a frame the exec runs TarvoCheckAction: the hurt
// state, the offers of the action window, then the rule of the current action, which runs its
// checks in order (requests, the window, falling, jumping, the module's own moves); the first
// check that changes the action ends the decision for the frame.
#include <cmath>

#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/figure/tarvo/tarvo_local.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_contact.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player_vec.h"
#include "src/playersub.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {

using figrule::OnGround;

// Players 0 and 1 have buttons; the pad read clears those of a player whose pad is switched off,
// so a computer controller presses for player 2 by writing its entries.
bool PadOn(const PlayerWork* pw) {
    // The button arrays are indexed with pl, so this range test has to come before a read of them.
    return pw->pl >= 0 && pw->pl < 2;
}

using figrule::InputOn;
using tarvo::Act;

// Drops the given bits and keeps the rest: clearing 0x500 from 0x2501 leaves 0x2001. The
// complement is made as an int, so it is cast back to the 16 bits of the status.
void Clear(TaskData1* d, u16 bits) {
    d->status &= (u16)~bits;
}

using tarvo::Vib;

// Length of the velocity in the move record, vertical part included; this is not the same value as
// pw->spd. The const_cast only serves the accessor, and nothing is written through it.
f32 VelocityLength(const TaskWork64* w) {
    const KZS_VECTOR& v = PlayerMove(const_cast<TaskWork64*>(w))->velocity;
    return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Turn: the stick points back while the player moves forward.
bool Turn(const TaskData1* d, const PlayerWork* pw) {
    // Strictly above zero, so a player at rest or sliding backwards does not brake.
    return PlayerInputReversed(d, pw) && pw->spd.x > 0.0f;
}

// The motion of a stop by speed: 1 below 1.0, 16 below 2.5, else 17 (with a vibration).
void SpeedStopMotion(TaskData1* d, TaskWork64* w, PlayerWork* pw, bool vibrate) {
    (void)d;
    // The limits belong to the faster case: exactly 1.0 plays 16 and exactly 2.5 plays 17. Only
    // the motion is requested here; the action is the caller's business.
    const f32 v = VelocityLength(w);
    if (v < 1.0f) {
        TarvoMotion(pw, 1);
    } else if (v < 2.5f) {
        TarvoMotion(pw, 16);
    } else {
        TarvoMotion(pw, 17);
        if (vibrate) Vib(pw, 15, 6);
    }
}

void BrakeSound(const TaskData1* d, const PlayerWork* pw) {
    // The two base variants share 8194, and only the alternates have a brake sound of their own.
    TarvoSe(d, pw->charId == LIRRA_ID ? 8213 : pw->charId == METALTARVO_ID ? 8216 : 8194);
}

// Players outside 0 and 1 read as 0. The offer-60 test in TarvoActionWindowCheck takes that as a
// released button.
u32 PadPressHeldBits(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 2 ? PlayerPad[pw->pl].on : 0;
}

s32 StickFlick(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 2 ? StickPushed[pw->pl] : 0;
}

u32 PadPressBits(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 2 ? PlayerPad[pw->pl].press : 0;
}

// Catches a ledge within reach. A hanging body is neither curled nor attacking, so both bits of
// 0x500 go once the hang has begun.
s32 Ledge(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (!PlayerLedgeCheck(d, pw)) return 0;
    PlayerLedgeHang(d, w, pw);
    Clear(d, 0x500);
    return 1;
}

bool RunStart(TaskData1* d, PlayerWork* pw) {
    // Leaves the action alone while the stick is idle, so callers can go on with their own checks
    // after a false.
    if (!PlayerStickInUse(d, pw)) return false;
    Act(d, pw, PLACT_RUN, 6);
    return true;
}

// The landing rule of the air actions.
void Land(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    // Kept because the steps below change the action, while the vibration, the hold counter and
    // the ball bits depend on the action the player landed from.
    const u8 a = d->action;
    TarvoLandSound(d, tw);
    if (Turn(d, pw)) {
        Act(d, pw, 12, 18);
        pw->motion.next = 0;
    } else {
        // The stop result is stored so that the angles are set for both outcomes before a motion
        // is chosen. A stopped player gets a motion by speed, with the vibration only out of 6, 9
        // and 70; a moving one goes straight into the run.
        const s32 stopped = PlayerCheckStop(d, pw);
        FigureAnglesFromTarget(d, w);
        if (stopped)
            SpeedStopMotion(d, w, pw, a == 6 || a == 9 || a == 70);
        else {
            d->action = PLACT_RUN;
            PlayerRunMotionSelect(d, pw);
        }
    }
    // A button already held during a jump or a fall starts the ground hold count at 1 on landing,
    // so the player need not press it again.
    if ((a == 6 || a == 10) && TarvoActionHeld(pw) && !(d->status & 0x200)) tw->holdFrames = 1;
    // A jump and a bounce travel as a ball or an attack; touching the ground ends both.
    if (a == 6 || a == 70) Clear(d, 0x500);
}

// For actions that can run with full or empty hands: the holding bit decides which request table
// applies.
s32 ReqAny(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    return (d->status & PLST_HOLDING) ? TarvoRequestCheckHeld(w, tw, d) : TarvoRequestCheck(tw, d, w);
}

bool GravityUp(TaskWork64* w) {
    // True once the velocity has no part left against gravity, which is the top of the arc or
    // later. The launched and jumping rules use it to turn a rise into a fall.
    return plv::DotG(PlayerMove(w)->velocity) >= 0.0f;
}

// The air dash from a jump or a bounce.
s32 AirDashCheck(TaskData1* d, TaskWork64* w, TarvoWork* tw, bool stage64) {
    PlayerWork* pw = &tw->head;
    if (!TarvoJumpPressed(pw) || !InputOn(d)) return 0;
    // The height test measures along world y, which says little when gravity is tilted, so it is
    // dropped then. Otherwise the player must be more than 8 above the floor: with the floor at
    // 100, a press at 107 does nothing and one at 109 dashes. Stage 64 lifts the limit for callers
    // that pass stage64.
    const bool tilted = GravityDir.x != 0.0f || GravityDir.z != 0.0f;
    const bool high = d->pos.y - pw->probe.floorHeight > 8.0f;
    if (!tilted && !high && !(stage64 && StageNumber == 64)) return 0;
    // Has to run before the test of homingState, which it sets: 0 means a target was found.
    TarvoAirDashStart(tw, d, w);
    d->action = 13;
    if (tw->homingState == 0) {
        // With a target the dash is a curled attack. Without one the player plays the straight
        // dash motion 100 and stays uncurled here.
        d->status |= 0x500;
    } else {
        TarvoMotion(pw, 100);
        Clear(d, PLST_FREE);
    }
    // MetalTarvo has no sound of this kind, and 0 skips the call.
    const s32 se = pw->charId == LIRRA_ID    ? 12325
                   : pw->charId == TARVO_ID  ? 12297
                   : pw->charId == DRAVIK_ID ? 12315
                                             : 0;
    if (se) TarvoSeAt(d, se);
    return 1;
}

// ---- Rules of the actions ----

void RuleStand(Task* task, TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    (void)task;
    PlayerWork* pw = &tw->head;
    // The checks run left to right and stop at the first that acts, since each may already have
    // changed the action. A request comes first so that the world overrides the player's buttons.
    // The hold count restarts because the stand is over.
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw) || PlayerCheckFall(d, pw) ||
        TarvoJumpCheck(d, w, tw)) {
        tw->holdFrames = 0;
        return;
    }
    // The hold count is left alone on this way out: TarvoHoverCheck reads it to tell how long the
    // button has been down.
    if (TarvoGroundMoveCheck(tw, d, w) || TarvoHoverCheck(d, tw)) return;
    if (RunStart(d, pw)) return;
    const KZS_VECTOR& s = pw->spd;
    // On ground steeper than about 40 degrees (up.y below 0.77) a player moving faster than
    // standSpeed starts to slide. The sign of the slope's turn picks the motion, with 0 counted as
    // the 28 side.
    if (pw->up.y < 0.77f && sqrtf(s.x * s.x + s.y * s.y + s.z * s.z) > pw->phys.standSpeed) {
        const f32 turn = PlayerSlopeTurn(d, w, pw);
        Act(d, pw, 17, turn < 0.0f ? 29 : 28);
    }
}

void RuleRun(Task* task, TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    // Returns without touching the path bit, because a request such as 1 has just set it for its
    // own action.
    if (TarvoRequestCheck(tw, d, w)) return;
    if (TarvoActionWindowCheck(d, w, tw) || PlayerCheckFall(d, pw) || TarvoJumpCheck(d, w, tw) ||
        TarvoGroundMoveCheck(tw, d, w) || TarvoHoverCheck(d, tw) || PlayerCheckStop(d, pw)) {
        Clear(d, PLST_PATH);
        // Coming to a stop keeps the count, so a button held from the run into the stand goes on
        // counting there.
        if (d->action != PLACT_STAND) tw->holdFrames = 0;
        return;
    }
    // While a carrying contact lasts, only the push is considered: result 4 starts it, and with
    // other results the run simply goes on. The brake below is not reached in either case.
    if (PlayerColliFindCarry(task)) {
        if (PlayerStickVsWall(d, pw) == 4) {
            PlayerActPush(d, w, pw);
            tw->holdFrames = 0;
        }
        return;
    }
    // Below walking speed no brake is played; the run goes on and the steering handles the
    // reversal.
    if (Turn(d, pw) && pw->spd.x >= pw->phys.walkSpeed) {
        Act(d, pw, 12, 18);
        pw->motion.next = 0;
        BrakeSound(d, pw);
        Clear(d, PLST_PATH);
    }
}

void RulePathRun(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    // Done before the checks, so the player is uncurled and not attacking on the path even when a
    // check ends the rule.
    Clear(d, 0x500);
    if (TarvoRequestCheck(tw, d, w)) return;
    if (TarvoActionWindowCheck(d, w, tw) || PlayerCheckFall(d, pw) || TarvoJumpCheck(d, w, tw)) {
        Clear(d, PLST_PATH);
        return;
    }
    // Too slow for the path: the player drops back to the ordinary run, which has the full set of
    // checks again from the next frame.
    if (pw->spd.x < pw->phys.walkSpeed) {
        Act(d, pw, PLACT_RUN, 6);
        Clear(d, PLST_PATH);
        return;
    }
    if (PlayerCheckStop(d, pw)) Clear(d, PLST_PATH);
}

// Both ids are stopped because the caller does not track which of the two is playing.
void StopChargeSounds(const TaskData1* d) {
    SeStop(d, 8206);
    SeStop(d, 8209);
}

void RuleSpinCharge(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) {
        StopChargeSounds(d);
        return;
    }
    // A charge that loses the ground stays a ball: the motion of the fall is replaced by 11 at
    // rate 5 and both ball bits are set. RuleRoll and RulePathRoll do the same.
    if (PlayerCheckFall(d, pw)) {
        TarvoMotion(pw, 11);
        pw->motionRate = 5.0f;
        d->status |= 0x500;
        StopChargeSounds(d);
        return;
    }
    // Reached only on the ground and without a request, so the charge step need not test for
    // either.
    TarvoSpinCharge(tw, d);
}

void RuleRoll(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) return;
    if (PlayerCheckFall(d, pw)) {
        TarvoMotion(pw, 11);
        pw->motionRate = 5.0f;
        Clear(d, PLST_PATH);
        d->status |= 0x500;
        return;
    }
    if (TarvoJumpCheck(d, w, tw)) {
        Clear(d, PLST_PATH);
        return;
    }
    // The roll ends by itself below walking speed, through the un-roll that picks standing or
    // running.
    if (pw->spd.x < pw->phys.walkSpeed) {
        TarvoUnroll(d, pw);
        return;
    }
    // A fresh press of the 0x402 buttons breaks the roll off into a run. Holding them does
    // nothing, because press bits are read and not held ones.
    if (PadPressBits(pw) & 0x402) {
        Act(d, pw, PLACT_RUN, 26);
        Clear(d, 0x500);
    }
}

void RulePathRoll(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) return;
    // The fall check is run first and its result kept, since it may change the action even when
    // the player is also slow.
    const bool fell = PlayerCheckFall(d, pw) != 0;
    // Below 1.85 the ball leaves the path even without a fall. The x and z angles taken from the
    // path are levelled, while the ball bits stay set so the player goes on curled.
    if (fell || pw->spd.x < 1.85f) {
        TarvoMotion(pw, 11);
        pw->motionRate = 5.0f;
        d->ang[0] = d->ang[2] = 0;
        Clear(d, PLST_PATH);
        d->status |= 0x500;
    }
}

void RuleJump(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    // Requests, offers and the hover come before the ground test, so they can still take over on
    // the frame of landing.
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw) || TarvoHoverCheck(d, tw)) return;
    if (OnGround(d)) {
        Land(d, w, tw);
        return;
    }
    // The air dash is asked before the bounce, so when both could start in one frame the dash
    // wins.
    if (AirDashCheck(d, w, tw, true) || TarvoBounceStart(tw, d)) return;
    // A held button lengthens the rise: for each frame that PlayerJumpHold allows, 0.8 of the hold
    // acceleration is added. A value of 0.1 adds 0.08. The jump with an object in RuleHoldJump
    // adds half as much.
    if (InputOn(d) && PlayerJumpHold(pw)) pw->spd.y += 0.8f * pw->phys.jumpHoldAccel;
    PlayerMotionCtrl& m = pw->motion;
    // A motion that is not loaded has no frame count to compare with.
    const s32 frames = m.request == 66 ? PlayerMotionFrameCount(&m, m.cur) : 0;
    // The ball motion 65 opens into 67 as soon as the rise ends. Motion 66 must also be past 80
    // percent of its length: with 20 frames that means beyond frame 16.
    if (m.request == 65 && pw->spd.y <= 0.0f) {
        TarvoMotion(pw, 67);
    } else if (m.request == 66 && pw->spd.y <= 0.0f && frames > 0 && m.frame > 0.8f * (f32)frames) {
        TarvoMotion(pw, 67);
    }
    // Last, because the tests above need the jump still running, and a grab ends it.
    Ledge(d, w, pw);
}

void RuleLaunched(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw)) return;
    // Action 8 does not allow the hover; 7 and 9 do.
    if (d->action != 8 && TarvoHoverCheck(d, tw)) return;
    // Only 9 is ended by touching the ground. The other two wait for the top of the arc and then
    // become a plain fall, which has its own landing test.
    if (d->action == 9) {
        if (OnGround(d)) Land(d, w, tw);
        return;
    }
    if (GravityUp(w)) Act(d, pw, PLACT_FALL, 14);
}

void RuleFall(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    // A fall offers the hover but neither air dash nor bounce; those start from the jump and
    // bounce rules.
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw) || TarvoHoverCheck(d, tw)) return;
    if (OnGround(d)) Land(d, w, tw);
    Ledge(d, w, &tw->head);
}

void RuleTeeter(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw)) return;
    pw->actCount++;
    // The teeter lasts 180 counted frames at most and ends earlier on a stick flick or on a jump
    // or action press. That input only ends the wait here: the player stands or falls first.
    if (pw->actCount <= 180 && !StickFlick(pw) && !TarvoJumpPressed(pw) && !TarvoActionPressed(pw)) return;
    if (OnGround(d)) {
        FigureAnglesFromTarget(d, w);
        PlayerSetStand(d, pw);
    } else {
        Act(d, pw, PLACT_FALL, PLMOTION_FALL);
    }
}

void RuleBrakeTurn(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw) || PlayerCheckFall(d, pw) ||
        TarvoJumpCheck(d, w, tw)) {
        tw->holdFrames = 0;
        return;
    }
    if (TarvoGroundMoveCheck(tw, d, w)) return;
    // Forward speed is used up and the stick still points back, so the player sets off the other
    // way. The heading jumps to the steering target at once instead of turning there gradually.
    if (pw->spd.x <= 0.0f && PlayerInputReversed(d, pw)) {
        Act(d, pw, PLACT_RUN, 27);
        PlayerGroundSteer(d, w, pw);
        d->ang[1] = PlayerMove(w)->target[1];
        return;
    }
    // The brake lasts as long as 18 is the requested motion; when another has taken its place the
    // player stands.
    if (pw->motion.request != 18) PlayerSetStand(d, pw);
}

void RuleAirDash(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    if (TarvoRequestCheck(tw, d, w)) {
        // The hit count selects the rebound motion, so a dash cut short by a request must not pass
        // its count on to the next.
        tw->homingHits = 0;
        return;
    }
    TarvoAirDashRules(d, w, tw);
}

// Push against a wall (14) and its start (32) share the wall conditions.
bool WallHeld(const TaskData1* d) {
    const ColliInfo* ci = d->colli;
    // Contact counts only with both flags 0x10 and 0x4 set and without a hit pending.
    if (!ci || !(ci->flags & 0x10) || (d->status & PLST_HIT) || !(ci->flags & 0x4)) return false;
    // The shape index is tested against both ends before the shape is read, since a contact may
    // have no shape record. A shape with 0x2000 counts as a wall only while the player is holding
    // it.
    const bool carryShape = ci->lastOther && ci->lastOther->shapes && ci->lastOtherShape >= 0 &&
                            ci->lastOtherShape < (s16)ci->lastOther->shapeCount &&
                            (ci->lastOther->shapes[ci->lastOtherShape].attr & 0x2000);
    return !carryShape || (d->status & PLST_HOLDING);
}

void RulePush(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw) || TarvoGroundMoveCheck(tw, d, w) ||
        TarvoJumpCheck(d, w, tw) || PlayerCheckFall(d, pw) || PlayerCheckStop(d, pw)) {
        // Sound 15 must not outlast the push, so it is stopped wherever a check ends the action.
        SeStop(d, 15);
        return;
    }
    const bool holding = (d->status & PLST_HOLDING) != 0;
    if (WallHeld(d)) {
        const s32 c = PlayerStickVsWall(d, pw);
        // Stick results while the wall is there: 4 keeps pushing, 3 ends the push only with empty
        // hands, and others go back to the start of the push when holding or to the run when not.
        if (c == 4) return;
        if (c == 3) {
            if (!holding) Act(d, pw, PLACT_RUN, 6);
            return;
        }
        if (holding)
            Act(d, pw, PLACT_PUSH_START, 40);
        else
            Act(d, pw, PLACT_RUN, 6);
        return;
    }
    // The wall contact is gone, so an object that was being pushed has to be let go before the
    // run.
    PlayerHoldRelease(d, pw);
    Act(d, pw, PLACT_RUN, 6);
}

void RulePushStart(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw) || TarvoJumpCheck(d, w, tw) ||
        PlayerCheckFall(d, pw)) {
        SeStop(d, 15);
        return;
    }
    const bool holding = (d->status & PLST_HOLDING) != 0;
    if (WallHeld(d)) {
        const s32 c = PlayerStickVsWall(d, pw);
        // Result 4 turns the start into the full push. Other non-zero results restart action 32
        // while holding, or run with empty hands. Result 0 lifts the object when there is one and
        // otherwise leaves the player waiting in this action.
        if (c == 4)
            PlayerActPush(d, w, pw);
        else if (c != 0)
            holding ? Act(d, pw, PLACT_PUSH_START, 40) : Act(d, pw, PLACT_RUN, 6);
        else if (holding)
            Act(d, pw, PLACT_LIFT, 44);
        return;
    }
    PlayerHoldRelease(d, pw);
    Act(d, pw, PLACT_RUN, 6);
}

void RuleHurt(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) return;
    const s16 r = pw->motion.request;
    // Motions 21 and 22 are the hurt itself. With another one requested the hurt is over, and
    // speed decides between standing and running.
    if (r != 21 && r != 22) {
        if (PlayerCheckStop(d, pw))
            PlayerSetStand(d, pw);
        else {
            d->action = PLACT_RUN;
            PlayerRunMotionSelect(d, pw);
        }
        return;
    }
    // TarvoCheckAction counts this timer down, so 0 means the hurt time has run out even though
    // the motion has not.
    if (d->timer == 0) {
        if (OnGround(d)) {
            FigureAnglesFromTarget(d, w);
            d->action = PLACT_RUN;
            PlayerRunMotionSelect(d, pw);
        } else {
            Act(d, pw, PLACT_FALL, PLMOTION_FALL);
        }
        return;
    }
    // In the last 60 frames the stick ends the hurt early, with the jump tried before the run. In
    // the air the player keeps the hurt motion until landing or time-out.
    if (d->timer < 61 && PlayerStickInUse(d, pw)) {
        if (TarvoJumpCheck(d, w, tw)) return;
        if (OnGround(d)) {
            FigureAnglesFromTarget(d, w);
            d->action = PLACT_RUN;
            PlayerRunMotionSelect(d, pw);
        }
        return;
    }
    // The timer still has its full value on the frame of the hit, when the player may not have
    // left the ground yet. From the next frame on, ground contact means a landing and plays 22.
    if (d->timer != PLAYER_HURT_INVULNERABLE && OnGround(d)) {
        FigureAnglesFromTarget(d, w);
        TarvoMotion(pw, 22);
    }
}

void RuleBumped(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) return;
    // Motion 24 can be ended only by a request. After it, a fall is possible while 25 plays, and
    // then the player stands.
    if (pw->motion.request == 24) return;
    if (PlayerCheckFall(d, pw)) return;
    if (pw->motion.request != 25) PlayerSetStand(d, pw);
}

void RuleSlopeSlide(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw) || TarvoHoverCheck(d, tw) ||
        PlayerCheckFall(d, pw) || TarvoJumpCheck(d, w, tw) || TarvoGroundMoveCheck(tw, d, w)) {
        tw->holdFrames = 0;
        return;
    }
    if (RunStart(d, pw)) return;
    // The slide ends when it is too slow or the ground is nearly level, about 11 degrees.
    // RuleStand starts it only beyond about 40 degrees, and the gap between the two keeps the
    // player from flickering between standing and sliding.
    if (VelocityLength(w) < pw->phys.standSpeed || pw->up.y > 0.98f) {
        Act(d, pw, PLACT_STAND, 1);
        pw->actCount = 0;
    }
}

void RuleHoldStand(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheckHeld(w, tw, d) || PlayerStandOrFall(d, pw) || PlayerCheckFall(d, pw)) return;
    // When this hold timer fires the player stops dead and goes to action 35, whose rule runs the
    // second timer and comes back here.
    if (PlayerHoldTimerA(d, pw)) {
        Act(d, pw, 35, 42);
        PlayerSpeedClear(pw, &PlayerMove(w)->velocity);
        return;
    }
    if (TarvoActionWindowCheck(d, w, tw) || TarvoJumpCheck(d, w, tw)) return;
    // With empty pointers the call only tells whether the stick is used, and that is enough to
    // start walking.
    if (PlayerGetStick(d, pw, nullptr, nullptr)) Act(d, pw, 25, 38);
}

void RuleLift(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoActionWindowCheck(d, w, tw)) return;
    // A press of one of the 0x602 buttons skips the wall push, so the jump check below gets its
    // turn on that frame.
    if (!(PadPressBits(pw) & 0x602) && PlayerWallPushStart(d, pw)) return;
    TarvoJumpCheck(d, w, tw);
}

void RuleHoldWalk(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheckHeld(w, tw, d) || PlayerStandOrFall(d, pw) || TarvoActionWindowCheck(d, w, tw) ||
        PlayerCheckFall(d, pw) || TarvoJumpCheck(d, w, tw) || PlayerCheckStop(d, pw)) {
        Clear(d, PLST_PATH);
        return;
    }
    // The carrying form of the brake in RuleRun, with its own action and motion but the same speed
    // limit and sounds.
    if (Turn(d, pw) && pw->spd.x >= pw->phys.walkSpeed) {
        Act(d, pw, 27, 33);
        BrakeSound(d, pw);
        Clear(d, PLST_PATH);
    }
}

void RuleHoldBrake(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheckHeld(w, tw, d) || PlayerCheckFall(d, pw) || TarvoJumpCheck(d, w, tw)) return;
    // As in RuleBrakeTurn, but back into the carrying walk, so the object stays in the hands
    // through the turn.
    if (pw->spd.x <= 0.0f && PlayerInputReversed(d, pw)) {
        Act(d, pw, 25, 34);
        PlayerGroundSteer(d, w, pw);
        d->ang[1] = PlayerMove(w)->target[1];
        return;
    }
    // Without a reversal the brake runs to the end of its motion before the player stands with the
    // object.
    if (pw->motion.flags & PLMOT_FLAG_DONE) Act(d, pw, PLACT_HOLD_STAND, 35);
}

// Landing while holding (actions 28 and 29).
void HoldLand(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    TarvoLandSound(d, tw);
    if (Turn(d, pw)) {
        Act(d, pw, 27, 33);
        return;
    }
    const s32 stopped = PlayerCheckStop(d, pw);
    FigureAnglesFromTarget(d, w);
    // Carrying has only two stop motions: 35 up to a speed of 2.5, and 48 with a vibration from
    // there on.
    if (stopped) {
        if (VelocityLength(w) < 2.5f)
            TarvoMotion(pw, 35);
        else {
            TarvoMotion(pw, 48);
            Vib(pw, 15, 6);
        }
    } else {
        d->action = 25;
        PlayerRunMotionSelect(d, pw);
    }
}

void RuleHoldFall(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    if (TarvoRequestCheckHeld(w, tw, d) || TarvoActionWindowCheck(d, w, tw)) return;
    if (OnGround(d)) HoldLand(d, w, tw);
}

void RuleHoldJump(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheckHeld(w, tw, d)) return;
    // Landing is tested before the hold acceleration, so a held button cannot add upward speed on
    // the frame of touching down.
    if (OnGround(d)) {
        HoldLand(d, w, tw);
        Clear(d, 0x500);
        return;
    }
    if (InputOn(d) && PlayerJumpHold(pw)) pw->spd.y += 0.4f * pw->phys.jumpHoldAccel;
    if (PlayerStandOrFall(d, pw) || TarvoActionWindowCheck(d, w, tw)) return;
    // Past the top the jump becomes the carrying fall, which keeps the object and has its own
    // landing.
    if (GravityUp(w)) Act(d, pw, PLACT_HOLD_FALL, 46);
}

void RuleHoldLaunched(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    // The launched carrier takes neither requests nor offers here and leaves the action when the
    // rise ends.
    if (GravityUp(w)) Act(d, &tw->head, PLACT_HOLD_FALL, 46);
}

void RuleThrowAir(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (ReqAny(tw, d, w)) return;
    if (OnGround(d)) {
        TarvoLandSound(d, tw);
        if (Turn(d, pw)) {
            Act(d, pw, 27, 33);
            return;
        }
        // Read at the landing, because the throw may or may not have let the object go by then;
        // the answer picks the carrying or the free walk and stop.
        const bool holding = (d->status & PLST_HOLDING) != 0;
        if (!PlayerCheckStop(d, pw)) {
            d->action = holding ? 25 : PLACT_RUN;
            PlayerRunMotionSelect(d, pw);
            return;
        }
        const f32 v = VelocityLength(w);
        if (holding) {
            if (v < 2.5f)
                TarvoMotion(pw, 35);
            else {
                TarvoMotion(pw, 48);
                Vib(pw, 15, 6);
            }
        } else if (v < 1.0f) {
            // A slow landing with empty hands takes the motion of PlayerStandMotion instead of a
            // fixed one; the faster two are those of SpeedStopMotion.
            PlayerStandMotion(d, pw);
        } else if (v < 2.5f) {
            TarvoMotion(pw, 16);
        } else {
            TarvoMotion(pw, 17);
            Vib(pw, 15, 6);
        }
        return;
    }
    if (TarvoThrowCheck(d, pw)) return;
    // Motions 51 and 52 belong to the throw. When neither is requested any more and the player is
    // still in the air, it is a plain fall.
    if (pw->motion.request != 51 && pw->motion.request != 52) Act(d, pw, PLACT_FALL, PLMOTION_FALL);
}

void RuleHoldPush(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheckHeld(w, tw, d) || PlayerCheckFall(d, pw) || TarvoJumpCheck(d, w, tw)) return;
    // The push depends on the contact. Once that is gone the player stands and the object is
    // released.
    if (!PlayerContactIsKind13(d, pw)) {
        PlayerSetStand(d, pw);
        PlayerHoldRelease(d, pw);
        return;
    }
    if (PlayerHoldTimerB(d, pw)) Act(d, pw, PLACT_HEAVY, 44);
}

void RuleHoldTimer(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheckHeld(w, tw, d) || PlayerCheckFall(d, pw) || TarvoJumpCheck(d, w, tw)) return;
    // The held task and its data are tested in turn before the kind is read, as the object may
    // have gone away meanwhile.
    if ((d->status & PLST_HOLDING) && pw->held && pw->held->data1 && pw->held->data1->kind == 10) {
        if (PlayerHoldTimerB(d, pw)) Act(d, pw, PLACT_HOLD_STAND, 35);
        return;
    }
    PlayerSetStand(d, pw);
    PlayerHoldRelease(d, pw);
}

void RuleDizzy(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw)) return;
    // Shaking free: a frame with a stick flick or a matching press takes 20 off the timer, and
    // both together still count once. From the 180 set by requests 22 and 23, nine such frames
    // bring it to 0 and the player stands.
    if (StickFlick(pw) || (PadPressBits(pw) & 0x306FE)) tw->actTimer = (s16)(tw->actTimer - 20);
    if (tw->actTimer < 1) PlayerSetStand(d, pw);
}

void RuleMotionDoneStand(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    if (TarvoRequestCheck(tw, d, w)) return;
    if (tw->head.motion.flags & PLMOT_FLAG_DONE) PlayerSetStand(d, &tw->head);
}

void RuleFlute(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    if (!TarvoRequestCheck(tw, d, w)) FigureFluteRule(d, &tw->head);
}

void RuleRide(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) return;
    if (TarvoJumpCheck(d, w, tw)) {
        Clear(d, PLST_PATH);
        return;
    }
    // While these surface flags are present and no time stop runs, the ride goes on; only a ledge
    // can end it here. The return applies with or without a ledge.
    if (TimeStopMask == 0 && (pw->probe.prevUpperFlags & 0x2002)) {
        Ledge(d, w, pw);
        return;
    }
    // The ride has lost its surface. Air, a stop or a run follows, and in each case the path bit
    // is dropped at the end.
    if (!OnGround(d)) {
        Act(d, pw, PLACT_FALL, PLMOTION_FALL);
    } else if (PlayerCheckStop(d, pw)) {
        TarvoMotion(pw, 17);
        FigureAnglesFromTarget(d, w);
    } else {
        d->action = PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
    }
    Clear(d, PLST_PATH);
}

void RuleRequest28(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) return;
    // A jump out of this action is refused during motion 199.
    if (pw->motion.cur != 199 && pw->motion.request != 199 && TarvoJumpCheck(d, w, tw)) {
        // TarvoJumpCheck has just set jumpHold to 0 for a normal jump; this overwrites it with the
        // full number of hold frames.
        pw->jumpHold = (s16)pw->phys.jumpHoldFrames;
        // The jump gets weaker the longer the player has been here. At 40 counted frames the speed
        // is 0.8 x 0.8 = 0.64 of a normal jump; at 100 it is 0.8 x 0.5 = 0.4, and it stays there,
        // so the two branches meet without a step.
        pw->spd.y *= 0.8f;
        if (tw->actTimer > 100)
            pw->spd.y *= 0.5f;
        else
            pw->spd.y *= 1.0f - 0.005f * (f32)tw->actTimer;
    }
    tw->actTimer++;
}

// The somersault chain and its ends (61-68).
void RuleFlip(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) return;
    if (d->action == 64) {
        // Action 64 can still lead into a ground move. Without one it waits for motions 94 and 16
        // to pass and then stands.
        if (PlayerCheckFall(d, pw) || TarvoGroundMoveCheck(tw, d, w)) return;
        if (pw->motion.request != 94 && pw->motion.request != 16) PlayerSetStand(d, pw);
        return;
    }
    if (d->action == 65) {
        if (PlayerCheckFall(d, pw)) return;
        // Action 65 has no ground move to go on to; it only falls or stands when motion 95 is
        // over.
        if (pw->motion.request != 95) PlayerSetStand(d, pw);
        return;
    }
    if (PlayerCheckFall(d, pw)) {
        // Motion 61 may play on through the fall, while others give way to the fall motion. The
        // ball bits go in both cases.
        if (pw->motion.request != 61) TarvoMotion(pw, PLMOTION_FALL);
        Clear(d, 0x500);
        return;
    }
    // On the ground the ground-move check decides how the chain goes on, so its result is not
    // needed here.
    TarvoGroundMoveCheck(tw, d, w);
}

void RuleBounceDown(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw)) return;
    if (OnGround(d)) {
        d->action = 70;
        FigureAnglesFromTarget(d, w);
        // A touchdown with actTimer at 0 sends the player up at 2.9, and later ones at 3.6. The
        // timer is set to 1 right after, so a chain that keeps it bounces higher from the second
        // time on.
        pw->spd.y = tw->actTimer == 0 ? 2.9f : 3.6f;
        tw->actTimer = 1;
        Vib(pw, 15, 7);
        return;
    }
    // Without the stage 64 exception: the dash out of a bounce needs the height or a tilted
    // gravity.
    AirDashCheck(d, w, tw, false);
}

void RuleBounceUp(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w) || TarvoActionWindowCheck(d, w, tw)) return;
    if (OnGround(d)) {
        Land(d, w, tw);
        return;
    }
    // The dash is asked first; if it does not start, the same bounce can be driven down again.
    if (AirDashCheck(d, w, tw, false) || TarvoBounceRestart(pw, d)) return;
    // At the top of the bounce the ball motion 30 opens into 67, the motion that also ends the
    // rise of a jump.
    if (pw->motion.request == 30 && pw->spd.y <= 0.0f) {
        TarvoMotion(pw, 67);
        Clear(d, PLST_FREE);
    }
    Ledge(d, w, pw);
}

void RuleHover(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    if (TarvoAirDashRebound(d, w, tw)) return;
    // The hover lasts only while the button is held. It ends in the stand even in the air, and the
    // fall check of RuleStand takes over from there. The attack bit set at its start is removed.
    if (!TarvoActionHeld(&tw->head)) {
        PlayerSetStand(d, &tw->head);
        Clear(d, 0x400);
    }
}

} // namespace

// ---- Shared pieces ----

void TarvoSe(const TaskData1* data1, s32 id) {
    SeStart((SeId)id, const_cast<TaskData1*>(data1), 0, 0);
}

void TarvoSeAt(const TaskData1* data1, s32 id) {
    if (StageNumber != 31) SeStartAt((SeId)id, &data1->pos, nullptr, 0, 0);
}

void TarvoJumpSound(const TaskData1* data1, const PlayerWork* pw) {
    // The character ids are tested first because each alternate shares its base character with a
    // main variant; testing the base first would give Lirra the hero's sound.
    TarvoSe(data1, pw->charId == LIRRA_ID        ? 8212
                   : pw->charId == METALTARVO_ID ? 8215
                   : pw->baseChar == PLBASE_HERO ? 8193
                                                 : 8192);
}

void TarvoLandSound(const TaskData1* data1, const TarvoWork* tw) {
    const s8 id = tw->head.charId;
    TarvoSe(data1, id == LIRRA_ID ? 8214 : id == METALTARVO_ID ? 8218 : 8195);
}

bool TarvoJumpPressed(const PlayerWork* pw) {
    // PadOn stands first so that a player number without a pad never reaches the array. The four
    // functions below follow the same pattern.
    return PadOn(pw) && PadJumpPressed[pw->pl];
}

bool TarvoJumpReleased(const PlayerWork* pw) {
    return PadOn(pw) && PadJumpReleased[pw->pl];
}

bool TarvoJumpHeld(const PlayerWork* pw) {
    return PadOn(pw) && PadJumpHeld[pw->pl];
}

bool TarvoActionPressed(const PlayerWork* pw) {
    return PadOn(pw) && PadActionPressed[pw->pl];
}

bool TarvoActionHeld(const PlayerWork* pw) {
    return PadOn(pw) && PadActionHeld[pw->pl];
}

void TarvoMotion(PlayerWork* pw, s32 n) {
    // The tables differ in length: 228 is valid for Lirra with 249 entries but plays entry 0 for
    // Tarvo with 203. The call only stores the request and starts nothing itself.
    if (n < 0 || n >= TarvoMotionCount(pw->charId)) n = 0;
    pw->motion.request = (s16)n;
}

// ---- Requests ----

namespace {

// Requests 31 and 32: onto a rail, standing on it or hanging under it.
s32 RailRequest(TarvoWork* tw, TaskData1* d, TaskWork64* w, bool hang) {
    PlayerWork* pw = &tw->head;
    PathPos at{};
    at.dist = pw->pathDist;
    // The path point is evaluated before anything is changed, so a missing path or a failed lookup
    // leaves the player as before and reports that no request was taken.
    if (!pw->path || !PathEval(static_cast<PathData*>(pw->path), &at)) return 0;
    Clear(d, 0x500);
    d->status |= PLST_PATH;
    tw->actTimer = 0;
    tw->lockedFrames = 0;
    pw->stickAccel = 0.0f;
    // A unit step along the path, turned into world space. Its y part is the steepness of the rail
    // at this point.
    KZS_VECTOR dir = {1.0f, 0.0f, 0.0f};
    VecLocalToWorldAngles(&dir, (KZS_ANGLE)at.angX, 0, (KZS_ANGLE)at.angY);
    if (hang) {
        // The body hangs upside down from the rail, facing along it.
        d->ang[1] = TarvoHangFrame(d, &at);
        // The steering target is set to the same heading, so it does not turn the body away from
        // the rail.
        PlayerMove(w)->target[1] = d->ang[1];
        d->action = 72;
        TarvoMotion(pw, 200);
    } else {
        // Part of the vertical speed becomes speed along the rail, more on a steep one. Landing
        // with spd.y -3 where dir.y is 0.5 adds 1.5 in the direction already travelled: 2 becomes
        // 3.5 and -2 becomes -3.5.
        const f32 add = fabsf(pw->spd.y) * fabsf(dir.y);
        pw->spd.x += pw->spd.x < 0.0f ? -add : add;
        d->action = 71;
        TarvoMotion(pw, GameRandom() & 1 ? 108 : 104);
        TarvoSeAt(d, StageNumber == 3 ? 6 : StageNumber == 4 ? 2 : 4103);
        Vib(pw, 15, 6);
    }
    // Cleared only now, since the grind has just read it.
    pw->spd.y = 0.0f;
    return 1;
}

// Voices of the dizzy requests and the miss.
s32 VoiceOf(const PlayerWork* pw, s32 hero, s32 rival, s32 lirra) {
    return pw->charId == TARVO_ID    ? hero
           : pw->charId == DRAVIK_ID ? rival
           : pw->charId == LIRRA_ID  ? lirra
                                     : 0;
}

void Voice(s32 clip) {
    // Clip 0 stands for a character without a voice here, which is what VoiceOf returns for
    // MetalTarvo.
    if (clip) VoiceStart(2, clip);
}

} // namespace

// Handles the request code in d->index. Cases that break share the tail, which drops the path,
// attacking and curled bits (0x2500). Cases that return 1 set up these bits themselves. A return
// of 0 lets the current rule carry on in the same frame.
s32 TarvoRequestCheck(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    if (!(d->status & PLST_REQUEST)) return 0;
    PlayerWork* pw = &tw->head;
    KZS_VECTOR* vel = &PlayerMove(w)->velocity;
    switch (d->index) {
    case 1:
        Act(d, pw, 2, 8);
        Clear(d, 0x500);
        d->status |= PLST_PATH;
        return 1;
    case 2:
        Act(d, pw, 5, 12);
        // The path roll begins at the start of the path, already curled and attacking.
        pw->pathDist = 0.0f;
        d->status |= 0x2500;
        return 1;
    // Ends a somersault or a grind. In other actions the request counts as taken although nothing
    // changes.
    case 3:
        if (d->action >= 61 && d->action <= 68) {
            d->action = PLACT_RUN;
            PlayerRunMotionSelect(d, pw);
            Clear(d, 0x500);
        } else if (d->action == 71) {
            Act(d, pw, PLACT_FALL, PLMOTION_FALL);
            Clear(d, PLST_PATH);
        }
        return 1;
    case 7:
        Act(d, pw, 9, 13);
        break;
    case 9: {
        s32 m = pw->requestArg;
        // Not every motion set has entry 86, so a pose without it falls back to 0.
        if (m == 86 && !PlayerMotionTbl[86].motion) m = 0;
        Act(d, pw, PLACT_POSE, m);
        PlayerSpeedClear(pw, vel);
        break;
    }
    case 10:
        Act(d, pw, PLACT_POSE, 11);
        d->ang[0] = d->ang[2] = 0;
        PlayerSpeedClear(pw, vel);
        d->status |= 0x500;
        pw->motionRate = 5.0f;
        TarvoSe(d, 8206);
        Clear(d, PLST_PATH);
        return 1;
    case 15:
        // The argument can name the motion of the stand; with 0 the usual stand is set up,
        // including its choice of motion.
        if (pw->requestArg) {
            d->action = PLACT_STAND;
            pw->actCount = 0;
            TarvoMotion(pw, pw->requestArg);
        } else {
            PlayerSetStand(d, pw);
        }
        break;
    case 16:
        Act(d, pw, 4, 12);
        d->status |= 0x500;
        TarvoSe(d, 8203);
        return 1;
    // Only marks a fast enough player as being on a path. It returns 0 so that the rule of the
    // current action still runs this frame.
    case 17:
        if (d->action == 1 || d->action == 4 || pw->spd.x > pw->phys.jogSpeed) d->status |= PLST_PATH;
        return 0;
    case 20:
        Act(d, pw, 51, pw->requestArg);
        PlayerSpeedClear(pw, vel);
        break;
    case 22:
    case 23:
        Act(d, pw, 38, 55);
        // Starting value of the countdown in RuleDizzy.
        tw->actTimer = 180;
        PlayerSpeedClear(pw, vel);
        Voice(d->index == 22 ? VoiceOf(pw, 1563, 1560, 2666) : VoiceOf(pw, 1565, 1562, 2666));
        break;
    case 24:
        Act(d, pw, 16, 24);
        TarvoSeAt(d, pw->baseChar == PLBASE_HERO ? 12300 : 12318);
        tw->actTimer2 = 0;
        CrashStarSpawn(pw->pl);
        break;
    case 26:
        FigureHoldGrabber(d, pw, 0x2508);
        return 1;
    case 28:
        Act(d, pw, PLACT_PIT, 6);
        PlayerSpeedClear(pw, vel);
        // RuleRequest28 counts up from here to weaken the jump out.
        tw->actTimer = 0;
        break;
    case 31:
        return RailRequest(tw, d, w, false);
    case 32:
        //! Swallowed without a change where the motion files hold no hanging motion.
        if (!PlayerMotionTbl[200].motion) return 1;
        return RailRequest(tw, d, w, true);
    case 33:
        Act(d, pw, 53, pw->requestArg);
        break;
    case 34:
        Act(d, pw, 79, 129);
        Clear(d, PLST_FREE | PLST_PATH);
        pw->stickAccel = 0.0f;
        return 1;
    case 35:
        Act(d, pw, 52, 202);
        Clear(d, 0x500);
        d->status |= PLST_PATH;
        return 1;
    // Strips barriers and invincibility from both status words before the player is put in a plain
    // stand.
    case 36:
        Clear(d, 0x3C);
        pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER | PLWS_MISSED | PLWS_INVINCIBLE);
        PlayerSetStand(d, pw);
        break;
    case 37:
        d->action = PLACT_KNOCKED_OUT;
        // A motion 202 already playing is left alone, so that it does not start again.
        if (pw->motion.cur != 202) TarvoMotion(pw, PLMOTION_KNOCKED_OUT);
        Voice(VoiceOf(pw, 1567, 1564, 2667));
        break;
    default:
        // Codes without a case here go to the common handler; one that it does not know either
        // leaves the player unchanged.
        if (!FigurePlainRequest(d, pw, d->index)) return 0;
        break;
    }
    Clear(d, 0x2500);
    return 1;
}

s32 TarvoRequestCheckHeld(TaskWork64* w, TarvoWork* tw, TaskData1* d) {
    if (!(d->status & PLST_REQUEST)) return 0;
    PlayerWork* pw = &tw->head;
    const u8 code = d->index;
    switch (code) {
    // The object is let go before the new action is set, since the path actions are for empty
    // hands.
    case 1:
        PlayerHoldRelease(d, pw);
        Act(d, pw, 2, 8);
        d->status |= PLST_PATH;
        return 1;
    case 2:
        PlayerHoldRelease(d, pw);
        Act(d, pw, 5, 12);
        pw->pathDist = 0.0f;
        d->status |= 0x2500;
        return 1;
    case 4:
        Act(d, pw, 30, 45);
        break;
    case 6:
        Act(d, pw, 31, 45);
        break;
    case 8:
        Act(d, pw, PLACT_HOLD_FALL, 47);
        break;
    case 15:
        Act(d, pw, PLACT_HOLD_STAND, 35);
        break;
    // As in TarvoRequestCheck, but with the carrying walk as the action that qualifies at any
    // speed.
    case 17:
        if (d->action == 25 || pw->spd.x > pw->phys.jogSpeed) d->status |= PLST_PATH;
        return 0;
    case 22:
    case 23:
    case 27:
    case 37: {
        // These keep the attacking and curled bits: only the path bit is cleared.
        PlayerHoldRelease(d, pw);
        const u16 keep = d->status & 0x500;
        const s32 r = TarvoRequestCheck(tw, d, w);
        // TarvoRequestCheck may have cleared the two bits in its tail, so they are taken from the
        // copy: a status of 0x2500 comes out as 0x500.
        d->status = (u16)((d->status & ~0x500) | keep);
        return r;
    }
    // Same treatment as the group above, with a vibration added for the bump.
    case 24: {
        PlayerHoldRelease(d, pw);
        const u16 keep = d->status & 0x500;
        const s32 r = TarvoRequestCheck(tw, d, w);
        d->status = (u16)((d->status & ~0x500) | keep);
        Vib(pw, 7, 3);
        return r;
    }
    case 9:
    case 10:
    case 16:
    case 20:
    case 28:
    case 33:
    case 35:
    case 36:
        // With the hands empty, the ordinary handler can do the rest.
        PlayerHoldRelease(d, pw);
        return TarvoRequestCheck(tw, d, w);
    case 26:
        // Passed on without a release here.
        return TarvoRequestCheck(tw, d, w);
    default:
        return 0;
    }
    Clear(d, PLST_PATH);
    return 1;
}

// ---- Action window ----

s32 TarvoActionWindowCheck(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    (void)w;
    PlayerWork* pw = &tw->head;
    // Limits the loop to 8 entries even if more offers were counted this frame.
    const s32 n = pw->offerCount > 8 ? 8 : pw->offerCount;
    if (TarvoActionPressed(pw) && n > 0) {
        // The first offer is the default, and offerExtra wins when it is among the offers. With
        // offers 3 and 42, a press takes 3 unless offerExtra is 42. An offerExtra that was not
        // offered is ignored, so it cannot start a move on its own.
        u8 code = pw->offer[0];
        for (s32 i = 0; i < n; i++) {
            if (pw->offerExtra && pw->offer[i] == (u8)pw->offerExtra) {
                code = (u8)pw->offerExtra;
                break;
            }
        }
        s32 result = 1;
        switch (code) {
        case 10:
            PlayerActFall(d, pw);
            return 1;
        case 33:
            PlayerAct33(d, pw);
            return 1;
        case 59:
            // Returns directly and so leaves the hold count as it was, unlike the cases that
            // break.
            TarvoRingDashStart(tw, d);
            return 1;
        case 74:
            TarvoGrabStart(tw, d);
            break;
        case 83:
            Act(d, pw, 83, 201);
            tw->actTimer = 0;
            break;
        case 84:
            SpeedUpMoveStart(tw, d);
            tw->holdFrames = 0;
            return 2;
        case 85:
            WindCutterMoveStart(tw);
            tw->holdFrames = 0;
            return 2;
        case 86:
            if (pw->charId == LIRRA_ID)
                LirraFlashMoveStart(tw);
            else
                TimeStopMoveStart(tw);
            tw->holdFrames = 0;
            return 2;
        default:
            // A code that no starter accepts reports 0, so the rule goes on with its next check.
            if (!FigureWindowActStart(d, pw, code)) return 0;
            break;
        }
        tw->holdFrames = 0;
        return result;
    }
    // The charged dash starts on release and not on a press: it must be the first offer, and none
    // of the 0x402 buttons may still be down.
    if (n > 0 && !(PadPressHeldBits(pw) & 0x402) && pw->offer[0] == 60) {
        TarvoChargedStart(tw, d);
        return 1;
    }
    return 0;
}

// ---- Jump and hover ----

s32 TarvoJumpCheck(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (!InputOn(d) || !TarvoJumpPressed(pw)) return 0;
    if (d->status & PLST_HOLDING) {
        // An object that allows circling is kept in the hands and jumped with, in action 29. Any
        // other is released first, and then the normal jump follows.
        if (PlayerHoldCheck(pw, d) & PLRESP_CIRCLE) {
            d->action = 29;
            pw->spd.y = pw->phys.jumpSpeed;
            TarvoMotion(pw, 45);
            Clear(d, PLST_GROUND2);
            pw->jumpHold = 0;
            const s32 se = pw->charId == TARVO_ID    ? 12288
                           : pw->charId == DRAVIK_ID ? 12306
                           : pw->charId == LIRRA_ID  ? 12321
                                                     : 0;
            if (se) TarvoSeAt(d, se);
            return 1;
        }
        PlayerHoldRelease(d, pw);
    }
    // A ramp turns the press into a trick jump, so it is tried before the plain one is set up.
    if (TarvoRampJumpCheck(tw, d, w)) return 1;
    Task* carrier = pw->carrier;
    d->action = 6;
    pw->spd.y = pw->phys.jumpSpeed;
    // On a moving carrier its movement is handed to the player as push, so the jump keeps pace
    // with it. Kinds 27 to 33 are excluded.
    if (carrier && carrier->data1 && (carrier->data1->kind < 27 || carrier->data1->kind > 33))
        if (const PlayerCarryRecord* rec = PlayerCarryOwn(pw)) PlayerMove(w)->push = rec->move;
    TarvoMotion(pw, 65);
    // The path and curled bits go and the attacking bit comes on, which makes the rising jump an
    // attack.
    d->status = (u16)((d->status & ~0x2100) | 0x400);
    // A new jump starts a new series of air-dash hits.
    tw->homingHits = 0;
    Clear(d, PLST_GROUND2);
    pw->jumpHold = 0;
    TarvoJumpSound(d, pw);
    return 1;
}

s32 TarvoHoverCheck(TaskData1* d, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (pw->charId != METALTARVO_ID) return 0;
    if (d->status & PLST_HOLDING) {
        tw->holdFrames = 0;
        return 0;
    }
    bool start = false;
    switch (d->action) {
    case 0:
    case 1:
        // On the ground the button must have been held for at least 24 counted frames.
        start = TarvoActionHeld(pw) && tw->holdFrames > 23;
        break;
    case 6:
    case 7:
    case 9:
    case 10:
    case 17:
        // In the air the press counts 1 and later frames with the button held add 1, so the hover
        // starts on the third frame. A release pauses the count without clearing it, and the next
        // press sets it back to 1.
        if (TarvoActionPressed(pw)) {
            tw->hoverPresses = 1;
        } else if (TarvoActionHeld(pw) && tw->hoverPresses > 0) {
            tw->hoverPresses++;
            start = tw->hoverPresses > 2;
        }
        break;
    default:
        // Other actions forget the count, so it cannot carry over from one jump through them to
        // the next.
        tw->hoverPresses = 0;
        break;
    }
    if (!start) return 0;
    tw->hoverPresses = 0;
    Act(d, pw, 87, 243);
    d->status |= 0x400;
    tw->actTimer = 0;
    // The loop sound is tied to the player and to action 87.
    LoopSECallForTheModeCreate(8219, pw->pl, 87);
    // The hover may start from a faster move, so the forward speed is cut to the cap; lower speeds
    // stay.
    if (pw->spd.x > pw->phys.speedCap) pw->spd.x = pw->phys.speedCap;
    return 1;
}

// ---- The transition step ----

void TarvoCheckAction(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    // May be null for a player number out of range, so the rules that need the task test it first
    // or are handed the null.
    Task* task = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerTaskTbl[pw->pl] : nullptr;
    // Hurt state.
    if (pw->status & PLWS_INVINCIBLE) {
        // Invincibility ends a running hurt time at once, and bit 0x8000 marks the player as not
        // to be hurt. The same bit is set by a hit and removed in the last branch, once the timer
        // is 0.
        d->status |= 0x8000;
        d->timer = 0;
    } else if (d->timer) {
        // The hurt time stands still while players are frozen. Hits that arrive during it are
        // dropped, so they cannot take effect when it ends.
        if (!FrozenPlayer) d->timer--;
        Clear(d, PLST_HIT);
    } else if (PlayerDamageCheck(d, pw)) {
        if (pw->charId == TARVO_ID) TarvoSeAt(d, 12299);
        if (pw->charId == DRAVIK_ID) TarvoSeAt(d, 12317);
        tw->holdFrames = 0;
        d->status |= 0x8000;
        if (d->status & PLST_HOLDING) PlayerHoldRelease(d, pw);
        Clear(d, 0x3F00);
        // One hit uses up whichever barrier the player has.
        if (pw->status & (PLWS_NBARRIER | PLWS_TBARRIER))
            pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER);
    } else {
        Clear(d, 0x8000);
    }
    // Offers of the frame.
    TarvoChargedOffer(d, tw);
    // The order of these calls is the priority on the button: the first offer made is the default
    // one in TarvoActionWindowCheck. The charged dash comes first because that function looks for
    // 60 in the first place only.
    TarvoSpecialOffer(tw, d);
    TarvoRingDashOffer(d, tw);
    if (d->action == PLACT_STAND) PlayerFluteOffer(d, pw);
    if (OnGround(d) && (d->action == PLACT_STAND || d->action == PLACT_RUN)) {
        if (pw->offerExtra == 50) figrule::Offer(pw, 50);
        if (pw->offerExtra == 83) figrule::Offer(pw, 83);
    }
    if ((d->action == PLACT_STAND || d->action == PLACT_RUN || d->action == PLACT_FALL) &&
        (pw->upgrades & 0x4) && TarvoGrabTargetFind(tw)) {
        // Code 3 is put in front of an otherwise empty list, so a plain press takes 3 and the grab
        // needs to be chosen through offerExtra. The stand does the same below for 42.
        if (pw->offerCount == 0) figrule::Offer(pw, 3);
        figrule::Offer(pw, 74);
    }
    if (task) PlayerPickUpOffer(task, d, pw);
    PlayerHeldActionOffer(d, pw);
    if ((d->action == PLACT_LIFT || d->action == PLACT_HEAVY) &&
        (PlayerHoldCheck(pw, d) & (PLRESP_PUSH | PLRESP_13)))
        figrule::Offer(pw, 24);
    if (d->action == PLACT_STAND) {
        if (pw->offerCount == 0) figrule::Offer(pw, 3);
        figrule::Offer(pw, 42);
    }
    // The rule of the action.
    if (const TarvoRide* ride = TarvoRideOf(d->action)) {
        // The riding actions have their rules in a table and are finished here; the switch does
        // not list them.
        ride->rule(d, w, tw);
        return;
    }
    switch (d->action) {
    case 0:
        RuleStand(task, d, w, tw);
        break;
    case 1:
        RuleRun(task, d, w, tw);
        break;
    case 2:
        RulePathRun(d, w, tw);
        break;
    case 3:
        RuleSpinCharge(d, w, tw);
        break;
    case 4:
        RuleRoll(d, w, tw);
        break;
    case 5:
        RulePathRoll(d, w, tw);
        break;
    case 6:
        RuleJump(d, w, tw);
        break;
    case 7:
    case 8:
    case 9:
        RuleLaunched(d, w, tw);
        break;
    case 10:
        RuleFall(d, w, tw);
        break;
    case 11:
        RuleTeeter(d, w, tw);
        break;
    case 12:
        RuleBrakeTurn(d, w, tw);
        break;
    case 13:
        RuleAirDash(d, w, tw);
        break;
    case 14:
        RulePush(d, w, tw);
        break;
    case 15:
        RuleHurt(d, w, tw);
        break;
    case 16:
        RuleBumped(d, w, tw);
        break;
    case 17:
        RuleSlopeSlide(d, w, tw);
        break;
    case 18:
        // Only a request ends this action here.
        ReqAny(tw, d, w);
        break;
    case 19:
        if (ReqAny(tw, d, w) || PlayerCheckFall(d, pw)) break;
        if (task) TarvoOrbitObjectRule(task, d, pw);
        break;
    case 20:
    case 26:
        if (ReqAny(tw, d, w) || TarvoThrowCheck(d, pw)) break;
        // The player stands once none of the three motions of the action is requested any more.
        if (pw->motion.request != 49 && pw->motion.request != 50 && pw->motion.request != 53)
            PlayerSetStand(d, pw);
        break;
    case 21:
        RuleHoldStand(d, w, tw);
        break;
    case 22:
    case 23:
        RuleLift(d, w, tw);
        break;
    case 25:
        RuleHoldWalk(d, w, tw);
        break;
    case 27:
        RuleHoldBrake(d, w, tw);
        break;
    case 28:
        RuleHoldFall(d, w, tw);
        break;
    case 29:
        RuleHoldJump(d, w, tw);
        break;
    case 30:
    case 31:
        RuleHoldLaunched(d, w, tw);
        break;
    case 32:
        RulePushStart(d, w, tw);
        break;
    case 33:
        RuleThrowAir(d, w, tw);
        break;
    case 34:
        RuleHoldPush(d, w, tw);
        break;
    case 35:
        RuleHoldTimer(d, w, tw);
        break;
    case 38:
        RuleDizzy(d, w, tw);
        break;
    case 39:
        // Hanging: as long as the ledge is found the player waits for the jump off it, and without
        // the ledge falls.
        if (TarvoRequestCheck(tw, d, w)) break;
        if (PlayerLedgeFound(d, pw))
            PlayerLedgeJump(d, pw);
        else
            Act(d, pw, PLACT_FALL, PLMOTION_FALL);
        break;
    case 40:
        if (TarvoRequestCheck(tw, d, w)) break;
        if (!PlayerLedgeFound(d, pw)) {
            Act(d, pw, PLACT_FALL, PLMOTION_FALL);
        } else if (!PlayerLedgeJump(d, pw) && (pw->motion.flags & PLMOT_FLAG_LAST)) {
            PlayerLedgeSnap(d, pw);
            d->action = PLACT_STAND;
        }
        break;
    case 41:
        if (TarvoRequestCheck(tw, d, w) || PlayerCheckFall(d, pw)) break;
        PlayerObjectIdle(d, w, pw);
        break;
    case 42:
    case 53:
        RuleMotionDoneStand(d, w, tw);
        break;
    case 43:
        if (TarvoRequestCheck(tw, d, w) || PlayerCheckFall(d, pw) || TarvoJumpCheck(d, w, tw)) break;
        if (task && PlayerApproachObject(task, d, pw)) PlayerSetStand(d, pw);
        break;
    case 44:
        if (ReqAny(tw, d, w)) break;
        if (task && TarvoHitThrowCheck(d, task, pw)) break;
        if (pw->motion.request != 73) PlayerSetStand(d, pw);
        break;
    case 45:
    case 46:
    case 47:
    case 48:
        RuleFlute(d, w, tw);
        break;
    case 49:
        if (ReqAny(tw, d, w) || PlayerCheckFall(d, pw)) break;
        if (task) TarvoTakeObjectRule(task, pw, d);
        break;
    case 50:
        // Lasts a single frame unless a request takes it elsewhere.
        if (!TarvoRequestCheck(tw, d, w)) PlayerSetStand(d, pw);
        break;
    case 51:
        if (!TarvoRequestCheck(tw, d, w)) TarvoJumpCheck(d, w, tw);
        break;
    case 52:
        RuleRide(d, w, tw);
        break;
    case PLACT_SPECIAL_POSE:
        FigureSpecialPoseRule(d, pw);
        break;
    case 56:
        RuleRequest28(d, w, tw);
        break;
    case 58:
        // Left only by a press of button 0x4 and not by requests; path and ball bits are dropped
        // on the way into the run.
        if (PadPressBits(pw) & 0x4) {
            Act(d, pw, PLACT_RUN, 6);
            Clear(d, 0x2500);
        }
        break;
    case 59:
        TarvoRingDashRule(d, w, tw);
        break;
    case 60:
        TarvoChargedRule(d, w, tw);
        break;
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
        RuleFlip(d, w, tw);
        break;
    case 69:
        RuleBounceDown(d, w, tw);
        break;
    case 70:
        RuleBounceUp(d, w, tw);
        break;
    case 73:
    case 75:
        TarvoTrickLandRule(d, w, tw);
        break;
    case 74:
        if (TarvoRequestCheck(tw, d, w)) break;
        // Counted before the test, so starting from 0 the player stands in the 22nd frame.
        if (++tw->actTimer >= 22) PlayerSetStand(d, pw);
        break;
    case 83:
        TarvoRequestCheck(tw, d, w);
        break;
    case 87:
        RuleHover(d, w, tw);
        break;
    default:
        // 24, 36, 37, 55, 57, 84-86: left by a request, the core or the special-move task.
        break;
    }
}
