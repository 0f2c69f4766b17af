// Treasure-hunter module: the action transitions of a frame. The preamble (damage, the offers of
// the frame) runs first; then the current action's row of checks, where the first check that
// changes the action ends the frame's decision.
#include <cmath>

#include "src/c_colli.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/player_action.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/stage_play.h"
#include "src/stage_loop.h"
#include "src/vibration.h"

using namespace gro;

// Decides once per call how the player's action changes. GrothaCheckAction runs Preamble, then one
// rule chosen by the action that Preamble leaves behind: a function from kRules, or the switch in
// Other. A rule is mostly a chain of short bool helpers joined with ||, so their order in the
// chain is their priority. The action and status bits live in TaskData1, velocity and target
// angles behind Mv(w), and speed and motion requests in the PlayerWork at the head of GrothaWork.
// The counters in GrothaWork carry over between calls and are shared by several actions, so
// entering an action often means resetting one.
enum : u8 { GRACT_BRAKE = 12 };

namespace {

using figrule::Act;

// Zero is included, so the moment when the motion along this axis has run out already counts as
// falling.
bool Falling(const TaskWork64* w) {
    return plv::DotG(PlayerMove(const_cast<TaskWork64*>(w))->velocity) >= 0.0f;
}

// The angles x and z take the target angles.
void AnglesFromTarget(TaskData1* d, TaskWork64* w) {
    // The heading, ang[1], is left out on purpose of this copy: callers keep the direction the
    // player faces.
    d->ang[0] = Mv(w)->target[0];
    d->ang[2] = Mv(w)->target[2];
}

f32 VelLen(TaskWork64* w) {
    return plv::Len(Mv(w)->velocity);
}

// The action and motion of a landing: the brake when the stick turns back, the stop motions by
// speed (the hardest with a rumble when vibrate is set), else the run.
void LandingAct(TaskData1* d, TaskWork64* w, PlayerWork* pw, bool vibrate) {
    // The forward speed test matters: a reversed stick at zero speed is no brake and goes on to
    // the stop or run choice.
    if (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f) {
        Act(d, pw, GRACT_BRAKE, 18);
        pw->motion.next = 0;
    } else if (PlayerCheckStop(d, pw)) {
        // The motion request below is written after PlayerCheckStop, so it replaces whatever
        // request that call may have left.
        AnglesFromTarget(d, w);
        const f32 v = VelLen(w);
        // Steps by the length of the movement velocity, not by pw->spd: 0.8 requests motion 1, 2.0
        // requests 16, and exactly 2.5 already requests 17.
        if (v < 1.0f) {
            pw->motion.request = 1;
        } else if (v < 2.5f) {
            pw->motion.request = 16;
        } else {
            pw->motion.request = 17;
            if (vibrate) VibStart(pw->pl, 15, 0, 6);
        }
    } else {
        // The action is set directly, without Act, because PlayerRunMotionSelect chooses the
        // motion instead of a fixed number.
        d->action = PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
    }
}

// The landing branch of the air actions.
void Landing(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    LandingAct(d, w, pw, true);
    LandSound(d, pw);
}

// Landing while holding (actions 28 and 29).
void LandingHolding(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    // Same three-way choice as LandingAct with the holding numbers: 27 to brake, 25 to run. There
    // is one speed step only, at 2.5, and the rumble always goes with the harder motion.
    if (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f) {
        Act(d, pw, 27, 33);
    } else if (PlayerCheckStop(d, pw)) {
        AnglesFromTarget(d, w);
        if (VelLen(w) < 2.5f) {
            pw->motion.request = 35;
        } else {
            pw->motion.request = 48;
            VibStart(pw->pl, 15, 0, 6);
        }
    } else {
        d->action = 25;
        PlayerRunMotionSelect(d, pw);
    }
    LandSound(d, pw);
}

// Landing from a throw in the air (action 33): as with the object when it is still held, else as
// the empty-handed landing.
void LandingAfterThrow(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    // A reversed stick at forward speed takes this path too, even with empty hands, and so ends in
    // action 27 with motion 33. LandingHolding plays the landing sound itself, so the return keeps
    // it from sounding twice.
    if (Holding(d) || (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f)) {
        LandingHolding(d, w, pw);
        return;
    }
    if (PlayerCheckStop(d, pw)) {
        AnglesFromTarget(d, w);
        const f32 v = VelLen(w);
        // The same steps at 1.0 and 2.5 as in LandingAct, with the rumble tied to the last one.
        pw->motion.request = v < 1.0f ? 1 : v < 2.5f ? 16 : 17;
        if (v >= 2.5f) VibStart(pw->pl, 15, 0, 6);
    } else {
        d->action = PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
    }
    LandSound(d, pw);
}

// The one- and two-letter helpers turn the checks into bools so that rules can chain them. A true
// result tells the rule to stop, because the check has dealt with this frame.
bool R(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    return GrothaRequestCheck(d, w, gw) != 0;
}
bool RH(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    // Picks the request check by what the hands hold at this moment, so actions that can run with
    // or without an object use this helper in place of R.
    return (Holding(d) ? GrothaRequestCheckHolding(d, w, gw) : GrothaRequestCheck(d, w, gw)) != 0;
}
bool W(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    return GrothaActionWindowTake(d, w, gw) != 0;
}
bool FL(TaskData1* d, GrothaWork* gw) {
    return GrothaFloatStart(d, gw) != 0;
}
bool F(TaskData1* d, GrothaWork* gw) {
    // On a fall actTimer must restart at 0, because FallAction counts it up to decide when a held
    // jump becomes a glide. A stale count would start the glide early.
    if (!PlayerCheckFall(d, &gw->head)) return false;
    gw->actTimer = 0;
    return true;
}
bool J(TaskData1* d, GrothaWork* gw) {
    return GrothaJumpCheck(d, gw) != 0;
}
bool S(TaskData1* d, GrothaWork* gw) {
    return PlayerCheckStop(d, &gw->head) != 0;
}
// Declared here because Punch, Glide, Air and Other call it before its body near the end of the
// namespace.
bool B(TaskData1* d, TaskWork64* w, GrothaWork* gw);

void Fall(TaskData1* d, GrothaWork* gw) {
    Act(d, &gw->head, PLACT_FALL, PLMOTION_FALL);
    // Same reset as in F, for falls that a rule starts by itself.
    gw->actTimer = 0;
}

void GlideEnter(TaskData1* d, GrothaWork* gw) {
    Act(d, &gw->head, GRACT_GLIDE, 105);
    GrothaGlideStart(d, gw);
    // Bit 0x400 stays set through the glide, and the exits in Glide for landing, touching a 0x4000
    // shape and running out clear it again. Zero in modeFlag lets Glide go on without a limit.
    d->status |= 0x400;
    gw->modeFlag = 0;
}

// The floor's normal y under the player, from the collision step's query.
f32 FloorNormalY(const PlayerWork* pw) {
    // Without a contact query the floor counts as level, so Stand does not start a slope slide on
    // missing data.
    return pw->contactQuery ? pw->contactQuery->orientedNormal.y : 1.0f;
}

// Touching a solid for the push actions: collision flags 0x10 and 0x4, no hit bit, a touched
// shape without attribute 0x2000 or holding.
bool TouchingSolid(const TaskData1* d) {
    const ColliInfo* ci = d->colli;
    // Both collision flags must be set together; one alone is not enough. A hit in progress also
    // rules out pushing.
    if (!ci || (ci->flags & (COLLI_PUSHED | COLLI_SIDE)) != (COLLI_PUSHED | COLLI_SIDE) ||
        (d->status & PLST_HIT))
        return false;
    // With an object in hand the attribute of the touched shape no longer matters.
    if (Holding(d)) return true;
    const ColliInfo* o = ci->lastOther;
    const s32 k = ci->lastOtherShape;
    // The shape index is checked against the shape count before it is used. A missing object or an
    // index out of range counts as solid, since only a readable shape with 0x2000 is refused.
    return !(o && o->shapes && k >= 0 && k < o->shapeCount && (o->shapes[k].attr & 0x2000));
}

// The preamble of every frame.
void Preamble(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // A player number out of range gives a null task, and the pick-up offer below is then skipped.
    Task* task = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerTaskTbl[pw->pl] : nullptr;
    // While invincible the hit timer is held at 0 and the damage check is not run at all.
    if (pw->status & PLWS_INVINCIBLE) {
        d->status |= PLST_CARRIED;
        d->timer = 0;
    } else {
        // The damage check runs only when the timer has reached 0, so a running timer shields the
        // player from further hits.
        if (d->timer == 0) {
            if (PlayerDamageCheck(d, pw)) {
                d->status |= PLST_CARRIED;
                // A hit drops the held object and then clears the request, path and holding bits,
                // so the rule that runs next does not act on them.
                PlayerHoldRelease(d, pw);
                d->status &= (u16) ~(0x100 | PLST_HOLDING | PLST_REQUEST | PLST_PATH);
                pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER);
            } else {
                d->status &= (u16)~PLST_CARRIED;
            }
        } else if (d->timer != 0x7FF0) {
            // A hit's frames start counting in the frame after it: the hurt action waits
            // for 120 in the hit frame itself.
            if (!FrozenPlayer) d->timer--;
            // The hit bit goes even while FrozenPlayer stops the countdown. A timer of 0x7FF0
            // skips this whole branch, so it neither counts down nor clears the bit.
            d->status &= (u16)~PLST_HIT;
        }
    }
    (void)w;
    // From here on the offers of the frame are gathered. Their order matters, because the last
    // block looks at how many have been made so far.
    GrothaSpecialMoveOffer(gw, d);
    GrothaSeatOffer(d, gw);
    if (d->action == PLACT_STAND) PlayerFluteOffer(d, pw);
    if (OnGround(d) && (d->action == PLACT_STAND || d->action == PLACT_RUN) && pw->offerExtra == 50)
        Offer(pw, 50);
    if (task) PlayerPickUpOffer(task, d, pw);
    PlayerHeldActionOffer(d, pw);
    GrothaPunchOffer(d, gw);
    if (pw->upgrades & (0x400 | 0x2000000)) GrothaDigOffer(d, gw);
    GrothaDiveOffer(d, gw);
    // Either response bit from PlayerHoldCheck is enough for offer 24.
    if ((d->action == 22 || d->action == 23) && (PlayerHoldCheck(pw, d) & (PLRESP_PUSH | PLRESP_13)))
        Offer(pw, 24);
    if (d->action == PLACT_STAND) {
        // Offer 3 is a fallback for standing with nothing else offered. The count must be tested
        // before offer 42, which is made in any case and would make it non-zero.
        if (pw->offerCount == 0) Offer(pw, 3);
        Offer(pw, 42);
        GrothaSunglassesOffer(d, gw);
    }
}

// The climb: let go of the wall.
void LetGo(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    Mv(w)->velocity = {0.0f, 0.0f, 0.0f};
    pw->spd = {0.0f, 0.0f, 0.0f};
    // Without a contact query the player's own up vector stands in for the wall normal.
    const KZS_VECTOR n = pw->contactQuery ? pw->contactQuery->orientedNormal : pw->up;
    // Moves the player away from the wall by 0.3 of the body height, sideways only. With height 10
    // and a normal of (1, 0, 0), x grows by 3 and y stays.
    d->pos.x += 0.3f * pw->phys.height * n.x;
    d->pos.z += 0.3f * pw->phys.height * n.z;
    PlayerSetStand(d, pw);
}

void Climb(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw) || W(d, w, gw)) return;
    // Either status bit ends the climb at once, before the slope of the surface is looked at.
    if (d->status & (PLST_GROUND2 | 0x20)) {
        LetGo(d, w, gw);
        return;
    }
    // Without a query this is 0, so both tests against 0.86 fail and the climb goes on to the jump
    // and contact checks.
    const f32 ny = pw->contactQuery ? pw->contactQuery->orientedNormal.y : 0.0f;
    const f32 vy = Mv(w)->velocity.y;
    // A normal with y of 0.86 or more belongs to a surface within about 31 degrees of level.
    // Reaching one while moving up or resting means the top of the wall.
    if (vy >= 0.0f && ny >= 0.86f) {
        // If the probe's upper height is not more than 20 above the player, nothing changes, and
        // the return below also skips the wall jump and contact checks.
        if (pw->probe.upperHeight > d->pos.y + 20.0f) {
            Act(d, pw, GRACT_CLIMB_OVER, 104);
            KZS_VECTOR up = {0.0f, -1.0f, 0.0f};
            VecLocalToWorld(&up, d);
            const f32 h = pw->phys.height;
            // Rises by 1/32 of the body height and drifts by only 0.01 of it sideways: height 16
            // gives an upward velocity of 0.5.
            Mv(w)->velocity = {0.01f * up.x * h, h / 32.0f, 0.01f * up.z * h};
        }
        return;
    }
    // The same near-level surface met on the way down is the foot of the wall, so the player lets
    // go and stands.
    if (vy < 0.0f && ny >= 0.86f) {
        LetGo(d, w, gw);
        return;
    }
    if (GrothaWallJump(d, gw)) return;
    if (GrothaClimbContact(gw, d)) {
        // Each contact renews a grace count of 6. Lost contact counts 5, 4, 3, 2, 1, 0, so the
        // player falls on the sixth miss in a row.
        gw->idleTimer = 6;
    } else if (--gw->idleTimer <= 0) {
        Fall(d, gw);
        return;
    }
    const s16 m = pw->motion.cur;
    const f32 f = pw->motion.frame;
    // The sound has two short windows per cycle, at frames 0 and 15. Ranges are used because the
    // frame is a float and may step over an exact value.
    if (m >= 100 && m <= 102 && ((f >= 0.0f && f < 1.6f) || (f >= 15.0f && f < 16.6f)))
        SeKeep(StageNumber == 62 ? 18 : 0x2009, d, 1, 0, 10);
    GrothaClimbMotion(gw, d);
}

void Dig(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw)) return;
    gw->digCount++;
    if (gw->digCount % 8 == 0) DigParticles(d, false);
    const s16 m = pw->motion.cur;
    // During the first 6 frames of motions 90 and 95 the depth stands still. The particles above
    // still appear, but the sound and rumble below wait.
    if ((m == 90 || m == 95) && pw->motion.frame < 6.0f) return;
    // From depth 0 at 0.4 per frame, the limit of -20 is passed after about 51 frames.
    gw->digDepth -= 0.4f;
    if (gw->digDepth < -20.0f) {
        GrothaDigReward(d, gw);
        // The reward is given in the same frame as the action changes, so it comes once per dig.
        // Ground and wall digs keep separate follow-up actions.
        d->action = d->action == GRACT_DIG ? GRACT_DUG_OUT : GRACT_DUG_OUT_WALL;
    }
    if (gw->digCount % 8 == 0) {
        if (StageNumber != 8) Sound(0x200A, d);
        VibStart(pw->pl, 15, 0, 2);
    }
}

void DugOut(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw)) return;
    const bool ground = d->action == GRACT_DUG_OUT;
    // Coming out of the ground is five times faster than out of a wall: from -20.4 it takes 11
    // frames at 2.0, but about 51 at 0.4.
    gw->digDepth += ground ? 2.0f : 0.4f;
    if (!ground && pw->motion.cur == 96 && gw->digDepth > -12.0f) pw->motion.request = 98;
    if (gw->digDepth >= 0.0f) {
        gw->digOutPos = d->pos;
        if (!ground) {
            d->action = GRACT_CLIMB;
        } else {
            // Leaving the ground is a jump: the hold frames are refilled so that Air can extend it
            // while jump is held, and Air later changes motion 92 to 93 when the rise ends.
            pw->jumpHold = (s16)pw->phys.jumpHoldFrames;
            pw->spd.y = 2.0f;
            Act(d, pw, PLACT_FREE_AIR, 92);
            Sound(0x2010, d);
        }
        return;
    }
    gw->digCount++;
    if (gw->digCount % 8 == 0) DigParticles(d, ground);
}

void Punch(TaskData1* d, TaskWork64* w, GrothaWork* gw, bool canFall) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw) || B(d, w, gw)) return;
    // Remembered because GrothaCombo may change the action. If it did, the fall test is skipped so
    // that it cannot override the new action.
    const u8 before = d->action;
    GrothaCombo(d, gw);
    if (d->action != before || !canFall) return;
    if (F(d, gw)) {
        // Replaces any motion request left by the fall check, so a broken-off punch shows the fall
        // motion.
        pw->motion.request = PLMOTION_FALL;
        d->status &= (u16) ~(0x100 | 0x400);
    }
}

void Water(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw)) return;
    // Depth is tested before the action window and the jump, so in shallow water the player leaves
    // the water action first.
    const bool deep = InDeepWater(pw);
    if (d->action == GRACT_FLOAT) {
        if (!deep) {
            PlayerSetStand(d, pw);
            SoundAt(0x7002, d);
            return;
        }
        if (W(d, w, gw) || J(d, gw)) return;
        // When floating, the stick comes before the action button: a player who is free to walk
        // starts to swim, and only otherwise does holding the button lead under water.
        if (FreeToWalk(d, pw)) {
            Act(d, pw, GRACT_SWIM, 117);
        } else if (ActionHeld(pw)) {
            Act(d, pw, GRACT_UNDERWATER, 118);
            SeStartOnceAt(0x7003, d, &d->pos, 0, 60);
        }
        return;
    }
    if (!deep) {
        d->action = PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
        SoundAt(0x7002, d);
        return;
    }
    if (W(d, w, gw) || J(d, gw)) return;
    // When swimming, a missing stick input or a running noCtrl count returns to floating. The
    // count is ignored while the path bit is set. Holding the button leads under water only if
    // none of this applies.
    if (!InputOn(d) || !StickInput(pw) || (!(d->status & PLST_PATH) && pw->noCtrl > 0)) {
        Act(d, pw, GRACT_FLOAT, 120);
    } else if (ActionHeld(pw)) {
        Act(d, pw, GRACT_UNDERWATER, 118);
        SeStartOnceAt(0x7003, d, &d->pos, 0, 60);
    }
}

void Underwater(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw)) return;
    if (GrothaDiveEndCheck(d, gw)) {
        Act(d, pw, GRACT_FLOAT, 120);
        return;
    }
    if (OnGround(d)) {
        // Touching the bottom uses the landing choice without its rumble, and with its own sound
        // in place of LandSound.
        LandingAct(d, w, pw, false);
        SeStartOnceAt(0x7005, d, &d->pos, 0, 45);
        d->status &= (u16) ~(0x100 | 0x400);
        return;
    }
    if (W(d, w, gw)) return;
    // Staying under depends on the button being held. On release the stick decides between
    // swimming and floating.
    if (!ActionHeld(pw)) {
        if (FreeToWalk(d, pw))
            Act(d, pw, GRACT_SWIM, 117);
        else
            Act(d, pw, GRACT_FLOAT, 120);
    }
}

void Glide(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw) || W(d, w, gw)) return;
    if (GrothaOutsideArea(d, gw)) {
        // Adds half a turn and wraps to 16 bits: a heading of 0xC000 gives 0x4000.
        Mv(w)->target[1] = (d->ang[1] + 0x8000) & 0xFFFF;
        // Frames that GlideTurn counts down once the player is back inside the area.
        gw->actTimer2 = 30;
        d->action = GRACT_GLIDE_TURN;
        return;
    }
    if (B(d, w, gw) || FL(d, gw)) return;
    const ColliInfo* ci = d->colli;
    // The object, its shape list and the index range are all checked before the attribute is read.
    // A shape with 0x4000 ends the glide in a fall.
    if (ci && ci->lastOther && ci->lastOther->shapes && ci->lastOtherShape >= 0 &&
        ci->lastOtherShape < ci->lastOther->shapeCount &&
        (ci->lastOther->shapes[ci->lastOtherShape].attr & 0x4000)) {
        d->status &= (u16)~0x400;
        Fall(d, gw);
        return;
    }
    if (OnGround(d)) {
        // Landing from a glide has its own branch with motion 107 for both brake and stop,
        // whatever the speed, and without LandSound.
        d->status &= (u16) ~(0x100 | 0x400);
        if (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f) {
            Act(d, pw, GRACT_BRAKE, 107);
        } else if (PlayerCheckStop(d, pw)) {
            pw->motion.request = 107;
            AnglesFromTarget(d, w);
        } else {
            d->action = PLACT_RUN;
            PlayerRunMotionSelect(d, pw);
        }
        return;
    }
    // Gliding needs the jump button held; letting go hands over to GrothaJumpStart.
    if (!JumpHeld(pw)) {
        GrothaJumpStart(d, gw);
        return;
    }
    // Values from 1 to 59 count down to 0 and the glide continues. At 60 or more the glide ends in
    // a fall.
    if (gw->modeFlag < 60) {
        if (gw->modeFlag > 0) gw->modeFlag--;
        SeKeep(0x2015, d, 1, 0, 2);
    } else {
        d->status &= (u16)~0x400;
        Fall(d, gw);
    }
}

void Dive(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // Remembered so that both exits stop the dive sound when the action has changed, and leave it
    // running when it has not.
    const u8 before = d->action;
    if (R(d, w, gw) || W(d, w, gw)) {
        if (d->action != before) SeStop(d, 0x2016);
        return;
    }
    if (StageNumber != 90 && (pw->probe.upperFlags & 0x2) && InDeepWater(pw)) {
        Act(d, pw, GRACT_FLOAT, 122);
        d->status &= (u16)~0x400;
    } else if (OnGround(d)) {
        PlayerSetStand(d, pw);
        d->status &= (u16)~0x400;
        if (pw->charId != VIREEN_ID) pw->motion.request = 116;
    } else if (pw->motion.cur != 108 && InputOn(d) && JumpPressed(pw)) {
        GlideEnter(d, gw);
    }
    if (d->action != before) SeStop(d, 0x2016);
}

void Air(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw) || W(d, w, gw) || B(d, w, gw) || FL(d, gw)) return;
    if (OnGround(d)) {
        Landing(d, w, pw);
        return;
    }
    const bool deep = (pw->probe.upperFlags & 0x2) && GrothaDeepWater(gw);
    if (pw->motion.cur != 108 && !deep && InputOn(d) && JumpPressed(pw)) {
        GlideEnter(d, gw);
        return;
    }
    // While a held jump still adds lift, the return skips the ledge and wall checks below, so
    // neither can catch the player in that part of the rise.
    if (InputOn(d) && PlayerJumpHold(pw)) {
        pw->spd.y += pw->phys.jumpHoldAccel * 0.8f;
        return;
    }
    // When the rise ends the motion changes to its falling half: 65 or 66 to 67, and 92 to 93.
    if ((pw->motion.cur == 65 || pw->motion.cur == 66) && pw->spd.y <= 0.0f)
        pw->motion.request = 67;
    else if (pw->spd.y <= 0.0f && pw->motion.cur == 92)
        pw->motion.request = 93;
    // In deep water neither ledges nor walls are taken.
    if (deep) return;
    if (PlayerLedgeCheck(d, pw)) {
        PlayerLedgeHang(d, w, pw);
        d->status &= (u16) ~(0x100 | 0x400);
    } else if (Mv(w)->velocity.y <= 0.0f && GrothaWallContact(d, w, gw) == 2) {
        d->status &= (u16)~0x100;
        GrothaClimbStart(d, w, gw);
    }
}

void FallAction(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw) || FL(d, gw)) return;
    if (OnGround(d)) {
        Landing(d, w, pw);
    } else if (JumpPressed(pw)) {
        GrothaJumpStart(d, gw);
    } else if (JumpHeld(pw)) {
        // The old value is compared and then raised, so from 0 the glide starts on the 62nd frame
        // with jump held.
        if (gw->actTimer++ > 60) GlideEnter(d, gw);
    }
}

void Stand(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // Falling is tested before jumping, so a player whose floor has gone cannot start a ground
    // jump in the same frame.
    if (R(d, w, gw) || W(d, w, gw) || FL(d, gw) || F(d, gw) || J(d, gw)) return;
    if (FreeToWalk(d, pw)) {
        Act(d, pw, PLACT_RUN, 6);
    } else if (FloorNormalY(pw) < 0.77f && plv::Len(pw->spd) > pw->phys.standSpeed) {
        d->action = 17;
        pw->motion.request = PlayerSlopeTurn(d, w, pw) < 0.0f ? 29 : 28;
    }
}

void Run(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (R(d, w, gw) || W(d, w, gw) || FL(d, gw) || F(d, gw) || J(d, gw) || S(d, gw)) return;
    Task* task = PlayerTaskTbl[pw->pl];
    // When something to carry is found, the brake test is skipped, even if the push does not
    // start.
    if (task && PlayerColliFindCarry(task)) {
        if (PlayerFacingVsWall(d, pw) == 4) PlayerActPush(d, w, pw);
    } else if (PlayerInputReversed(d, pw) && pw->spd.x >= pw->phys.walkSpeed) {
        Act(d, pw, GRACT_BRAKE, 18);
        pw->motion.next = 0;
        Sound(0x2002, d);
    }
}

void Push(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // Unlike in Stand and Run, the jump is tested before the fall.
    if (R(d, w, gw) || W(d, w, gw) || J(d, gw) || F(d, gw) || S(d, gw)) return;
    if (TouchingSolid(d)) {
        const s32 c = PlayerStickVsWall(d, pw);
        // Result 4 keeps the push going. Result 3 also keeps it while holding, and otherwise
        // returns to running.
        if (c == 4) return;
        if (c == 3) {
            if (!Holding(d)) Act(d, pw, PLACT_RUN, 6);
        } else if (Holding(d)) {
            // Any other stick direction with an object in hand goes back to the start of the push.
            Act(d, pw, PLACT_PUSH_START, 40);
        } else {
            Act(d, pw, PLACT_RUN, 6);
        }
    } else {
        // Contact is lost, so the object is let go before running on.
        PlayerHoldRelease(d, pw);
        Act(d, pw, PLACT_RUN, 6);
    }
}

// Rows whose checks are simple sequences.
void Other(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // Kept because cases that serve several actions still need the value they started with.
    const u8 a = d->action;
    switch (a) {
    case 2:
        d->status &= (u16) ~(0x100 | 0x400);
        if (R(d, w, gw) || F(d, gw)) return;
        // Leaving by the action window, a jump, low speed or a stop clears the path bit.
        if (W(d, w, gw) || J(d, gw)) {
            d->status &= (u16)~PLST_PATH;
        } else if (pw->spd.x < pw->phys.walkSpeed) {
            Act(d, pw, PLACT_RUN, 6);
            d->status &= (u16)~PLST_PATH;
        } else if (S(d, gw)) {
            d->status &= (u16)~PLST_PATH;
        }
        return;
    case 5:
        if (R(d, w, gw)) return;
        // The speed test is reached only when no fall was found, and both outcomes share the same
        // clean-up.
        if (F(d, gw) || pw->spd.x < 1.85f) {
            pw->motionRate = 2.0f;
            pw->motion.request = 11;
            d->ang[0] = d->ang[2] = 0;
            // Net effect: bit 0x2000 is cleared, and 0x400 and 0x100 are set.
            d->status = (u16)((d->status & ~0x2500) | 0x500);
            gw->actTimer = 0;
        }
        return;
    case 7:
    case 8:
        if (R(d, w, gw) || FL(d, gw)) return;
        if (Falling(w)) {
            // Action 8 with motion 92 continues in 93, its falling half; the rest use 14.
            Act(d, pw, PLACT_FALL, a == 8 && pw->motion.cur == 92 ? 93 : 14);
            gw->actTimer = 0;
        }
        return;
    case PLACT_TEETER:
        if (R(d, w, gw) || W(d, w, gw)) return;
        // The wait ends on the 181st count, or earlier on a new stick push, a jump press or an
        // action press.
        if (++pw->actCount <= 180 && !(PadOk(pw) && StickPushed[pw->pl]) && !JumpPressed(pw) &&
            !ActionPressed(pw))
            return;
        if (OnGround(d)) {
            PlayerSetStand(d, pw);
            AnglesFromTarget(d, w);
        } else {
            Fall(d, gw);
        }
        return;
    case GRACT_BRAKE:
        if (R(d, w, gw) || F(d, gw) || J(d, gw)) return;
        // The request is tested as well as the current motion, so a brake that has been requested
        // but is not yet playing is not cut short.
        if (pw->motion.cur != 18 && pw->motion.request != 18) PlayerSetStand(d, pw);
        return;
    case PLACT_HURT:
        // At 120 the timer is still in the hit frame, and the player must not recover in it.
        if (R(d, w, gw) || d->timer == 120 || FL(d, gw)) return;
        if (OnGround(d)) {
            if (PlayerCheckStop(d, pw)) {
                AnglesFromTarget(d, w);
                pw->motion.request = 22;
            } else {
                d->action = PLACT_RUN;
                PlayerRunMotionSelect(d, pw);
            }
        } else if (JumpPressed(pw)) {
            GrothaJumpStart(d, gw);
        }
        return;
    case 16:
        if (R(d, w, gw)) return;
        // No fall is started during motions 24 and 123; it becomes possible in 25 and 124. Once
        // none of the four is playing, the player stands.
        if (pw->motion.cur != 24 && pw->motion.cur != 123 && F(d, gw)) return;
        if (pw->motion.cur != 25 && pw->motion.cur != 124 && pw->motion.cur != 24 && pw->motion.cur != 123)
            PlayerSetStand(d, pw);
        return;
    case 17:
        if (R(d, w, gw) || W(d, w, gw) || FL(d, gw) || F(d, gw) || J(d, gw)) return;
        if (FreeToWalk(d, pw)) {
            Act(d, pw, PLACT_RUN, 6);
        } else if (plv::Len(pw->spd) < pw->phys.standSpeed || FloorNormalY(pw) > 0.98f) {
            d->action = PLACT_STAND;
            pw->actCount = 0;
            pw->motion.request = 1;
        }
        return;
    case PLACT_POSE:
    case 86:
        RH(d, w, gw);
        return;
    case 44:
        if (RH(d, w, gw)) return;
        if (!GrothaObjectAction(d, gw, PlayerTaskTbl[pw->pl]) && pw->motion.cur != 73) PlayerSetStand(d, pw);
        return;
    case 21:
        if (RH(d, w, gw) || PlayerStandOrFall(d, pw) || F(d, gw)) return;
        if (PlayerHoldTimerA(d, pw)) {
            Act(d, pw, 35, 42);
            // Both the player speed and the movement velocity are cleared, so no leftover motion
            // carries into action 35.
            pw->spd = {0.0f, 0.0f, 0.0f};
            Mv(w)->velocity = {0.0f, 0.0f, 0.0f};
            return;
        }
        if (W(d, w, gw) || J(d, gw)) return;
        if (StickInput(pw)) Act(d, pw, 25, 38);
        return;
    case 22:
    case 23:
        if (W(d, w, gw)) return;
        // A held button from mask 0x602 prevents the push start. A pad that cannot be read counts
        // as not held.
        if (!(PadOk(pw) && (PlayerPad[pw->pl].on & 0x602)) && PlayerWallPushStart(d, pw)) return;
        J(d, gw);
        return;
    case 25:
        if (RH(d, w, gw) || PlayerStandOrFall(d, pw) || W(d, w, gw) || F(d, gw) || J(d, gw) || S(d, gw))
            return;
        if (PlayerInputReversed(d, pw) && pw->spd.x >= pw->phys.walkSpeed) {
            Act(d, pw, 27, 33);
            Sound(0x2002, d);
            d->status &= (u16)~PLST_PATH;
        }
        return;
    case 27:
        if (RH(d, w, gw) || F(d, gw) || J(d, gw)) return;
        // The turn is complete when forward speed is used up and the stick still points back. The
        // heading then takes the steered target at once.
        if (pw->spd.x <= 0.0f && PlayerInputReversed(d, pw)) {
            Act(d, pw, 25, 34);
            PlayerGroundSteer(d, w, pw);
            d->ang[1] = Mv(w)->target[1];
        } else if (pw->motion.cur != 33) {
            Act(d, pw, 21, 35);
        }
        return;
    case 28:
        if (RH(d, w, gw) || W(d, w, gw)) return;
        if (OnGround(d)) LandingHolding(d, w, pw);
        return;
    case 29:
        if (RH(d, w, gw)) return;
        if (OnGround(d)) {
            LandingHolding(d, w, pw);
            return;
        }
        // Half the lift that Air gives for the same hold, 0.4 against 0.8, so a jump with an
        // object rises less.
        if (InputOn(d) && PlayerJumpHold(pw)) pw->spd.y += pw->phys.jumpHoldAccel * 0.4f;
        if (W(d, w, gw)) return;
        if (Falling(w)) Act(d, pw, 28, 46);
        return;
    case 30:
        if (RH(d, w, gw)) return;
        if (Falling(w)) Act(d, pw, 28, 46);
        return;
    case 31:
        if (Falling(w)) Act(d, pw, 28, 46);
        return;
    case 32:
        if (R(d, w, gw) || W(d, w, gw) || J(d, gw) || F(d, gw)) return;
        if (TouchingSolid(d)) {
            const s32 c = PlayerStickVsWall(d, pw);
            // Only results 0 and 4 change anything; for the others the player keeps action 32.
            if (c == 0) {
                if (Holding(d)) Act(d, pw, 23, 44);
            } else if (c == 4) {
                PlayerActPush(d, w, pw);
            }
            return;
        }
        PlayerHoldRelease(d, pw);
        Act(d, pw, PLACT_RUN, 6);
        return;
    case 34:
        if (RH(d, w, gw) || F(d, gw) || J(d, gw)) return;
        if (!PlayerContactIsKind13(d, pw)) {
            PlayerSetStand(d, pw);
            PlayerHoldRelease(d, pw);
        } else if (!StickInput(pw)) {
            Act(d, pw, 23, 44);
        }
        return;
    case 35:
        if (RH(d, w, gw) || F(d, gw) || J(d, gw)) return;
        // The held task and its data are checked before the kind is read. If any part fails, the
        // player stands and the object is released.
        if (pw->held && pw->held->data1 && pw->held->data1->kind == 10 && Holding(d)) {
            if (PlayerHoldTimerB(d, pw)) Act(d, pw, 21, 35);
        } else {
            PlayerSetStand(d, pw);
            PlayerHoldRelease(d, pw);
        }
        return;
    case 36:
    case 37:
        if (R(d, w, gw)) return;
        if (J(d, gw)) {
            d->status &= (u16)~PLST_PATH;
            return;
        }
        // Losing the path bit means the player has left the path, so the fall starts with cleared
        // speed.
        if (!(d->status & PLST_PATH)) {
            Fall(d, gw);
            PlayerSpeedClear(pw, nullptr);
            return;
        }
        if (a == 36) {
            KZS_ANGLE h = 0;
            if (PlayerGetStick(d, pw, &h, nullptr) && pw->pl >= 0 && pw->pl < 2) {
                const s32 e =
                    (PadCameraYaw ? PadCameraYaw(pw->pl) : 0) + (s32)(PlayerStick[pw->pl].angle & 0xFFFF);
                // Folds the camera-relative stick direction into its distance from 0xC000, from 0
                // to 0x8000. Direction 0xE000 gives 0x2000 and speed 0.375; 0xA000 folds to the
                // same 0x2000; 0x5000 gives 0x7000 and speed -0.375.
                s32 r = (e + 0x4000) & 0xFFFF;
                if ((s16)(e - 0x4000) >= 0) r = (-r) & 0xFFFF;
                pw->spd.x = r >= 0x4000 ? -0.375f : 0.375f;
            }
        }
        return;
    case 38:
        if (R(d, w, gw)) return;
        // Each frame with a button press takes 20 off the count, so pressing repeatedly frees the
        // player sooner.
        if (PadOk(pw) && (ActionPressed(pw) || (PlayerPad[pw->pl].press & 0x306FE))) gw->actTimer -= 20;
        if (gw->actTimer < 1) PlayerSetStand(d, pw);
        return;
    case PLACT_LEDGE_HANG:
    case PLACT_LEDGE_CLIMB:
        if (R(d, w, gw)) return;
        // The ledge must still be there in this frame, otherwise hanging and climbing both end in
        // a fall.
        if (!PlayerLedgeFound(d, pw)) {
            Fall(d, gw);
        } else if (PlayerLedgeJump(d, pw)) {
            gw->actTimer = 0;
        } else if (a == PLACT_LEDGE_HANG) {
            // The plain jump check belongs to hanging only; a climb runs on to the last frame of
            // its motion.
            J(d, gw);
        } else if (pw->motion.flags & PLMOT_FLAG_LAST) {
            PlayerLedgeSnap(d, pw);
            d->action = PLACT_STAND;
        }
        return;
    case 41:
        if (R(d, w, gw) || F(d, gw)) return;
        PlayerObjectIdle(d, w, pw);
        return;
    case 42:
    case 53:
        if (R(d, w, gw)) return;
        if (pw->motion.flags & PLMOT_FLAG_DONE) PlayerSetStand(d, pw);
        return;
    case 43:
        if (R(d, w, gw) || F(d, gw) || J(d, gw)) return;
        if (PlayerTaskTbl[pw->pl] && !PlayerApproachObject(PlayerTaskTbl[pw->pl], d, pw))
            PlayerSetStand(d, pw);
        return;
    case 45:
    case 46:
    case 47:
    case 48:
        if (!R(d, w, gw)) FigureFluteRule(d, pw);
        return;
    case 50:
        if (R(d, w, gw)) return;
        PlayerSetStand(d, pw);
        return;
    case 51:
        if (R(d, w, gw)) return;
        J(d, gw);
        return;
    case 52:
        if (R(d, w, gw)) return;
        if (J(d, gw)) {
            d->status &= (u16)~PLST_PATH;
            return;
        }
        if (!TimeStopMask && (pw->probe.prevUpperFlags & 0x2002) && PlayerLedgeCheck(d, pw)) {
            PlayerLedgeHang(d, w, pw);
        } else if (OnGround(d)) {
            if (PlayerCheckStop(d, pw)) {
                AnglesFromTarget(d, w);
                pw->motion.request = 17;
            } else {
                d->action = PLACT_RUN;
                PlayerRunMotionSelect(d, pw);
            }
        } else {
            Act(d, pw, PLACT_FALL, PLMOTION_FALL);
        }
        // Clears the path bit for the ledge, landing and fall outcomes alike. The jump above
        // returns early and so clears it itself.
        d->status &= (u16)~PLST_PATH;
        return;
    case PLACT_SPECIAL_POSE:
        FigureSpecialPoseRule(d, pw);
        return;
    case 58:
        if (PadOk(pw) && (PlayerPad[pw->pl].press & 0x4)) Act(d, pw, PLACT_RUN, 6);
        return;
    case 61:
    case 65:
        Dig(d, w, gw);
        return;
    case 62:
    case 66:
        DugOut(d, w, gw);
        return;
    case 64:
    case 68:
        if (R(d, w, gw) || W(d, w, gw) || F(d, gw)) return;
        // While one of these motions is playing, the player stays in this action.
        if (pw->motion.cur == 94 || pw->motion.cur == 99 || pw->motion.cur == 138 || pw->motion.cur == 178)
            return;
        if (a == 68) {
            d->action = GRACT_CLIMB;
            return;
        }
        if (J(d, gw)) return;
        // A pick-up ends the rule only if it really changed the action; an offer alone goes on to
        // the walk or stand choice.
        if (PlayerTaskTbl[pw->pl] && PlayerPickUpOffer(PlayerTaskTbl[pw->pl], d, pw) && d->action != a)
            return;
        if (FreeToWalk(d, pw))
            Act(d, pw, PLACT_RUN, 6);
        else if (pw->spd.x == 0.0f)
            d->action = PLACT_STAND;
        else
            Act(d, pw, PLACT_RUN, 6);
        return;
    case GRACT_CLIMB_OVER:
        // No request check is made, so the climb over the edge runs to its last frame. It then
        // becomes a fall with the lean removed and only vertical velocity left.
        if (pw->motion.flags & PLMOT_FLAG_LAST) {
            d->action = PLACT_FALL;
            d->ang[0] = d->ang[2] = 0;
            Mv(w)->velocity.x = Mv(w)->velocity.z = 0.0f;
            gw->actTimer = 0;
        }
        return;
    case GRACT_UPPER:
        if (R(d, w, gw) || B(d, w, gw)) return;
        if (Falling(w)) {
            d->status &= (u16)~0x400;
            Fall(d, gw);
        }
        return;
    case GRACT_WATER_HOLD:
        if (R(d, w, gw)) return;
        if (JumpPressed(pw)) Act(d, pw, GRACT_SWIM, 117);
        return;
    case 19:
    case 20:
    case 26:
    case 33:
    case 49:
        if (RH(d, w, gw)) return;
        // Actions 19 and 49 share the request check with the throws but return before reaching
        // GrothaThrow.
        if (a == 19 || a == 49) {
            if (F(d, gw)) return;
            if (a == 19)
                GrothaOrbitIdle(d, w, gw);
            else
                GrothaOrbitPickUp(d, w, gw);
            return;
        }
        // Landing is tested before GrothaThrow, so the throw step does not run in the frame of the
        // landing.
        if (a == 33 && OnGround(d)) {
            LandingAfterThrow(d, w, pw);
            return;
        }
        GrothaThrow(d, gw);
        if (a == 33) {
            // An air throw lasts while motion 51 or 52 plays and then falls. The ground throws use
            // 49, 50 and 53 and then stand.
            if (pw->motion.cur != 51 && pw->motion.cur != 52) Fall(d, gw);
        } else if (pw->motion.cur != 49 && pw->motion.cur != 50 && pw->motion.cur != 53) {
            PlayerSetStand(d, pw);
        }
        return;
    default:
        return;
    }
}

// The glide turn: held while outside the area, else back to the glide when its count runs out.
void GlideTurn(TaskData1* d, TaskWork64*, GrothaWork* gw) {
    if (GrothaOutsideArea(d, gw)) {
        // Renewed in every frame outside, so the glide resumes on the 30th frame in a row back
        // inside. Until then no requests, hits or landings are checked here.
        gw->actTimer2 = 30;
    } else if (--gw->actTimer2 <= 0) {
        d->action = GRACT_GLIDE;
        gw->modeFlag = 0;
    }
}

// The punches that chain on (and may fall) and the last of a combo.
void PunchChained(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    Punch(d, w, gw, true);
}
void PunchLast(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    Punch(d, w, gw, false);
}

// The rules of the module's actions; every other action runs Other.
struct RuleRow {
    // Each action should appear once, because the search stops at the first match.
    u8 action;
    void (*rule)(TaskData1*, TaskWork64*, GrothaWork*);
};
// clang-format off
constexpr RuleRow kRules[] = {
    {PLACT_STAND, Stand}, {PLACT_RUN, Run}, {PLACT_FREE_AIR, Air}, {PLACT_FALL, FallAction},
    {PLACT_PUSH, Push}, {GRACT_GLIDE, Glide}, {GRACT_GLIDE_TURN, GlideTurn}, {GRACT_CLIMB, Climb},
    {GRACT_PUNCH1, PunchChained}, {GRACT_PUNCH2, PunchChained}, {GRACT_DASH1, PunchChained},
    {GRACT_DASH2, PunchChained}, {GRACT_PUNCH3, PunchLast}, {GRACT_DASH3, PunchLast}, {GRACT_DIVE, Dive},
    {GRACT_FLOAT, Water}, {GRACT_SWIM, Water}, {GRACT_UNDERWATER, Underwater},
};
// clang-format on

bool B(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    return GrothaBattleHitCheck(d, w, gw) != 0;
}

} // namespace

void GrothaCheckAction(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    // The rules use all three pointers without further checks, so a null one ends the call before
    // Preamble.
    if (!d || !w || !gw) return;
    Preamble(d, w, gw);
    // The action is read after Preamble, so a change made there, for example by damage, already
    // selects the rule of this frame. A change made by the rule takes effect in the next call.
    for (const RuleRow& r : kRules) {
        if (r.action != d->action) continue;
        r.rule(d, w, gw);
        return;
    }
    Other(d, w, gw);
}
