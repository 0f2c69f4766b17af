// Walker action transitions: the per-frame invulnerability and offers, the transition table of
// the walker's actions, the request handler, the action window, the jump and the punch start.
#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmotion.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/ewalker/ewalker_input.h"
#include "src/figure/ewalker/ewalker_special.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_request.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/adx.h"
#include "src/vibration.h"

namespace {

// Decides for each frame whether a walker keeps its action or starts another. WalkerActionChange
// first settles damage and invulnerability, then collects the offers for the action button, and
// last switches on the current action. Most cases try a pending request first, then, where
// allowed, the offered action, a fall and a jump, and stop at the first that takes effect.
// Starting an action sets its number and a motion entry together, and later frames read the motion
// record to see when that entry is over. The offers must be gathered before the switch, since
// WalkerWindowAction chooses among them.
constexpr u16 kClear = 0xDAFF; // path, attack and free-orientation bits off

PlayerWork* Head(WalkerWork* w) {
    return &w->head;
}
using figrule::InputOn;
bool PadOf(const PlayerWork* pw) {
    return WalkerPadPlayer(pw);
}
// The pad test comes first, so StickPushed is indexed only for a player that WalkerPadPlayer
// accepts.
bool StickFlick(const PlayerWork* pw) {
    return PadOf(pw) && StickPushed[pw->pl];
}
using figrule::OnGround;
// Requests a motion entry and leaves the action number alone, unlike Act, which is given both.
void Motion(PlayerWork* pw, s16 entry) {
    pw->motion.request = entry;
}
using figrule::Act;
using figrule::Offer;
bool MotionEnded(const PlayerWork* pw) {
    return (pw->motion.flags & PLMOT_FLAG_DONE) != 0;
}
// A motion entry taken from a request argument: entries outside the variant's table are refused.
s16 CheckedEntry(const PlayerWork* pw, s32 entry) {
    // The entry serves as a table index, so it must lie below the count for this character id.
    // With the villain walker's 139 entries, 138 passes, while 139 and -1 are logged and replaced
    // by entry 0. An id of no walker has a count of 0, so each entry is refused.
    if (entry >= 0 && entry < WalkerMotionCount(pw->charId)) return (s16)entry;
    GameLogWarn("Walker: motion entry %d of a request refused", entry);
    return 0;
}
bool Falling(const TaskWork64* w) {
    KZS_VECTOR v = PlayerMove(const_cast<TaskWork64*>(w))->velocity;
    KZS_VECTOR g = GravityDir;
    // Measured along gravity rather than the y axis, so it holds for a turned gravity too. With
    // gravity (0, -1, 0) a velocity of y = 2 gives -2 and is still rising; zero speed counts as
    // falling.
    return kzInnerProduct(&v, &g) >= 0.0f;
}
bool Hover(TaskData1* d, PlayerWork* pw) {
    // Each kind has its own upgrade bit and motion entry. Without the bit the action and motion
    // stay as they are, and the walker goes on falling.
    if (WalkerIsVillain(pw) ? (pw->upgrades & 0x100000) : (pw->upgrades & 0x40)) {
        Act(d, pw, WALKER_ACT_HOVER, WalkerIsVillain(pw) ? 127 : 179);
        d->status &= (u16)~0x500;
    }
    return true;
}
void HoverSoundStop(TaskData1* d) {
    SeStop(d, 0x2009);
}

void Landing(TaskData1* d, TaskWork64* w, WalkerWork* ww) {
    PlayerWork* pw = Head(ww);
    // Stick held against the forward motion: the walker goes into turning action 12 instead of
    // stopping or running on.
    if (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f) {
        Act(d, pw, 12, 18);
        // Entry 6 follows 18 by itself; action 12 notices that the request has moved off 18 and
        // lets the walker stand.
        pw->motion.next = 6;
    } else {
        const s32 stopped = PlayerCheckStop(d, pw);
        d->ang[0] = PlayerMove(w)->target[0];
        d->ang[2] = PlayerMove(w)->target[2];
        if (stopped) {
            // Chooses between the light landing 16 and the heavy landing 17 with vibration. A
            // speed of 2.9 is light and 3.0 is heavy, but with the laser sight active walkers
            // other than D land lightly at any speed.
            if (plv::Len(PlayerMove(w)->velocity) < 3.0f || (ww->lockOn == 1 && pw->charId != D_WALKER_ID)) {
                Motion(pw, 16);
            } else {
                Motion(pw, 17);
                VibStart(pw->pl, 15, 0, 6);
            }
            pw->motion.next = 0;
        } else {
            Act(d, pw, PLACT_RUN, 6);
        }
    }
    // Done on each path, so neither the free-orientation bit 0x100 nor the attack bit 0x400
    // outlives the time in the air.
    d->status &= (u16)~0x500;
    WalkerHoverSmoke(&ww->nozzlePointA, pw->pl, &ww->nozzleDirA);
    WalkerHoverSmoke(&ww->nozzlePointB, pw->pl, &ww->nozzleDirB);
    SeStart(0x2003, d, 0, 0);
}

// Actions 6 and 10: the landing on the ground; in the air a jump press starts the hover (the
// start height recorded even without the upgrade). True when either happened.
bool LandOrHover(TaskData1* d, TaskWork64* w, WalkerWork* ww, f32 baseY) {
    PlayerWork* pw = Head(ww);
    if (OnGround(d)) {
        Landing(d, w, ww);
        return true;
    }
    // A walker flagged as missed, or one whose input is off, cannot start a hover and simply keeps
    // falling.
    if ((pw->status & PLWS_MISSED) || !InputOn(d) || !WalkerJumpPressed(pw)) return false;
    Hover(d, pw);
    // A jump passes its current height here, a fall passes -1000000, which marks that there is no
    // start height.
    ww->hoverBaseY = baseY;
    return true;
}

void Invulnerability(TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = Head(ww);
    // While invincible the timer is held at 0 and no damage check runs.
    if (pw->status & PLWS_INVINCIBLE) {
        d->status |= PLST_CARRIED;
        d->timer = 0;
    } else if (d->timer == 0) {
        // Damage is looked for only when the timer has run out, so a nonzero timer is the time of
        // grace after a hit.
        if (PlayerDamageCheck(d, pw)) {
            // The mask 0xC6FF drops 0x3900 before 0x8000 is set; both barriers are lost with the
            // hit.
            d->status = (u16)((d->status & 0xC6FF) | 0x8000);
            pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER);
        } else {
            d->status &= (u16)~0x8000;
        }
    } else {
        // The timer stands still while FrozenPlayer is set, which stretches the grace period by as
        // many frames.
        if (!FrozenPlayer) d->timer--;
        d->status &= (u16)~PLST_HIT;
    }
}

// The stop of actions 0-2 shared by the brake (R, F, J done by the caller).
bool Stop(TaskData1* d, PlayerWork* pw) {
    return PlayerCheckStop(d, pw) != 0;
}

} // namespace

// Returns 1 when a request was carried out, which ends the frame for the caller, and 0 when none
// is pending or the shared handler refuses it; the caller's other tests then still run. Most
// handled requests end in clear(), which takes the path, attack and free-orientation bits away
// from the interrupted action.
s32 WalkerRequest(TaskData1* d, WalkerWork* ww, TaskWork64* w) {
    if (!(d->status & PLST_REQUEST)) return 0;
    PlayerWork* pw = Head(ww);
    auto clear = [&] { d->status &= kClear; };
    switch (d->index) {
    case 1:
        // Returns without clear(), so the path bits stay as the path routine leaves them; request
        // 17 does the same.
        FigurePathRunStart(d, pw);
        return 1;
    case 16:
        Act(d, pw, 7, 13);
        break;
    case 9:
        // Entry 86 can be within the table's range and yet have no motion loaded, which the range
        // check would not notice; entry 0 is used instead.
        if (pw->requestArg == 86 && !PlayerMotionTbl[86].motion) pw->requestArg = 0;
        Act(d, pw, PLACT_POSE, CheckedEntry(pw, pw->requestArg));
        PlayerSpeedClear(pw, nullptr);
        break;
    case 15:
        PlayerSetStand(d, pw);
        break;
    case 17:
        return FigurePathRequest(d, pw);
    case 20:
        Act(d, pw, 51, CheckedEntry(pw, pw->requestArg));
        PlayerSpeedClear(pw, nullptr);
        break;
    case 24:
        Act(d, pw, 16, 24);
        CrashStarSpawn(pw->pl);
        break;
    case 28:
        Act(d, pw, PLACT_PIT, 6);
        PlayerSpeedClear(pw, nullptr);
        break;
    case 33: {
        const s16 e = CheckedEntry(pw, pw->requestArg);
        Act(d, pw, 53, e);
        // These three entries need the launcher facing straight ahead, so any yaw left from aiming
        // is removed.
        if (e == 54 || e == 85 || e == 86) ww->turretYaw = 0;
        break;
    }
    case 36:
        // A full reset: old status bits go first, then life is refilled and the walker stands with
        // its launcher centred.
        d->status &= (u16)~0x3C;
        pw->status &= 0x3FFC;
        WalkerSetParam(ww);
        PlayerSetStand(d, pw);
        clear();
        ww->turretYaw = 0;
        return 1;
    case 37:
        Act(d, pw, PLACT_KNOCKED_OUT, 59);
        if (pw->charId == DRU_WALKER_ID) VoiceStart(2, 1676);
        if (pw->charId == CORVIN_WALKER_ID) VoiceStart(2, 1677);
        break;
    default:
        if (!FigurePlainRequest(d, pw, d->index)) return 0;
        break;
    }
    (void)w;
    clear();
    return 1;
}

// Starts the action behind the button. The first offer is the default, but offerExtra wins when it
// is among the offers: with offers 50 and 61, an extra of 61 starts 61, while an extra of 42 is
// not found and leaves 50.
s32 WalkerWindowAction(TaskData1* d, WalkerWork* ww, TaskWork64* w) {
    PlayerWork* pw = Head(ww);
    if (!WalkerActionPressed(pw) || pw->offerCount == 0) return 0;
    u8 chosen = pw->offer[0];
    // The scan is capped at 8 entries even if the count is larger.
    const s32 n = pw->offerCount < 8 ? pw->offerCount : 8;
    for (s32 i = 0; i < n; i++)
        if (pw->offer[i] == (u8)pw->offerExtra) chosen = (u8)pw->offerExtra;
    // Recorded even when the chosen number starts nothing below.
    pw->walkerWord = chosen;
    switch (chosen) {
    case 10:
        PlayerActFall(d, pw);
        return 1;
    case 42:
    case 45:
    case 46:
    case 48:
    case 50:
        return FigureWindowActStart(d, pw, chosen);
    case 61:
        WalkerPunchE(d, ww, w);
        return 1;
    case 62:
        WalkerPunch(d, ww, w);
        return 1;
    case 63:
        return WalkerSpecial1Start(d, ww);
    case 64:
        return WalkerSpecial2Start(d, ww);
    case 65:
        return WalkerSpecial3Start(d, ww);
    default:
        // Offers 3 and 66 end here: they start no action, so the press is not used up and the
        // caller goes on to its fall and jump tests.
        return 0;
    }
}

s32 WalkerSpecialOffer(TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = Head(ww);
    const s32 p = pw->pl;
    // The player index is checked before it is used on the special-attack tables, which are read
    // here for players 0 and 1.
    if (!(TwoPlayerMode || StageNumber == 29) || p < 0 || p > 1) return 0;
    if (SpecialAttackTimer[p] != 0 || StageCleared) return 0;
    if (d->action != PLACT_STAND && d->action != PLACT_RUN) return 0;
    // The highest level ready wins and just one is offered: levels {1, 1, 0} give action 64, and
    // 63 stays hidden behind it.
    if (SpecialAttackLevel[p][2] == 1)
        Offer(pw, 65);
    else if (SpecialAttackLevel[p][1] == 1)
        Offer(pw, 64);
    else if (SpecialAttackLevel[p][0] == 1)
        Offer(pw, 63);
    else
        return 0;
    return 1;
}

// Returns 1 when a punch would find something ahead of the cockpit. The other player and the
// listed collision targets are tested against different reach points, and only while standing,
// running or in slope action 17.
s32 WalkerPunchTargetNear(TaskData1* d, WalkerWork* ww) {
    if (d->action != PLACT_STAND && d->action != PLACT_RUN && d->action != 17) return 0;
    PlayerWork* pw = Head(ww);
    KZS_VECTOR face = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&face, d);
    const KZS_VECTOR body = pw->nodePos[WALKER_BODY];
    const s32 other = PlayerFindOther(pw->pl);
    if (other >= 0 && other < PLAYER_MAX && PlayerWorkTbl[other]) {
        const KZS_VECTOR dv =
            plv::Sub(PlayerWorkTbl[other]->nodePos[WALKER_BODY], plv::Add(body, plv::Mul(face, 20.0f)));
        // The test point lies 20 units ahead, so a body straight ahead counts between 5 and 35
        // units: at 33 the distance is 13, below 15.
        if (plv::Len(dv) < 15.0f) return 1;
    }
    const KZS_VECTOR reach = plv::Add(body, plv::Mul(face, 30.0f));
    // Goes through the targets of the last collision pass around a point 30 units ahead, so
    // straight ahead the range is 15 to 45 units. Targets without an owner or shapes and those
    // whose first shape has tag 12 are passed over.
    return WalkerForPassTargets([&](Task* t, s32) {
        const ColliInfo* ci = t->data1->colli;
        if (!ci->owner || !ci->owner->data1 || !ci->shapes || !ci->shapeCount || ci->shapes[0].tag == 12)
            return false;
        KZS_VECTOR c;
        ColliShapeWorldCenter(t->data1, &ci->shapes[0], &c);
        return plv::Len(plv::Sub(c, reach)) < 15.0f;
    })
               ? 1
               : 0;
}

s32 WalkerJump(TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = Head(ww);
    // At jogging speed or more the kind's own running jump is played, 121 or 173; below it both
    // kinds use entry 65.
    const bool running = pw->spd.x >= pw->phys.jogSpeed;
    TaskWork64* mine = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerWork64Tbl[pw->pl] : nullptr;
    // The floor's velocity is the move of the player's carry record (after its routine and turn).
    const PlayerCarryRecord* carry = PlayerCarryOwn(pw);
    // Hands the movement of the carrying floor to the jump, so a walker leaving a moving platform
    // keeps its motion instead of being left behind.
    if (carry && mine) PlayerMove(mine)->push = carry->move;
    pw->spd.y = pw->phys.jumpSpeed;
    Act(d, pw, PLACT_FREE_AIR, running ? (WalkerIsVillain(pw) ? 121 : 173) : 65);
    // Clears the same bits as kClear and also 0x2.
    d->status &= 0xDAFD;
    pw->jumpHold = 0;
    SeId se = 0x2001, at = 0x300A;
    if (pw->charId == C_WALKER_ID) {
        se = 0x2019;
        at = 0x3012;
    } else if (pw->charId == D_WALKER_ID) {
        se = 0x201C;
        at = 0x3018;
    } else if (pw->charId == CORVIN_WALKER_ID) {
        se = 0x2000;
        at = 0x3000;
    }
    SeStart(se, d, 0, 0);
    SeStartAt(at, &d->pos, d, 0, 0x7F);
    return 1;
}

namespace {
// The punch: the villain's walker's (action 61) or the other variants' (action 62).
void PunchStart(TaskData1* d, WalkerWork* ww, TaskWork64* w, bool villain) {
    PlayerWork* pw = Head(ww);
    Act(d, pw, villain ? WALKER_ACT_PUNCH_E : WALKER_ACT_PUNCH, villain ? 128 : 180);
    // With no follow-up entry, the request leaves 128 or 180 when the punch is over, which is how
    // the punch case finds its end.
    pw->motion.next = 0;
    // The attack bit lasts as long as the punch: its case clears it at the end, and a request
    // handled through clear() drops it early.
    d->status |= 0x400;
    // Both the body speed and the world velocity are zeroed, as either one would carry the walker
    // on during the punch.
    pw->spd = {0.0f, 0.0f, 0.0f};
    PlayerMove(w)->velocity = {0.0f, 0.0f, 0.0f};
    VibStartRamp(pw->pl, 3, 30, 32);
    SeStart(villain ? 0x200A : 0x2016, d, 0, 0);
    SeId at = 0x3004;
    if (pw->charId == DRU_WALKER_ID)
        at = 0x300E;
    else if (pw->charId == C_WALKER_ID)
        at = 0x3016;
    else if (pw->charId == D_WALKER_ID)
        at = 0x301C;
    SeStartAt(at, &d->pos, d, 0, 0x7F);
}
} // namespace

void WalkerPunchE(TaskData1* d, WalkerWork* ww, TaskWork64* w) {
    PunchStart(d, ww, w, true);
}

void WalkerPunch(TaskData1* d, WalkerWork* ww, TaskWork64* w) {
    PunchStart(d, ww, w, false);
}

void WalkerActionChange(TaskData1* d, TaskWork64* w, WalkerWork* ww, WalkerWork*) {
    if (!d || !w || !ww) return;
    PlayerWork* pw = Head(ww);
    // Runs before the switch, so the hurt case sees the timer already counted down for this frame.
    Invulnerability(d, ww);
    WalkerSpecialOffer(d, ww);
    if (d->action == PLACT_STAND) PlayerFluteOffer(d, pw);
    // WalkerWindowAction honours offerExtra only when it is in the list, so 50 has to be offered
    // here to become selectable.
    if (OnGround(d) && (d->action == PLACT_STAND || d->action == PLACT_RUN) && pw->offerExtra == 50)
        Offer(pw, 50);
    if (ww->lockCount > 0) Offer(pw, 66);
    if (WalkerPunchTargetNear(d, ww))
        Offer(pw, pw->charId == D_WALKER_ID ? 62 : WalkerIsVillain(pw) ? 61 : 62);
    if (d->action == PLACT_STAND) {
        // Entry 3 fills an empty list before 42 is added, which keeps 42 from becoming the default
        // choice.
        if (pw->offerCount == 0) Offer(pw, 3);
        Offer(pw, 42);
    }

    // Each of these helpers answers true when it has taken over the frame, so a chain such as R()
    // || W() || F() || J() also sets the priority: a request beats the button, a fall beats a
    // jump.
    auto R = [&] { return WalkerRequest(d, ww, w) != 0; };
    auto W = [&] { return WalkerWindowAction(d, ww, w) != 0; };
    auto F = [&] { return PlayerCheckFall(d, pw) != 0; };
    auto J = [&] { return InputOn(d) && WalkerJumpPressed(pw) && WalkerJump(d, ww); };
    const bool freeToWalk = PlayerStickInUse(d, pw);

    switch (d->action) {
    case PLACT_STAND: {
        if (R() || W() || F() || J()) return;
        if (freeToWalk) {
            Act(d, pw, PLACT_RUN, 6);
            return;
        }
        const f32 ny = pw->contactQuery ? pw->contactQuery->normal.y : 1.0f;
        // A normal below 0.77 means a slope steeper than about 40 degrees; with no contact the
        // ground counts as level. A walker moving faster than standSpeed there goes into action
        // 17, facing up or down by the sign of the slope turn.
        if (ny < 0.77f && plv::Len(pw->spd) > pw->phys.standSpeed) {
            d->action = 17;
            Motion(pw, PlayerSlopeTurn(d, w, pw) < 0.0f ? 29 : 28);
        }
        return;
    }
    case PLACT_RUN:
        if (R() || W() || F() || J() || Stop(d, pw)) return;
        if (PlayerInputReversed(d, pw) && pw->spd.x >= pw->phys.walkSpeed) {
            Act(d, pw, 12, 18);
            pw->motion.next = 6;
            SeStart(pw->charId == C_WALKER_ID   ? 0x201A
                    : pw->charId == D_WALKER_ID ? 0x201D
                                                : 0x2002,
                    d, 0, 0);
        }
        return;
    case 2:
        if (R()) return;
        // Bit 0x2000 belongs to this action, so each way out taken here removes it; a handled
        // request settles the bits by itself.
        if (F() || J()) {
            d->status &= (u16)~0x2000;
            return;
        }
        if (pw->spd.x < pw->phys.walkSpeed) {
            Act(d, pw, PLACT_RUN, 6);
            d->status &= (u16)~0x2000;
            return;
        }
        if (Stop(d, pw)) d->status &= (u16)~0x2000;
        return;
    case PLACT_FREE_AIR:
        if (R() || LandOrHover(d, w, ww, d->pos.y)) return;
        // Holding the jump button lengthens the rise, at four fifths of the common hold
        // acceleration.
        if (InputOn(d) && PlayerJumpHold(pw)) pw->spd.y += pw->phys.jumpHoldAccel * 0.8f;
        {
            const s16 r = pw->motion.request;
            // These are the rising entries of the standing and running jumps. At the top of the
            // jump they give way to 67, which is not in the list, so the change is made once.
            if ((r == 65 || r == 66 || r == 121 || r == 122 || r == 173 || r == 174) && pw->spd.y <= 0.0f)
                Motion(pw, 67);
        }
        return;
    case 7:
    case 8:
        if (R()) return;
        if (Falling(w)) Act(d, pw, PLACT_FALL, 14);
        return;
    case PLACT_FALL:
        // Unlike a jump, a fall gives a hover no start height.
        if (!R()) LandOrHover(d, w, ww, -1000000.0f);
        return;
    case PLACT_TEETER: {
        if (R()) return;
        const s16 before = pw->actCount++;
        // The count is read before it is raised, so from 0 the walker gives way by itself on the
        // 182nd call; a stick flick or a jump or action press ends it sooner.
        if (before > 180 || StickFlick(pw) || WalkerJumpPressed(pw) || WalkerActionPressed(pw)) {
            if (OnGround(d)) {
                d->ang[0] = PlayerMove(w)->target[0];
                d->ang[2] = PlayerMove(w)->target[2];
                PlayerSetStand(d, pw);
            } else {
                Act(d, pw, PLACT_FALL, 15);
            }
        }
        return;
    }
    case 12:
        if (R() || F() || J()) return;
        if (pw->motion.request != 18) PlayerSetStand(d, pw);
        return;
    case PLACT_HURT: {
        if (R()) return;
        const s16 t = d->timer;
        // With kind 3 the walker may recover as soon as the timer has left 120. Otherwise it waits
        // for 90, or 65 on stage 29: counted from 120 that is 30 or 55 frames, longer if the timer
        // is frozen.
        const bool recovered =
            (d->kind == 3 && t != 120) || (t <= 90 && StageNumber != 29) || (t <= 65 && StageNumber == 29);
        if (recovered && OnGround(d)) {
            const s32 stopped = PlayerCheckStop(d, pw);
            d->ang[0] = PlayerMove(w)->target[0];
            d->ang[2] = PlayerMove(w)->target[2];
            if (stopped)
                Motion(pw, 22);
            else
                Act(d, pw, PLACT_RUN, 6);
        } else if (t <= 90 && !OnGround(d) && InputOn(d) && !(pw->status & PLWS_MISSED) &&
                   WalkerJumpHeld(pw)) {
            Hover(d, pw);
            ww->hoverBaseY = -1000000.0f;
        }
        return;
    }
    case 16:
        // The bump plays motion 24 whole; then a fall may end it, and after 25 the walker stands.
        if (R() || pw->motion.request == 24 || F()) return;
        if (pw->motion.request != 25) PlayerSetStand(d, pw);
        return;
    case 17: {
        if (R() || W() || F() || J()) return;
        if (freeToWalk) {
            Act(d, pw, PLACT_RUN, 6);
            return;
        }
        const f32 ny = pw->contactQuery ? pw->contactQuery->normal.y : 1.0f;
        // Leaves the slope action when slow or when the normal is above 0.98, a slope under about
        // 11 degrees. The wide gap to the 0.77 needed to enter keeps the walker from flickering
        // between the two actions.
        if (plv::Len(PlayerMove(w)->velocity) < pw->phys.standSpeed || ny > 0.98f) {
            Act(d, pw, PLACT_STAND, 1);
            pw->actCount = 0;
        }
        return;
    }
    case PLACT_POSE:
    case PLACT_PIT:
        R();
        return;
    case 38:
        if (R()) return;
        // A frame with a stick flick, a listed button press or both takes 20 off once: from 100,
        // five such frames set the walker free.
        if (StickFlick(pw) || (PadOf(pw) && (PlayerPad[pw->pl].press & 0x306FE))) ww->actCounter -= 20;
        if (ww->actCounter <= 0) PlayerSetStand(d, pw);
        return;
    case 42:
        if (R()) return;
        if (MotionEnded(pw)) PlayerSetStand(d, pw);
        return;
    case 45:
    case 46:
    case 47:
    case 48:
        if (!R()) FigureFluteRule(d, pw);
        return;
    case 50:
        if (!R()) PlayerSetStand(d, pw);
        return;
    case 51:
        // Apart from a request, only a jump leads out of this action.
        if (!R()) J();
        return;
    case 53:
        if (R()) return;
        if (MotionEnded(pw)) PlayerSetStand(d, pw);
        return;
    case PLACT_SPECIAL_POSE:
        FigureSpecialPoseRule(d, pw);
        return;
    case 58:
        if (PadOf(pw) && (PlayerPad[pw->pl].press & 0x4)) Act(d, pw, PLACT_RUN, 6);
        return;
    case WALKER_ACT_HOVER:
        if (R()) {
            // The hover sound is stopped on each way out of the hover: request, landing and
            // release of the button.
            HoverSoundStop(d);
            return;
        }
        if (OnGround(d)) {
            Landing(d, w, ww);
            HoverSoundStop(d);
        } else if (WalkerJumpHeld(pw) && !(pw->status & PLWS_MISSED)) {
            // Added each frame while jump is held, to slow the descent: a gravity of 0.08 adds
            // 0.068 to the push.
            PlayerMove(w)->push.y += pw->phys.gravity * 0.85f;
        } else {
            Act(d, pw, PLACT_FALL, 15);
            HoverSoundStop(d);
        }
        return;
    case WALKER_ACT_PUNCH_E:
    case WALKER_ACT_PUNCH:
        if (R()) return;
        if (pw->motion.request != (d->action == WALKER_ACT_PUNCH_E ? 128 : 180)) {
            PlayerSetStand(d, pw);
            d->status &= (u16)~0x400;
        }
        return;
    case WALKER_ACT_SPECIAL1:
    case WALKER_ACT_SPECIAL2:
        if (R()) return;
        // Watches the previous entry rather than the requested one: the attack is over once 131 or
        // 132 has been played and replaced.
        if (pw->motion.prev == (d->action == WALKER_ACT_SPECIAL1 ? 131 : 132)) PlayerSetStand(d, pw);
        return;
    case WALKER_ACT_SPECIAL3: {
        if (R()) return;
        const s16 before = ww->actCounter++;
        // Counted in frames rather than by the motion: from 0 the attack ends on the 162nd call,
        // or the 222nd for walker D.
        if (before > (pw->charId == D_WALKER_ID ? 220 : 160)) {
            PlayerSetStand(d, pw);
        } else if (pw->charId == DRU_WALKER_ID && PlayerMotionTbl[130].motion) {
            // Keeps the cannon fully unfolded by holding its frame past the end of motion 130: a
            // motion of 30 frames gives 32. The motion is checked for null first.
            ww->cannonFrame = (f32)PlayerMotionTbl[130].motion->frameCount + 2.0f;
        }
        return;
    }
    case PLACT_KNOCKED_AWAY:
        // The walker stays down through entries 24 and 25 and stands when the motion has moved
        // past both; no request is looked at here.
        if (pw->motion.request != 24 && pw->motion.request != 25) PlayerSetStand(d, pw);
        return;
    default:
        return;
    }
}
