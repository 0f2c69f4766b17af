// Fox on foot: the frame of the fox and its own handlers. The on-foot action machine and the
// carrying handlers are the villain's (drumlow.h) with the fox's values; the fox adds flight
// (action 59), the tail spin (action 60) and the pose of request 30 (action 61), the flight
// tilt, the tail-probe and the flight sound.
#include <cmath>

#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/corvin/corvin.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

// The four carry wrappers below all pass this one set, so lifting, sitting, releasing and throwing
// from the hands stay consistent.
const CarryVoices kCarry = {3, 1721, 1725, 3, 1723};

// The cast holds because head is the first member of CorvinWork and CreateCorvin allocates the
// record with the full CorvinWork size.
CorvinWork* Fox(PlayerWork* pw) {
    return reinterpret_cast<CorvinWork*>(pw);
}

using figrule::Act;
using figrule::Holding;
using figrule::OnGround;

s32 FoxRequest(TaskData1* d, TaskWork64* w, PlayerWork* pw, bool held);

// Flight: the landing, or the motion by sinking and the height above the ground.
s32 CheckFlight(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    CorvinWork* cw = Fox(pw);
    // Requests and offers are tested before the ground, so one of them wins over the landing when
    // both fall on the same frame.
    if (FoxRequest(d, w, pw, Holding(d)) || CorvinOfferAct(d, pw, w)) {
        cw->foxFlags &= (u8)~FOX_FLYING;
        return 1;
    }
    if (OnGround(d)) {
        cw->foxFlags &= (u8)~FOX_FLYING;
        SeStart((SeId)0x2003, d, 0, 0);
        PlayerWork64* mv = PlayerMove(w);
        if (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f) {
            Act(d, pw, 12, 18);
            pw->motion.next = 0;
        } else if (PlayerCheckStop(d, pw)) {
            // Only ang[0] and ang[2] take the move targets at touchdown; ang[1], the heading, is
            // left alone.
            d->ang[0] = mv->target[0];
            d->ang[2] = mv->target[2];
            pw->motion.request = 1;
        } else {
            d->ang[0] = mv->target[0];
            d->ang[2] = mv->target[2];
            d->action = PLACT_RUN;
            PlayerRunMotionSelect(d, pw);
        }
        FootLandingSnap(d, pw);
        return 1;
    }
    const bool sinking = pw->spd.y < 0.0f;
    // A height of 10 while sinking asks for motion 93. Higher up, 91 follows only from 90, so a
    // running 91 is not requested again. A vertical speed of exactly 0 counts as not sinking.
    if (sinking && d->pos.y - pw->probe.floorHeight < 15.0f)
        pw->motion.request = 93;
    else if (sinking && pw->motion.cur == 90)
        pw->motion.request = 91;
    else if (!sinking && pw->motion.cur != 90)
        pw->motion.request = 90;
    return 0;
}

// The tilt of the body in flight, back to level outside it.
void FlightTilt(TaskData1* d, CorvinWork* cw) {
    // Pose applies these angles only in action 59, but they still ease to 0 elsewhere, so a flight
    // begun soon after another starts from what is left of the old tilt.
    if (d->action != 59) {
        cw->flightPitch = AngleApproach(cw->flightPitch, 0, 0x400);
        cw->flightRoll = AngleApproach(cw->flightRoll, 0, 0x300);
        return;
    }
    // A value past 0x2000 (45 degrees) either way goes through AngleApproach toward 0 instead of
    // being clamped. The s16 cast makes an angle such as 0xF000 signed again, -0x1000.
    auto limited = [](s32 v) {
        return (v > 0x2000 || v < -0x2000) ? (s32)(s16)AngleApproach(v, 0, 0x2000) : v;
    };
    // An accel.x of 0.01 gives 1925 units, about 10.6 degrees of pitch. The roll below works the
    // same way from the sideways speed, with a smaller step per frame.
    const s32 v = limited((s32)(cw->head.accel.x * 192512.0f));
    cw->flightPitch = AngleApproach(cw->flightPitch, v, 0x250);
    const s32 w = limited((s32)(cw->head.spd.z * 50176.0f));
    cw->flightRoll = AngleApproach(cw->flightRoll, w, 0x190);
}

// Handles the fox's own requests first; a case that breaks goes on to the villain's FootRequest.
// Returns 0 at once when no request is pending.
s32 FoxRequest(TaskData1* d, TaskWork64* w, PlayerWork* pw, bool held) {
    if (!(d->status & PLST_REQUEST)) return 0;
    CorvinWork* cw = Fox(pw);
    switch (d->index) {
    case 17:
        // Only a spin faster than jogSpeed with empty hands goes straight into the run; otherwise
        // the shared handler decides.
        if (!held && d->action == 60 && pw->spd.x > pw->phys.jogSpeed) {
            d->status |= PLST_PATH;
            Act(d, pw, PLACT_RUN, 8);
            cw->foxFlags &= (u8)~FOX_SPINNING;
            return 1;
        }
        break;
    case 29:
        CorvinFlightStart(d, pw);
        return 1;
    case 30:
        Act(d, pw, 61, 93);
        d->status = (u16)((d->status & ~PLST_FREE) | 0x400);
        cw->foxFlags |= FOX_FLYING;
        return 1;
    case 37:
        if (held) break;
        Act(d, pw, PLACT_KNOCKED_OUT, 59);
        // Clears 0x2000, 0x400 and 0x100: the last is free orientation, and 0x400 is the bit that
        // request 30 sets.
        d->status &= (u16)~0x2500;
        VoiceStart(2, 1677);
        return 1;
    default:
        break;
    }
    return FootRequest(CorvinModule(), d, w, pw, held);
}

} // namespace

const FootModule& CorvinModule() {
    // Built once on the first call, so the returned reference stays valid. The values are
    // positional: swapping two handlers of the same type, such as the first two, would still
    // compile.
    static const FootModule m = {
        CorvinRequest,
        CorvinHeldRequest,
        CorvinOfferAct,
        CorvinJumpStart,
        CorvinLiftStep,
        CorvinSitStep,
        CorvinThrowRelease,
        CorvinHeldThrow,
        CorvinSpinStart,
        CorvinFlightStart,
        [](PlayerWork* pw) { return &reinterpret_cast<CorvinWork*>(pw)->struggleTimer; },
        CORVIN_MOTION_COUNT,
        0x2002,
        1731,
        1675,
        0.01f,
        true,
    };
    return m;
}

s32 CorvinRequest(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    return FoxRequest(data1, work64, pw, false);
}

s32 CorvinHeldRequest(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    return FoxRequest(data1, work64, pw, true);
}

s32 CorvinOfferAct(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    return FootOfferAct(CorvinModule(), data1, pw, work64);
}

s32 CorvinJumpStart(TaskData1* data1, PlayerWork* pw) {
    return FootJumpStart(data1, pw, 0x2000, 1627);
}

// Zeroes the vertical speed, so earlier falling or rising does not carry into the flight. The
// flight sound is not started here but by the first CorvinFlightAccel.
void CorvinFlightStart(TaskData1* d, PlayerWork* pw) {
    pw->spd.y = 0.0f;
    d->action = 59;
    d->status &= (u16)~0x2500;
    pw->motion.request = 90;
    Fox(pw)->foxFlags |= FOX_FLYING;
    VoiceStart(2, 1629);
}

void CorvinSpinStart(TaskData1* d, PlayerWork* pw, TaskWork64*) {
    Act(d, pw, 60, 94);
    // Written after Act so that this value stands. CorvinCheckAction ends the spin when
    // motion.request reads 0.
    pw->motion.next = 0;
    Fox(pw)->foxFlags |= FOX_SPINNING;
    SeStart((SeId)0x200A, d, 0, 0);
    VoiceStart(2, 1733);
}

void CorvinFlightAccel(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    CorvinWork* cw = Fox(pw);
    // The flag keeps the loop from being started again every frame; CorvinExec stops the sound and
    // clears the flag outside action 59.
    if (!cw->flightSound) {
        SeLoopAt((SeId)0x2009, d, &d->pos, 60);
        cw->flightSound = 1;
    }
    // Without input even gravity and drag are left out, and the acceleration is zero.
    if (d->status & PLST_NO_INPUT) {
        pw->accel = {0.0f, 0.0f, 0.0f};
        return;
    }
    const PlayerPhysics& p = pw->phys;
    PlayerWork64* mv = PlayerMove(w);
    KZS_VECTOR a = {GravityDir.x * p.gravity + mv->push.x, GravityDir.y * p.gravity + mv->push.y,
                    GravityDir.z * p.gravity + mv->push.z};
    const f32 h = d->pos.y - pw->probe.floorHeight;
    const f32 vy = pw->spd.y;
    // Brakes a fast descent near the floor. At height 30 and speed -5 it adds (-3 + 5) * 0.25 =
    // 0.5; at height 10 and speed -1.1 it adds 0.2. A height of exactly 25 belongs to the upper
    // band.
    if (vy < -3.0f && h >= 25.0f && h < 50.0f)
        a.y += (-3.0f - vy) * 0.25f;
    else if (vy < -0.3f && h > 0.0f && h < 25.0f)
        a.y += (-0.3f - vy) * 0.25f;
    const s32 pl = pw->pl;
    const bool held = pl >= 0 && pl < 2 && (PadJumpHeld[pl] || PadActionHeld[pl]);
    // Holding either button discards gravity, push and the braking above, so this must follow
    // them. Otherwise sinking faster than 2 is softened: speed -4 adds 0.2.
    if (held)
        a.y = 0.0f;
    else if (vy < -2.0f)
        a.y += (-2.0f - vy) * 0.1f;
    // The turn into body axes comes before the drag because spd is kept in those axes.
    VecWorldToLocal(&a, d);
    a.x += p.airDragX * pw->spd.x;
    a.y += p.dragY * pw->spd.y;
    a.z += p.dragZ * pw->spd.z;
    KZS_ANGLE stick = 0;
    f32 mag = 0.0f;
    f32 forward = 0.0f;
    if (!PlayerGetStick(d, pw, &stick, &mag)) {
        mv->target[1] = d->ang[1];
    } else {
        const s32 diff = AngleDistance(stick, d->ang[1]);
        // Above jogSpeed, a stick more than 0x6000 (135 degrees) from the heading applies airBrake
        // and keeps the old target heading. Otherwise the fox turns to the stick and gets thrust
        // only within 0x1000 (22.5 degrees); at 0x2000 it just turns.
        if (pw->spd.x > p.jogSpeed && diff > 0x6000) {
            forward = p.airBrake * mag;
        } else {
            mv->target[1] = stick;
            forward = diff <= 0x1000 ? mag * 0.044f : 0.0f;
        }
        PlayerTurnToAngle(d, pw, mv->target[1]);
    }
    a.x += forward;
    pw->accel = a;
}

// Resets the shapes on each call, then enables those the action needs. Attr bit 0x10 marks a shape
// as off, so leaving an action needs no cleanup.
void CorvinAttackShapes(TaskData1* d, PlayerWork* pw) {
    ColliInfo* c = d->colli;
    if (!c || !c->shapes || c->shapeCount < 4) return;
    ColliShape* s = c->shapes;
    s[0].a = 4.0f;
    s[0].state &= (u8)~0xF;
    for (s32 i = 1; i < 4; ++i)
        s[i].attr |= 0x10;
    if (d->status & PLST_FREE) s[0].state |= 0x5;
    if (d->action == 59) {
        s[0].a = 2.25f;
        s[3].attr &= ~0x10u;
        const KZS_ANGLE hd = d->ang[1];
        // Puts the rotor 2 units behind the body along the heading: for heading 0 that is x - 2, y
        // + 8.25 and the same z.
        s[3].centre = {d->pos.x - 2.0f * kzCos(hd), d->pos.y + 8.25f, d->pos.z - 2.0f * kzSin(hd)};
    } else if (d->action == 60) {
        CorvinWork* cw = Fox(pw);
        s[1].attr &= ~0x10u;
        s[2].attr &= ~0x10u;
        // CorvinShapesPlace computes these tips in action 60 only, so it has to run earlier in the
        // same frame.
        s[1].centre = cw->tailTipA;
        s[2].centre = cw->tailTipB;
    }
}

s32 CorvinLiftStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    return CarryLiftStep(data1, pw, work64, kCarry);
}
s32 CorvinSitStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    return CarrySitStep(data1, pw, work64, kCarry);
}
s32 CorvinThrowRelease(TaskData1* data1, PlayerWork* pw) {
    return CarryThrowRelease(data1, pw, kCarry);
}
s32 CorvinHeldThrow(TaskData1* data1, PlayerWork* pw, Task* task) {
    return CarryHeldThrow(data1, pw, task, kCarry);
}

void CorvinFreeMove(PlayerWork* pw, TaskData1* data1) {
    PlayerFreeMove(pw, data1);
}

// Runs the shared prologue, then the checks of the current action. Returns 1 when the action
// changed.
s32 CorvinCheckAction(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    Task* task = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerTaskTbl[pw->pl] : nullptr;
    const FootModule& m = CorvinModule();
    CorvinWork* cw = Fox(pw);
    FootPrologue(m, task, d, pw);
    switch (d->action) {
    case 59:
        return CheckFlight(d, w, pw);
    case 60:
        if (CorvinRequest(d, w, pw)) {
            cw->foxFlags &= (u8)~FOX_SPINNING;
            return 1;
        }
        if (pw->motion.request == 0) {
            Act(d, pw, PLACT_STAND, 0);
            cw->foxFlags &= (u8)~FOX_SPINNING;
            return 1;
        }
        return 0;
    case 61:
        return Holding(d) ? CorvinHeldRequest(d, w, pw) : CorvinRequest(d, w, pw);
    case PLACT_FALL:
        if (OnGround(d)) cw->foxFlags &= (u8)~FOX_FLYING;
        return FootChecks(m, task, d, w, pw);
    default:
        return FootChecks(m, task, d, w, pw);
    }
}

void CorvinExec(Task* task) {
    TaskData1* d = task->data1;
    TaskWork64* w = task->work64;
    CorvinWork* cw = reinterpret_cast<CorvinWork*>(PlayerWorkOfTask(task));
    if (!d || !w || !cw) return;
    PlayerWork* pw = &cw->head;
    PlayerPreExec(task, d, w, pw);
    if (d->action == PLACT_DROWNED || d->action == PLACT_KNOCKED_OUT)
        FootStopRequest(d, pw);
    else
        CorvinCheckAction(d, w, pw);
    if (d->colli && d->colli->shapes) {
        const u8 mode = (pw->status & PLWS_INVINCIBLE) ? 3 : ((d->status & PLST_FREE) ? 1 : 0);
        ColliShape& body = d->colli->shapes[0];
        // The mode is written to both halves of the low four bits: 3 gives 0xF, 1 gives 0x5 and 0
        // gives 0.
        body.state = (u8)((body.state & ~0xF) | mode | (mode << 2));
    }
    if (d->status & PLST_FREE) cw->lockedFrames++;
    // Reads the action again after the checks, so an action begun this frame already moves by its
    // own rule. Action 61 has no movement step.
    switch (d->action) {
    case 59:
        PlayerAirUpright(d, pw);
        CorvinFlightAccel(d, w, pw);
        FigureMove(d, w, pw);
        break;
    case 60:
        FigureGroundMove(d, w, pw);
        break;
    case 58:
        CorvinFreeMove(pw, d);
        break;
    case 61:
        break;
    default:
        FootMove(CorvinModule(), d, w, pw);
        break;
    }
    FigureMotionStep(pw, CORVIN_MOTION_COUNT);
    // Uses tailProbe from the previous frame, since the probe is refreshed further down.
    CorvinTailUpdate(d, pw);
    CorvinShapesPlace(d, pw);
    HeldObjectDropCheck(d, pw, w);
    PlayerGroundProbe(d, pw);
    // The probe point lies one radius behind the body and 2.5 up, the same 2.5 that
    // CorvinTailUpdate adds when it measures the tail's height.
    KZS_VECTOR tail = {-pw->phys.radius, 2.5f, 0.0f};
    VecLocalToWorld(&tail, d);
    tail = {d->pos.x + tail.x, d->pos.y + tail.y, d->pos.z + tail.z};
    LandFloorProbe(&tail, &cw->tailProbe);
    if (pw->motion.request != 54 && pw->motion.request != 85 && d->action != PLACT_SPECIAL_POSE) {
        CorvinAttackShapes(d, pw);
        FlightTilt(d, cw);
        FootColliEnlist(task, d, pw);
    }
    if (d->action != 59) {
        SeStop(d, (SeId)0x2009);
        cw->flightSound = 0;
    }
    PlayerFrameStart(d, w, pw);
}
