// Villain on foot: the frame of the villain and the on-foot action machine it shares with the fox
// (the prologue of damage and offers, the per-action checks and the movement of each action).
#include <cmath>

#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_request.h"
#include "src/player_steer.h"
#include "src/sound.h"
#include "src/task.h"

namespace {

using figrule::Act;
using figrule::Holding;
using figrule::OnGround;

void Sound(TaskData1* d, u16 id) {
    SeStart((SeId)id, d, 0, 0);
}

// Uses the velocity kept in the TaskWork64, not the speed in pw->spd. The two are separate values,
// and several checks below read one and not the other.
f32 VelocityLength(TaskWork64* w) {
    const KZS_VECTOR& v = PlayerMove(w)->velocity;
    return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The landing motion by the speed of the landing.
s16 LandingMotion(const FootModule& m, TaskWork64* w) {
    // A landing at 1.8 gives the villain motion 16 but the fox motion 1. The villain alone has the
    // third step, 17, from 2.5 upwards.
    const f32 l = VelocityLength(w);
    if (m.fox) return l < 2.5f ? 1 : 16;
    return l < 1.0f ? 1 : (l < 2.5f ? 16 : 17);
}

// The velocity does not point against gravity (falling or level).
bool NotRising(TaskWork64* w) {
    // Takes the dot product with GravityDir, so it holds for any direction of gravity. A product
    // of exactly zero counts as not rising, so a jump is already over at its highest point.
    const KZS_VECTOR& v = PlayerMove(w)->velocity;
    const KZS_VECTOR& g = GravityDir;
    return v.x * g.x + v.y * g.y + v.z * g.z >= 0.0f;
}

// The range test on pl must come before the table read. A player number outside 0 and 1 simply
// reads as not pressed.
bool JumpPressed(const TaskData1* d, const PlayerWork* pw) {
    return !(d->status & PLST_NO_INPUT) && pw->pl >= 0 && pw->pl < 2 && PadJumpPressed[pw->pl];
}

// motion.next is cleared after Act, so for the fox no follow-up motion is left queued behind the
// skid.
void Skid(const FootModule& m, TaskData1* d, PlayerWork* pw, u8 action, s16 motion) {
    Act(d, pw, action, motion);
    if (m.fox) pw->motion.next = 0;
}

// A nonzero result means the module's request handler has acted. The callers then end their checks
// at once, so that no later check overrides the new action.
s32 R(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    return m.request(d, w, pw);
}
s32 RH(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    return m.heldRequest(d, w, pw);
}
// "R (RH when holding)".
s32 RorRH(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    return Holding(d) ? RH(m, d, w, pw) : R(m, d, w, pw);
}

// A check that leaves the path when it acts.
s32 OffPath(TaskData1* d, s32 acted) {
    // The argument is evaluated before this runs, so in the || chains below the first check that
    // acts clears the path bit and the remaining checks are skipped. A check that returns 0 leaves
    // the bit alone.
    if (acted) d->status &= (u16)~PLST_PATH;
    return acted;
}

// The landing of actions 6, 9 and 10: skid, stop or run on.
void Land(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    Sound(d, 0x2003);
    // The reversal test comes first, so a stick held back against forward speed skids and is not
    // taken for a stop. Only the stop branch chooses a motion by landing speed, and it does so
    // after PlayerCheckStop so that the landing motion is the one that remains.
    if (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f) {
        Skid(m, d, pw, 12, 18);
    } else if (PlayerCheckStop(d, pw)) {
        FigureAnglesFromTarget(d, w);
        pw->motion.request = LandingMotion(m, w);
    } else {
        FigureAnglesFromTarget(d, w);
        d->action = PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
    }
}

// The landing while holding (actions 28, 29 and 33 with an object).
void LandHolding(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw, bool holding) {
    Sound(d, 0x2003);
    if (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f) {
        Act(d, pw, 27, 33);
    } else if (PlayerCheckStop(d, pw)) {
        FigureAnglesFromTarget(d, w);
        if (holding) {
            // The fox is judged by its whole speed, the villain by the y velocity alone. A villain
            // coming down at -3 lands softly with motion 35, however fast he moves sideways; at -5
            // he gets 48.
            const bool hard = m.fox ? VelocityLength(w) >= 2.5f : PlayerMove(w)->velocity.y <= -5.0f;
            pw->motion.request = hard ? 48 : 35;
        } else if (m.fox) {
            if (VelocityLength(w) < 2.5f)
                PlayerStandMotion(d, pw);
            else
                pw->motion.request = 16;
        } else {
            pw->motion.request = LandingMotion(m, w);
        }
    } else {
        FigureAnglesFromTarget(d, w);
        // Whether to walk on with an object is read from the state itself here, not from the
        // holding argument, which only selects the landing motions above.
        d->action = Holding(d) ? 25 : PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
    }
    if (m.fox) FootLandingSnap(d, pw);
}

// The checks of the pushing actions 14 and 32 against the collision record.
bool PushLost(TaskData1* d) {
    // The push survives only with a collision record that has both flag 0x10 and a side contact,
    // and without a hit this frame. With free hands it also ends against a shape whose attribute
    // has 0x2000. The shape index is checked against shapeCount before the shape is read.
    const ColliInfo* c = d->colli;
    if (!c || !(c->flags & 0x10) || !(c->flags & COLLI_SIDE) || (d->status & PLST_HIT)) return true;
    if (!Holding(d) && c->lastOther && c->lastOther->shapes && c->lastOtherShape >= 0 &&
        c->lastOtherShape < c->lastOther->shapeCount &&
        (c->lastOther->shapes[c->lastOtherShape].attr & 0x2000))
        return true;
    return false;
}

// CheckPush calls this on each way out of a push, except where PlayerActPush takes over and the
// push goes on. A new exit there needs the call too, or the sound is not stopped.
void PushSoundStop() {
    SeStopId((SeId)0xFFFF000F);
}

// The prologue: damage, then the offers pushed into the action window.
void Prologue(const FootModule& m, Task* task, TaskData1* d, PlayerWork* pw) {
    // The branches exclude one another: an invincible player, or one whose timer still runs, does
    // not reach PlayerDamageCheck. A timer of 1 drops to 0 this frame and still shields it; the
    // damage check runs again on the next frame.
    if (pw->status & PLWS_INVINCIBLE) {
        d->status |= 0x8000;
        d->timer = 0;
    } else if (d->timer > 0) {
        d->timer--;
        d->status &= (u16)~PLST_HIT;
    } else if (PlayerDamageCheck(d, pw)) {
        // Damage taken makes the player let go of what is held and lose both barriers, along with
        // the status bits 0x3900, before the action's own checks run.
        d->status |= 0x8000;
        PlayerHoldRelease(d, pw);
        d->status &= (u16)~0x3900;
        pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER);
    } else {
        d->status &= (u16)~0x8000;
    }
    // Read after the damage check, so the offers below follow the action that damage leaves
    // behind. All later tests use this one copy.
    const u8 a = d->action;
    if (!m.fox && a == PLACT_STAND) PlayerFluteOffer(d, pw);
    if (OnGround(d) && (a == 0 || a == 1) && pw->offerExtra == 50) figrule::Offer(pw, 50);
    PlayerPickUpOffer(task, d, pw);
    PlayerHeldActionOffer(d, pw);
    if ((a == 22 || a == 23) && (PlayerHoldCheck(pw, d) & 0xC00)) figrule::Offer(pw, 24);
    if (m.fox) {
        // The fox may also be offered 60 in action 17, but is refused it while either bit of
        // 0x2800 is set. The villain's condition below has neither rule.
        if (!Holding(d) && !(d->status & 0x2800) && OnGround(d) && (a == 0 || a == 1 || a == 17))
            figrule::Offer(pw, 60);
    } else if (!Holding(d) && OnGround(d) && (a == 0 || a == 1)) {
        figrule::Offer(pw, 60);
    }
    if (a == PLACT_STAND) {
        // Offer 3 is a fallback for an empty window, so this test has to stay behind all the other
        // offers. Offer 42 is added whatever the window holds.
        if (pw->offerCount == 0) figrule::Offer(pw, 3);
        figrule::Offer(pw, 42);
    }
}

// The order of the chain is the priority: a request beats an offer, an offer beats a fall, and a
// fall beats a jump. The stick and the slope count only when none of these acted.
s32 CheckStand(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (R(m, d, w, pw) || m.offerAct(d, pw, w) || PlayerCheckFall(d, pw) || m.jumpStart(d, pw)) return 1;
    if (PlayerStickInUse(d, pw)) {
        Act(d, pw, PLACT_RUN, 6);
        return 1;
    }
    const KZS_VECTOR& s = pw->spd;
    // For an up vector of length 1, 0.77 is a tilt of about 40 degrees. Action 17 is left only
    // above 0.98 or below a speed of 0.23, so the gap between 0.77 and 0.98 keeps the player from
    // flickering between standing and sliding.
    if (pw->up.y < 0.77f && sqrtf(s.x * s.x + s.y * s.y + s.z * s.z) > 0.23f) {
        d->action = 17;
        pw->motion.request = PlayerSlopeTurn(d, w, pw) < 0.0f ? 29 : 28;
        return 1;
    }
    return 0;
}

// The request handler is not wrapped in OffPath, so the path bit stays as the handler leaves it.
// The other checks that change the action here take the player off the path.
s32 CheckWalk(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (R(m, d, w, pw)) return 1;
    if (OffPath(d, m.offerAct(d, pw, w)) || OffPath(d, PlayerCheckFall(d, pw)) ||
        OffPath(d, m.jumpStart(d, pw)) || OffPath(d, PlayerCheckStop(d, pw)))
        return 1;
    Task* task = PlayerTaskTbl[pw->pl];
    // Code 4 from PlayerStickVsWall starts the push here, and the same code keeps action 14 going
    // in CheckPush.
    if (task && PlayerColliFindCarry(task) && PlayerStickVsWall(d, pw) == 4) PlayerActPush(d, w, pw);
    // Reversing below walkSpeed does not skid; the player stays in action 1 and the steering deals
    // with it.
    if (PlayerInputReversed(d, pw) && pw->spd.x >= pw->phys.walkSpeed) {
        Skid(m, d, pw, 12, 18);
        Sound(d, m.skidSound);
        d->status &= (u16)~PLST_PATH;
        return 1;
    }
    return 0;
}

// The bits 0x500 are cleared on every frame of action 2, even when a request then takes over.
s32 CheckPathRun(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    d->status &= (u16)~0x500;
    if (R(m, d, w, pw)) return 1;
    if (OffPath(d, m.offerAct(d, pw, w)) || OffPath(d, PlayerCheckFall(d, pw)) ||
        OffPath(d, m.jumpStart(d, pw)))
        return 1;
    // Too slow for the path: the player drops to the ordinary run and the path bit goes with it,
    // since action 1 does its own movement.
    if (pw->spd.x < pw->phys.walkSpeed) {
        Act(d, pw, PLACT_RUN, 6);
        d->status &= (u16)~PLST_PATH;
        return 1;
    }
    return OffPath(d, PlayerCheckStop(d, pw));
}

// Landing is tested before the flight start and the ledge, so a jump press on the frame of
// touching down does not start a flight.
s32 CheckJump(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (R(m, d, w, pw) || m.offerAct(d, pw, w)) return 1;
    if (OnGround(d)) {
        Land(m, d, w, pw);
        d->status &= (u16)~0x500;
        if (m.fox) FootLandingSnap(d, pw);
        return 1;
    }
    // flightStart may be null for a module without flight, so it is tested before the button.
    if (m.flightStart && JumpPressed(d, pw)) {
        m.flightStart(d, pw);
        return 1;
    }
    // Holding the button stretches the jump: each such frame adds 0.8 of jumpHoldAccel to the
    // upward speed. CheckHoldJump adds only 0.4, so a jump with an object gains half as much.
    if (!(d->status & PLST_NO_INPUT) && PlayerJumpHold(pw)) pw->spd.y += pw->phys.jumpHoldAccel * 0.8f;
    const s16 r = pw->motion.request;
    // Motions 65 and 66 belong to the rise; once the upward speed is used up they give way to 67.
    if ((r == 65 || r == 66) && pw->spd.y <= 0.0f) pw->motion.request = 67;
    if (PlayerLedgeCheck(d, pw)) {
        PlayerLedgeHang(d, w, pw);
        d->status &= (u16)~0x500;
        return 1;
    }
    return 0;
}

// With fall false (action 9) only a request or the ground ends the action. With fall true (action
// 10) a flight start and a ledge are tried as well.
s32 CheckFallLike(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw, bool fall) {
    if (R(m, d, w, pw)) return 1;
    if (OnGround(d)) {
        Land(m, d, w, pw);
        // Action 9 lands without touching the status bits, and so does the villain's fall; the
        // fox's fall lands as its jump does.
        if (fall && m.fox) {
            d->status &= (u16)~0x500;
            if (m.fox) FootLandingSnap(d, pw);
        }
        return 1;
    }
    if (!fall) return 0;
    if (m.flightStart && JumpPressed(d, pw)) {
        m.flightStart(d, pw);
        return 1;
    }
    if (PlayerLedgeCheck(d, pw)) {
        PlayerLedgeHang(d, w, pw);
        d->status &= (u16)~0x500;
        return 1;
    }
    return 0;
}

// Serves action 12 and, with an object held, action 27. While skidMotion is still the requested
// motion the skid goes on; once the motion has moved on, the player stands.
s32 CheckSkid(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw, u8 turnAction, s16 turnMotion,
              s16 skidMotion, bool holding) {
    if ((holding ? RH(m, d, w, pw) : R(m, d, w, pw)) || PlayerCheckFall(d, pw) || m.jumpStart(d, pw))
        return 1;
    // The turn waits until the skid has used up the forward speed and the stick still points back.
    // Action 12 then becomes the run with motion 27, and action 27 becomes action 25 with motion
    // 34.
    if (pw->spd.x <= 0.0f && PlayerInputReversed(d, pw)) {
        Act(d, pw, turnAction, turnMotion);
        PlayerGroundSteer(d, w, pw);
        // The heading jumps to the target at once instead of turning over several frames. It is
        // copied after the steering so that it takes the newest target.
        d->ang[1] = PlayerMove(w)->target[1];
        return 1;
    }
    if (pw->motion.request == skidMotion) return 0;
    if (holding)
        Act(d, pw, PLACT_HOLD_STAND, 35);
    else
        PlayerSetStand(d, pw);
    return 1;
}

// start is false for action 14, the push itself, and true for action 32, the state before it. In
// action 14 code 4 carries on, and code 3 carries on only with an object held. In action 32 code 4
// begins the push, and code 0 waits, or goes to PLACT_HEAVY when holding.
s32 CheckPush(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw, bool start) {
    s32 acted = R(m, d, w, pw) || m.offerAct(d, pw, w) || m.jumpStart(d, pw) || PlayerCheckFall(d, pw) ||
                (!start && PlayerCheckStop(d, pw));
    if (acted) {
        PushSoundStop();
        return 1;
    }
    if (PushLost(d)) {
        PlayerHoldRelease(d, pw);
        Act(d, pw, PLACT_RUN, 6);
        PushSoundStop();
        return 1;
    }
    const s32 c = PlayerStickVsWall(d, pw);
    if (!start) {
        if (c == 3) {
            if (Holding(d)) return 0;
            Act(d, pw, PLACT_RUN, 6);
            PushSoundStop();
            return 1;
        }
        if (c == 4) return 0;
    } else {
        if (c == 0) {
            if (!Holding(d)) return 0;
            Act(d, pw, PLACT_HEAVY, 44);
            PushSoundStop();
            return 1;
        }
        if (c == 4) {
            PlayerActPush(d, w, pw);
            return 1;
        }
    }
    // Codes not handled above: with an object the player goes back to the start of the push, with
    // free hands to the run.
    if (Holding(d))
        Act(d, pw, PLACT_PUSH_START, 40);
    else
        Act(d, pw, PLACT_RUN, 6);
    PushSoundStop();
    return 1;
}

// Motions 21 and 22 are timed by d->timer, which Prologue counts down, so the same counter that
// blocks damage also ends this action. Other motions leave it at once for standing or running.
s32 CheckHurt(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (R(m, d, w, pw)) return 1;
    const s16 r = pw->motion.request;
    if (r == 21 || r == 22) {
        if (d->timer == 0) {
            if (OnGround(d)) {
                FigureAnglesFromTarget(d, w);
                d->action = PLACT_RUN;
                PlayerRunMotionSelect(d, pw);
            } else {
                Act(d, pw, PLACT_FALL, 15);
            }
            return 1;
        }
        // From 60 frames left, a moved stick ends the action early: by a jump, or on the ground by
        // running off. In the air without a jump it goes on until the timer reaches 0.
        if (d->timer <= 60 && PlayerStickInUse(d, pw)) {
            if (m.jumpStart(d, pw)) return 1;
            if (OnGround(d)) {
                FigureAnglesFromTarget(d, w);
                d->action = PLACT_RUN;
                PlayerRunMotionSelect(d, pw);
                return 1;
            }
            return 0;
        }
        // A count of 120 is left out, so a body still touching the ground at that moment is not
        // yet put into motion 22.
        if (d->timer != 120 && OnGround(d)) {
            FigureAnglesFromTarget(d, w);
            pw->motion.request = 22;
        }
        return 0;
    }
    if (PlayerCheckStop(d, pw)) {
        PlayerSetStand(d, pw);
        return 1;
    }
    d->action = PLACT_RUN;
    PlayerRunMotionSelect(d, pw);
    return 1;
}

s32 CheckHoldStand(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (RH(m, d, w, pw) || PlayerStandOrFall(d, pw) || PlayerCheckFall(d, pw)) return 1;
    // The wind-up, action 35, clears the speed so that it starts from rest. FootChecks ends it
    // through PlayerHoldTimerB and returns to this action.
    if (PlayerHoldTimerA(d, pw)) {
        Act(d, pw, 35, 42);
        VoiceStart(2, m.windUpVoice);
        PlayerSpeedClear(pw, &PlayerMove(w)->velocity);
        return 1;
    }
    if (m.offerAct(d, pw, w) || m.jumpStart(d, pw)) return 1;
    if (PlayerStickInUse(d, pw)) {
        Act(d, pw, 25, 38);
        return 1;
    }
    return 0;
}

// Unlike in CheckWalk, a fall is tested before the offers, so a player who loses the ground cannot
// act on an offer in the same frame.
s32 CheckHoldWalk(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (RH(m, d, w, pw)) return 1;
    if (OffPath(d, PlayerCheckFall(d, pw)) || OffPath(d, m.offerAct(d, pw, w)) ||
        OffPath(d, m.jumpStart(d, pw)) || OffPath(d, PlayerStandOrFall(d, pw)) ||
        OffPath(d, PlayerCheckStop(d, pw)))
        return 1;
    if (PlayerInputReversed(d, pw) && pw->spd.x >= pw->phys.walkSpeed) {
        Act(d, pw, 27, 33);
        Sound(d, m.skidSound);
        d->status &= (u16)~PLST_PATH;
        return 1;
    }
    return 0;
}

s32 CheckHoldFall(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (RH(m, d, w, pw) || m.offerAct(d, pw, w)) return 1;
    if (OnGround(d)) {
        LandHolding(m, d, w, pw, true);
        return 1;
    }
    return OffPath(d, PlayerStandOrFall(d, pw));
}

// The ground test comes before the NotRising test, so touching down leads to a landing and not to
// a fall. At the top of the jump the action changes to PLACT_HOLD_FALL.
s32 CheckHoldJump(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (RH(m, d, w, pw)) return 1;
    if (OnGround(d)) {
        LandHolding(m, d, w, pw, true);
        d->status &= (u16)~PLST_FREE;
        return 1;
    }
    if (!(d->status & PLST_NO_INPUT) && PlayerJumpHold(pw)) pw->spd.y += pw->phys.jumpHoldAccel * 0.4f;
    if (PlayerStandOrFall(d, pw) || m.offerAct(d, pw, w)) return 1;
    if (NotRising(w)) {
        Act(d, pw, PLACT_HOLD_FALL, 46);
        return 1;
    }
    return 0;
}

// The object may or may not still be in hand on landing, so the real state is passed on. In the
// air, motions 51 and 52 play out first, and then an ordinary fall follows.
s32 CheckAirThrow(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (RorRH(m, d, w, pw)) return 1;
    if (OnGround(d)) {
        LandHolding(m, d, w, pw, Holding(d));
        return 1;
    }
    if (m.throwRelease(d, pw)) return 1;
    const s16 r = pw->motion.request;
    if (r == 51 || r == 52) return 0;
    Act(d, pw, PLACT_FALL, 15);
    return 1;
}

// Each frame with a pushed stick or a fresh button press takes 20 off the module's timer: from
// 100, five such frames free the player. The stick table is read for player numbers up to 7, the
// pad only for 0 and 1.
s32 CheckStruggle(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (R(m, d, w, pw)) return 1;
    s16* timer = m.struggle(pw);
    const s32 p = pw->pl;
    const bool pressed = p >= 0 && p < 2 && (PlayerPad[p].press & 0x306FE);
    if (p >= 0 && p < 8 && (StickPushed[p] || pressed)) *timer = (s16)(*timer - 20);
    if (*timer <= 0) {
        PlayerSetStand(d, pw);
        return 1;
    }
    return 0;
}

} // namespace

// The values are matched by position, so they must keep the order of the fields in FootModule. The
// null entry is a hook the villain lacks. The struggle function casts the PlayerWork back to
// DrumlowWork, which holds only while head is the first member of that struct.
const FootModule DrumlowModule = {
    DrumlowRequest,
    DrumlowHeldRequest,
    DrumlowOfferAct,
    DrumlowJumpStart,
    DrumlowLiftStep,
    DrumlowSitStep,
    DrumlowThrowRelease,
    DrumlowHeldThrow,
    DrumlowAct60,
    nullptr,
    [](PlayerWork* pw) { return &reinterpret_cast<DrumlowWork*>(pw)->struggleTimer; },
    DRUMLOW_MOTION_COUNT,
    0x2007,
    1728,
    0,
    0.02f,
    false,
};

// Moves the player down onto the floor, by at most 1.0, and never up. With the floor at 10, a
// height of 10.6 becomes 10, while 11.5 and 9.9 stay. LAND_NO_FLOOR marks a missing floor and must
// not be used as a height.
void FootLandingSnap(TaskData1* d, PlayerWork* pw) {
    if (pw->probe.floorFlags & 0x2002) return;
    const f32 ground = pw->probe.floorHeight;
    if (ground > LAND_NO_FLOOR && d->pos.y - ground <= 1.0f && d->pos.y >= ground) d->pos.y = ground;
}

// The collision radius grows with the speed, so a fast player is tested against more of its
// surroundings. A speed of (3, 4, 0) and a height of 2 give 7.
void FootColliEnlist(Task* task, TaskData1* d, PlayerWork* pw) {
    ColliEnlist(task);
    if (d->colli) {
        const KZS_VECTOR& s = pw->spd;
        d->colli->radius = sqrtf(s.x * s.x + s.y * s.y + s.z * s.z) + pw->phys.height;
    }
}

// Stands in for the whole action check while the player is drowned or knocked out: only a
// PLREQ_STOP request gets through, and it also ends the barriers and invincibility.
void FootStopRequest(TaskData1* d, PlayerWork* pw) {
    if (!(d->status & PLST_REQUEST) || d->index != PLREQ_STOP) return;
    d->status &= (u16)~0x3C;
    pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER | PLWS_MISSED | PLWS_INVINCIBLE);
    PlayerSetStand(d, pw);
}

// The prologue has to run first, because it fills the action window before the checks turn to
// offerAct. A caller of the two halves must keep this order.
s32 FootCheckAction(const FootModule& m, Task* task, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    FootPrologue(m, task, d, pw);
    return FootChecks(m, task, d, w, pw);
}

void FootPrologue(const FootModule& m, Task* task, TaskData1* d, PlayerWork* pw) {
    Prologue(m, task, d, pw);
}

// Each action has one row, which returns 1 as soon as something has acted and 0 when the action
// goes on. FootMove reads d->action afterwards, so a change made here already moves by the new
// action's row in the same frame.
s32 FootChecks(const FootModule& m, Task* task, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    switch (d->action) {
    case 0:
        return CheckStand(m, d, w, pw);
    case 1:
        return CheckWalk(m, d, w, pw);
    case 2:
        return CheckPathRun(m, d, w, pw);
    case 6:
        return CheckJump(m, d, w, pw);
    case 7:
    case 8:
        if (R(m, d, w, pw)) return 1;
        // These actions have no landing test of their own; they pass to the fall when the rise
        // ends, and the fall then handles the ground.
        if (NotRising(w)) {
            Act(d, pw, PLACT_FALL, 14);
            return 1;
        }
        return 0;
    case 9:
        return CheckFallLike(m, d, w, pw, false);
    case 10:
        return CheckFallLike(m, d, w, pw, true);
    case 11:
        if (R(m, d, w, pw) || m.offerAct(d, pw, w)) return 1;
        if (pw->motion.request == 61) return 0;
        if (OnGround(d)) {
            FigureAnglesFromTarget(d, w);
            PlayerSetStand(d, pw);
        } else {
            Act(d, pw, PLACT_FALL, 15);
        }
        return 1;
    case 12:
        return CheckSkid(m, d, w, pw, PLACT_RUN, 27, 18, false);
    case 14:
        return CheckPush(m, d, w, pw, false);
    case 15:
        return CheckHurt(m, d, w, pw);
    case 16:
        // FootMove enters this action with motion 24 when a wall stops a run. During 24 not even a
        // fall interrupts it; during 25 a fall does, and after that the player stands.
        if (pw->motion.request == 24) return 0;
        if (PlayerCheckFall(d, pw)) return 1;
        if (pw->motion.request == 25) return 0;
        PlayerSetStand(d, pw);
        return 1;
    case 17: {
        if (R(m, d, w, pw) || PlayerCheckFall(d, pw) || m.jumpStart(d, pw)) return 1;
        if (PlayerStickInUse(d, pw)) {
            Act(d, pw, PLACT_RUN, 6);
            return 1;
        }
        // The limit 0.98 lies well above the 0.77 that started the slide in CheckStand, so the
        // slide ends only on nearly level ground or when it has all but stopped.
        if (VelocityLength(w) < 0.23f || pw->up.y > 0.98f) {
            Act(d, pw, PLACT_STAND, 1);
            pw->actCount = 0;
            return 1;
        }
        return 0;
    }
    case 18:
        return RorRH(m, d, w, pw);
    case 19:
        if (RorRH(m, d, w, pw) || PlayerCheckFall(d, pw)) return 1;
        return m.liftStep(d, pw, w);
    case 20:
    case 26: {
        if (RorRH(m, d, w, pw) || m.throwRelease(d, pw)) return 1;
        const s16 r = pw->motion.request;
        if (r == 49 || r == 50 || r == 53) return 0;
        PlayerSetStand(d, pw);
        return 1;
    }
    case 21:
        return CheckHoldStand(m, d, w, pw);
    case 22:
    case 23:
        if (m.offerAct(d, pw, w)) return 1;
        // The mask keeps the pad index at 0 or 1. A press of one of the 0x602 buttons holds back
        // the wall push, and the jump is tried instead.
        if (!(PlayerPad[pw->pl & 1].press & 0x602) && PlayerWallPushStart(d, pw)) return 1;
        return m.jumpStart(d, pw);
    case 25:
        return CheckHoldWalk(m, d, w, pw);
    case 27:
        return CheckSkid(m, d, w, pw, 25, 34, 33, true);
    case 28:
        return CheckHoldFall(m, d, w, pw);
    case 29:
        return CheckHoldJump(m, d, w, pw);
    case 30:
    case 31:
        if (NotRising(w)) {
            Act(d, pw, PLACT_HOLD_FALL, 46);
            return 1;
        }
        return 0;
    case 32:
        return CheckPush(m, d, w, pw, true);
    case 33:
        return CheckAirThrow(m, d, w, pw);
    case 34:
    case 35: {
        if (RH(m, d, w, pw) || PlayerCheckFall(d, pw) || m.jumpStart(d, pw)) return 1;
        // Action 34 lasts while the contact is of kind 13, action 35 while an object of kind 10 is
        // really in hand; each pointer is checked on the way to kind. If that fails, the player
        // stands and lets go.
        const bool keep = d->action == 34
                              ? PlayerContactIsKind13(d, pw) != 0
                              : (pw->held && pw->held->data1 && pw->held->data1->kind == 10 && Holding(d));
        if (keep) {
            if (!PlayerHoldTimerB(d, pw)) return 0;
            if (d->action == 34)
                Act(d, pw, PLACT_HEAVY, 44);
            else
                Act(d, pw, PLACT_HOLD_STAND, 35);
            return 1;
        }
        PlayerSetStand(d, pw);
        PlayerHoldRelease(d, pw);
        return 1;
    }
    case 38:
        return CheckStruggle(m, d, w, pw);
    case 39:
        if (R(m, d, w, pw)) return 1;
        if (PlayerLedgeFound(d, pw)) return PlayerLedgeJump(d, pw);
        Act(d, pw, PLACT_FALL, 15);
        return 1;
    case 40:
        if (R(m, d, w, pw)) return 1;
        if (!PlayerLedgeFound(d, pw)) {
            Act(d, pw, PLACT_FALL, 15);
            return 1;
        }
        if (PlayerLedgeJump(d, pw)) return 1;
        if (pw->motion.flags & PLMOT_FLAG_LAST) {
            // The player is placed on the ledge when the climbing motion reaches its last frame.
            // The action is set directly, without Act, so no new motion is requested here.
            PlayerLedgeSnap(d, pw);
            d->action = PLACT_STAND;
            return 1;
        }
        return 0;
    case 41:
        if (R(m, d, w, pw) || PlayerCheckFall(d, pw)) return 1;
        return PlayerObjectIdle(d, w, pw);
    case 42:
    case 53:
        if (R(m, d, w, pw)) return 1;
        if (pw->motion.flags & PLMOT_FLAG_DONE) {
            PlayerSetStand(d, pw);
            return 1;
        }
        return 0;
    case 43:
        if (R(m, d, w, pw) || PlayerCheckFall(d, pw) || m.jumpStart(d, pw)) return 1;
        if (PlayerApproachObject(task, d, pw)) return 0;
        PlayerSetStand(d, pw);
        return 1;
    case 44:
        if (RorRH(m, d, w, pw) || m.heldThrow(d, pw, task)) return 1;
        if (pw->motion.request == 73) return 0;
        PlayerSetStand(d, pw);
        return 1;
    case 49:
        if (RorRH(m, d, w, pw) || PlayerCheckFall(d, pw)) return 1;
        return m.sitStep(d, pw, w);
    case 50:
        if (R(m, d, w, pw)) return 1;
        PlayerSetStand(d, pw);
        return 1;
    case 54:
        // Nothing but a release request ends this action; not even a fall is tested.
        if ((d->status & PLST_REQUEST) && d->index == PLREQ_RELEASE) {
            PlayerSetStand(d, pw);
            d->status &= (u16)~0x2500;
            return 1;
        }
        return 0;
    case 58:
        if (pw->pl >= 0 && pw->pl < 2 && (PlayerPad[pw->pl].press & 0x4)) {
            Act(d, pw, PLACT_RUN, 6);
            return 1;
        }
        return 0;
    case 60: {
        if (R(m, d, w, pw) || PlayerCheckFall(d, pw)) return 1;
        // Both the requested and the current motion are tested, so the action holds while either
        // of them is 162 or 163.
        const s16 r = pw->motion.request, c = pw->motion.cur;
        if (r == 162 || r == 163 || c == 162 || c == 163) return 0;
        PlayerSetStand(d, pw);
        return 1;
    }
    default:
        return 0;
    }
}

void FootMove(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    switch (d->action) {
    case 1: {
        // The turn out of a skid starts with no forward speed. Once motion 27 has given way to
        // another, walkSpeed is added so that the player sets off in the new direction.
        if (pw->motion.prev == 27 && pw->motion.cur != 27) pw->spd.x += pw->phys.walkSpeed;
        PlayerGroundAccel(d, w, pw);
        PlayerMoveIntegrate(d, pw, w);
        // A run stopped by a wall bounces back with 30 percent of its speed: 5 forward becomes
        // -1.5. Leaving here also skips PlayerRunMotionSelect, which could replace motion 24.
        if (PlayerColliStep(d, w, pw) == PLCOLLI_STOPPED) {
            if (m.wallVoice)
                VoiceStart(2, m.wallVoice);
            else
                SeStartAt((SeId)0x300F, &d->pos, d, 0, 127);
            Act(d, pw, 16, 24);
            CrashStarSpawn(pw->pl);
            pw->spd.x *= -0.3f;
            pw->spd.z *= -0.3f;
            break;
        }
        PlayerSpeedToLocal(d, w, pw);
        PlayerRunMotionSelect(d, pw);
        break;
    }
    case 2:
        // Without input only the acceleration is skipped; the player still follows the path with
        // the speed it has.
        if (!(d->status & PLST_NO_INPUT)) PlayerRunAccel(d, pw);
        FigurePathMove(d, w, pw, PlayerPathMove);
        PlayerRunMotionSelect(d, pw);
        break;
    case 6:
        FigureAirMove(d, w, pw);
        break;
    case 9:
        PlayerGravityAccel(w, d, pw);
        FigureMove(d, w, pw);
        break;
    case PLACT_PUSH:
        FigurePushMove(d, w, pw, [&] {
            if (m.wallVoice)
                VoiceStart(2, 1727);
            else
                SeStartAt((SeId)0x300A, &d->pos, d, 0, 0);
        });
        break;
    case 17:
        PlayerGroundSteer(d, w, pw);
        PlayerSlideAccel(w, d, pw);
        FigureMove(d, w, pw);
        break;
    case 19:
    case 60:
        PlayerSlideAccel(w, d, pw);
        FigureMove(d, w, pw);
        break;
    case 55:
    case 57: {
        if (d->action == 57 && OnGround(d)) pw->motion.request = 59;
        f32 up = 0.0f;
        const ColliInfo* c = d->colli;
        // In action 55, once its motion is done, the body rises to the upper height by at most 0.4
        // a frame: a gap of 2 gives 0.4, a gap of 0.3 gives 0.3. Otherwise the vertical speed is
        // set to 0. Action 57 leaves it as it is.
        if (d->action == 55 && (pw->motion.flags & PLMOT_FLAG_DONE) && (pw->probe.upperFlags & 0x2) && c &&
            c->shapes && c->shapes[0].centre.y < pw->probe.upperHeight)
            up = fminf(pw->probe.upperHeight - c->shapes[0].centre.y, 0.4f);
        if (d->action == 55) pw->spd.y = up;
        PlayerAirUpright(d, pw);
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        break;
    }
    case 12:
    case 15:
    case 16:
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        break;
    case 58:
        PlayerFreeMove(pw, d);
        break;
    default:
        // The rows every on-foot module runs alike; other actions do not move.
        FigureMoveShared(d, w, pw, m.windUpScale);
        break;
    }
}

// One frame of the villain: checks first, then movement, then what depends on the new position,
// namely the shapes, the held object and the ground probe. The probe's floor is what
// FootLandingSnap reads during the next frame's checks.
void DrumlowExec(Task* task) {
    TaskData1* d = task->data1;
    TaskWork64* w = task->work64;
    DrumlowWork* dw = reinterpret_cast<DrumlowWork*>(PlayerWorkOfTask(task));
    if (!d || !w || !dw) return;
    PlayerWork* pw = &dw->head;
    PlayerPreExec(task, d, w, pw);
    // These two actions skip damage, offers and all action checks, but the movement and the steps
    // after it still run.
    if (d->action == PLACT_DROWNED || d->action == PLACT_KNOCKED_OUT)
        FootStopRequest(d, pw);
    else
        FootCheckAction(DrumlowModule, task, d, w, pw);
    if (d->status & PLST_FREE) dw->lockedFrames++;
    FootMove(DrumlowModule, d, w, pw);
    FigureMotionStep(pw, DRUMLOW_MOTION_COUNT);
    DrumlowShapesPlace(d, pw);
    HeldObjectDropCheck(d, pw, w);
    PlayerGroundProbe(d, pw);
    // In these motions and in the special pose, neither the attack shapes are set nor the body
    // enlisted for collision, so it takes no part through this call for the frame.
    if (pw->motion.request != 54 && pw->motion.request != 85 && d->action != PLACT_SPECIAL_POSE) {
        DrumlowAttackShapes(d, pw);
        FootColliEnlist(task, d, pw);
    }
    PlayerFrameStart(d, w, pw);
}
